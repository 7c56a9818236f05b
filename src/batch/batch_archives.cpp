// A member is looked at by its first bytes: an archive begins "PK\3\4", a volume file's
// first line names its volume. Everything else is passed over and listed. A nested
// archive cannot be read in place from its compressed bytes: it is inflated once, held
// in memory while the nested archives together fit kHeldArchiveBytes, else written to a
// temporary file.
#include "batch/batch_archives.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/zip_members.h"
#include "support/text.h"
#include "volume/volume_layout.h"

namespace quintrel {

namespace {

constexpr std::size_t kLook = 512;  // bytes of a member looked at

// The second signature is the end record of a zip, with which an archive without entries begins.
bool zip_magic(std::string_view head) {
  return head.starts_with("PK\x03\x04") || head.starts_with("PK\x05\x06");
}

bool zip_name(std::string_view name) {
  return name.size() >= 4 && lowered(std::string(name.substr(name.size() - 4))) == ".zip";
}

// The first bytes of a member; false with `why` when it cannot be read.
bool head_of(const ZipContainer& c, std::uint64_t index, std::string& head, std::string& why) {
  std::unique_ptr<ByteSource> in = c.open_member(index, why);
  if (!in) return false;
  head.resize(kLook);
  std::size_t got = 0;
  // A read may return fewer bytes than asked, so it is repeated until kLook bytes are there or the
  // member ends. A shorter member is no failure: `head` is cut to what came, and may be empty.
  while (got < kLook) {
    long n = in->read(head.data() + got, kLook - got);
    if (n < 0) {
      why = "cannot be inflated";
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  head.resize(got);
  return true;
}

// Only the first line counts, cut at the first CR or LF, or the whole head if it has neither. It
// is brought to kLineWidth and lowered before volume_word looks at it.
bool volume_head(std::string_view head) {
  std::size_t end = head.find_first_of("\r\n");
  std::string line = fit(head.substr(0, std::min(end, head.size())), kLineWidth);
  return volume_word(lowered(line)) != 0;
}

// The state of one expand_archive call, shared by all levels of nesting: results go to `out` in
// the order met, and `held` adds up over the nested archives.
struct Expansion {
  ZipMembers& members;
  std::vector<BatchInput>& out;
  std::size_t limit;
  std::size_t held = 0;  // bytes of nested archives in memory

  void fail(const std::string& label, const std::string& why) {
    BatchInput e;
    e.label = label;
    e.status = FileStatus::kFailed;
    e.message = why;
    out.push_back(std::move(e));
  }

  // The bytes of a nested archive, in memory or spilled to a temporary file.
  std::shared_ptr<const ZipContainer> inflate(const ZipContainer& c, std::uint64_t index,
                                              std::string& why) {
    std::unique_ptr<ByteSource> in = c.open_member(index, why);
    if (!in) return nullptr;
    std::string bytes;
    std::string spill;
    std::ofstream file;
    char buf[1 << 15];
    for (;;) {
      long n = in->read(buf, sizeof buf);
      if (n < 0) {
        why = "cannot be inflated";
        if (!spill.empty()) std::remove(spill.c_str());
        return nullptr;
      }
      if (n == 0) break;
      // The test comes before the bytes are kept. With a limit of 64 MiB and 60 held, an archive
      // of 5 MiB starts in memory and moves to a file when it would pass 4 MiB. What was gathered
      // is written first, so the file has the bytes in order.
      if (spill.empty() && held + bytes.size() + static_cast<std::size_t>(n) > limit) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quintrel-zip-XXXXXX").string();
        // mkstemp creates the file and writes its unique name into `pattern`; the descriptor is
        // closed because the stream opens the file again by that name.
        int fd = ::mkstemp(pattern.data());
        if (fd < 0) {
          why = "no room for it in memory and no temporary file for it";
          return nullptr;
        }
        ::close(fd);
        spill = pattern;
        file.open(spill, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        std::string().swap(bytes);
      }
      if (spill.empty()) {
        bytes.append(buf, static_cast<std::size_t>(n));
      } else {
        file.write(buf, n);
      }
    }
    if (spill.empty()) {
      // Only archives kept in memory count; a spilled one leaves `held` as it was, so a later
      // small one can still fit.
      held += bytes.size();
      return ZipContainer::held(std::move(bytes));
    }
    // Closing flushes the last bytes, and a stream keeps an earlier write error, so this one test
    // covers every write.
    file.close();
    if (!file) {
      std::remove(spill.c_str());
      why = "cannot be written to a temporary file";
      return nullptr;
    }
    return ZipContainer::file(spill, true);
  }

  // One bad entry adds a failed line to `out` and the loop goes on; only an archive whose list of
  // entries cannot be read ends its own level.
  void expand(const std::shared_ptr<const ZipContainer>& c, const std::string& label,
              const std::string& stem, int depth) {
    std::vector<ZipContainer::Entry> entries;
    std::string why;
    if (!c->entries(entries, why)) {
      fail(label, "damaged archive, not read: " + why);
      return;
    }
    for (const ZipContainer::Entry& e : entries) {
      if (e.folder) continue;
      std::string member = label + "/" + e.name;
      if (e.encrypted) {
        fail(member, "encrypted: cannot be read without its password");
        continue;
      }
      std::string head;
      if (!head_of(*c, e.index, head, why)) {
        fail(member, "damaged member, not read: " + why);
        continue;
      }
      // An empty member has no signature, so its name decides: an empty "x.zip" is handled as an
      // archive and not listed as passed over.
      if (zip_magic(head) || (head.empty() && zip_name(e.name))) {
        // The outermost archive has depth 1, so with a maximum of 3 the members of
        // a.zip/b.zip/c.zip are read, while an archive inside c.zip is refused.
        if (depth >= kMaxArchiveDepth) {
          fail(member, "an archive nested more than " + std::to_string(kMaxArchiveDepth) +
                           " deep; not read");
          continue;
        }
        std::shared_ptr<const ZipContainer> inner = inflate(*c, e.index, why);
        if (!inner) {
          fail(member, "damaged member, not read: " + why);
          continue;
        }
        std::string name = safe_name(e.name);
        // Members of the nested archive get its own stem as prefix, not the outer one: those of
        // a.zip/b.v1.zip get "b". The label keeps the whole path.
        expand(inner, member, name.substr(0, name.find('.')), depth + 1);
        continue;
      }
      BatchInput in;
      in.label = member;
      if (!volume_head(head)) {
        in.status = FileStatus::kPassedOver;
        in.message = "passed over: not a volume file";
        out.push_back(std::move(in));
        continue;
      }
      in.origin = member;
      in.name = safe_name(e.name);
      in.prefix = stem;
      in.member = true;
      // `in.origin` is the same string as the name given to `members` here, and the two must stay
      // equal for the input to be found again.
      members.add(member, c, e.index);
      out.push_back(std::move(in));
    }
  }
};

}  // namespace

bool is_archive(const std::string& path) {
  // The name alone is enough, so a file called ".zip" that is damaged or unreadable is still taken
  // as an archive and not as a volume file.
  if (zip_name(path)) return true;
  std::ifstream in(path, std::ios::binary);
  char head[4] = {};
  in.read(head, 4);
  return in.gcount() == 4 && zip_magic(std::string_view(head, 4));
}

void expand_archive(const std::string& file, const std::string& path, ZipMembers& members,
                    std::vector<BatchInput>& out, std::size_t held) {
  Expansion x{members, out, held};
  std::string name = safe_name(file);
  x.expand(ZipContainer::file(path), file, name.substr(0, name.find('.')), 1);
}

std::string safe_name(std::string_view member_name) {
  std::size_t cut = member_name.find_last_of("/\\");
  std::string_view base = cut == std::string_view::npos ? member_name : member_name.substr(cut + 1);
  std::string name;
  for (char c : base) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '-' || c == '_';
    name += ok ? c : '_';
  }
  // A leading dot would make a hidden file, and a name ending in a slash leaves nothing: "d/.a
  // b.V2" becomes "_.a_b.V2", and "d/" becomes "_". The result is never empty, nor is the stem cut
  // from it at its first dot.
  if (name.empty() || name[0] == '.') name.insert(0, "_");
  return name;
}

}  // namespace quintrel
