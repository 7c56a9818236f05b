// A held file is a list of pieces of kPiece bytes: the budget is taken a piece at a
// time, so the memory held never passes it, and no piece is ever copied to grow.
#include "platform/held_temporaries.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quintrel {

// Keeps temporary files in memory within a byte budget and passes them to the file system
// underneath when the budget runs out. create_temporary() enters a file in files_ and returns a
// HeldSink; sink and entry share one set of pieces, which a HeldSource reads once the sink is
// closed. The entry's id ties a sink to its own file, so one whose name was removed or taken again
// cannot touch the newer file. The mutex m_ guards files_, and the private helpers that look into
// files_ without locking expect the caller to hold it.
struct HeldTemporaries::Pieces {
  explicit Pieces(std::shared_ptr<std::atomic<std::size_t>> used_) : used(std::move(used_)) {}
  Pieces(const Pieces&) = delete;
  Pieces& operator=(const Pieces&) = delete;
  ~Pieces() { release(); }
  void release() {
    // Each part was paid for as a whole piece, however few bytes it has. A second call gives
    // nothing back, since parts is then empty.
    used->fetch_sub(parts.size() * kPiece);
    parts.clear();
    parts.shrink_to_fit();
    size = 0;
  }
  // All parts but the last are full, which lets a reader find a byte by dividing its offset by
  // kPiece.
  std::vector<std::string> parts;
  std::size_t size = 0;
  // Shared, because a reader may keep the pieces after the HeldTemporaries is gone and must still
  // have a counter to give them back to.
  std::shared_ptr<std::atomic<std::size_t>> used;
};

namespace {

// Compares the text before the last slash with the directory: "a/b" is in "a//", trimmed to "a",
// but "a/b/c" is not, its directory being "a/b".
bool in_dir(const std::string& path, const std::string& dir) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return dir.empty() || dir == "." || dir == "./";
  std::string d = dir;
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  return path.compare(0, slash, d) == 0 && d.size() == slash;
}

class HeldSource : public ByteSource {
 public:
  // A start past the end is drawn back to the end, so the first read returns 0.
  HeldSource(std::shared_ptr<const HeldTemporaries::Pieces> bytes, std::size_t from)
      : bytes_(std::move(bytes)), at_(std::min(from, bytes_->size)) {}
  long read(char* buf, std::size_t n) override {
    std::size_t done = 0;
    while (done < n && at_ < bytes_->size) {
      const std::string& part = bytes_->parts[at_ / HeldTemporaries::kPiece];
      std::size_t off = at_ % HeldTemporaries::kPiece;
      // Stops at the end of the part or of the buffer, whichever is nearer; the loop then goes on
      // in the next part. Offset kPiece + 10 is byte 10 of part 1.
      std::size_t k = std::min(n - done, part.size() - off);
      std::memcpy(buf + done, part.data() + off, k);
      done += k;
      at_ += k;
    }
    return static_cast<long>(done);
  }
  int error() const override { return 0; }
  long long size_hint() const override { return static_cast<long long>(bytes_->size); }

 private:
  std::shared_ptr<const HeldTemporaries::Pieces> bytes_;  // closed: no longer written
  std::size_t at_;
};

}  // namespace

// Fills its pieces while the budget gives them; past it, the file goes on on the disk.
class HeldSink : public ByteSink {
 public:
  HeldSink(HeldTemporaries& owner, std::string path, long id,
           std::shared_ptr<HeldTemporaries::Pieces> bytes)
      : owner_(owner), path_(std::move(path)), id_(id), bytes_(std::move(bytes)) {}
  HeldSink(const HeldSink&) = delete;
  HeldSink& operator=(const HeldSink&) = delete;
  // Let go of unclosed, as a file on disk is when its descriptor goes: readable as it is.
  ~HeldSink() override {
    if (!disk_ && !closed_) owner_.closed(path_, id_);
  }
  bool write(const char* data, std::size_t n) override {
    if (disk_) return disk_->write(data, n);
    while (n > 0) {
      std::vector<std::string>& parts = bytes_->parts;
      if (parts.empty() || parts.back().size() == HeldTemporaries::kPiece) {
        // data and n have already moved past the bytes held, which to_disk() writes out first; the
        // repeated call thus sends just the rest to disk_.
        if (!owner_.take_piece()) return to_disk() && write(data, n);
        // Reserved in full at once, so the appends below do not reallocate the part.
        parts.emplace_back().reserve(HeldTemporaries::kPiece);
      }
      std::size_t k = std::min(n, HeldTemporaries::kPiece - parts.back().size());
      parts.back().append(data, k);
      bytes_->size += k;
      data += k;
      n -= k;
    }
    return true;
  }
  bool close() override {
    if (disk_) return disk_->close();
    closed_ = true;
    if (!gone_) owner_.closed(path_, id_);
    return true;
  }
  int error() const override { return disk_ ? disk_->error() : error_; }
  bool writes_on_any_thread() const override { return true; }

 private:
  bool to_disk() {
    bool gone = false;
    disk_ = owner_.move_to_disk(path_, id_, error_, gone);
    if (gone) {
      // Its name was removed meanwhile, as a file on disk can be while it is written:
      // the rest of the writing is dropped.
      gone_ = true;
      // Gives the budget back now and not when the sink goes.
      bytes_->release();
      disk_ = std::make_unique<DiscardingSink>();
    }
    return disk_ != nullptr;
  }
  HeldTemporaries& owner_;
  std::string path_;
  long id_;
  std::shared_ptr<HeldTemporaries::Pieces> bytes_;
  std::unique_ptr<ByteSink> disk_;
  int error_ = 0;
  bool gone_ = false;
  bool closed_ = false;
};

HeldTemporaries::HeldTemporaries(FileSystem& disk, std::size_t budget)
    : ForwardingFileSystem(disk),
      disk_(disk),
      budget_(budget),
      used_(std::make_shared<std::atomic<std::size_t>>(0)) {}

// Files still held are written out, so they outlive this object as ordinary files.
HeldTemporaries::~HeldTemporaries() {
  keep_on_disk();
}

// Claims one piece without m_, so sinks on several threads can ask at once. A failed exchange
// reloads now and the limit is checked again; a separate check and add could let two threads pass
// it. With room for two and a half pieces, the third claim is refused.
bool HeldTemporaries::take_piece() {
  std::size_t now = used_->load();
  do {
    if (now + kPiece > budget_) return false;
  } while (!used_->compare_exchange_weak(now, now + kPiece));
  return true;
}

std::unique_ptr<ByteSink> HeldTemporaries::move_to_disk(const std::string& path, long id, int& err,
                                                        bool& gone) {
  std::lock_guard<std::mutex> lock(m_);
  auto it = files_.find(path);
  gone = it == files_.end() || it->second.id != id;
  if (gone) return nullptr;
  // Keeps the pieces alive past the erase, as they are still to be written.
  std::shared_ptr<Pieces> bytes = it->second.bytes;
  files_.erase(it);
  std::unique_ptr<ByteSink> sink = start_on_disk(path, *bytes, err);
  bytes->release();
  return sink;
}

std::unique_ptr<ByteSink> HeldTemporaries::start_on_disk(const std::string& path,
                                                         const Pieces& bytes, int& err) {
  std::unique_ptr<ByteSink> sink = disk_.create_new(path, err);
  if (!sink) return nullptr;
  for (const std::string& part : bytes.parts) {
    if (!sink->write(part.data(), part.size())) {
      // Read before closing, which may set an error of its own.
      err = sink->error();
      sink->close_unfinished();
      disk_.remove(path);
      return nullptr;
    }
  }
  return sink;
}

// Called by the sink without m_ held. The id check leaves alone a newer file of the same name.
void HeldTemporaries::closed(const std::string& path, long id) {
  std::lock_guard<std::mutex> lock(m_);
  auto it = files_.find(path);
  if (it != files_.end() && it->second.id == id) it->second.open = false;
}

// Lets go of the map's share only: a sink or reader still using the pieces keeps them, and their
// budget, until it is done.
bool HeldTemporaries::drop(const std::string& path) {
  return files_.erase(path) != 0;
}

bool HeldTemporaries::write_to_disk(const std::string& path, const Pieces& bytes) {
  int err = 0;
  std::unique_ptr<ByteSink> sink = start_on_disk(path, bytes, err);
  if (!sink) return false;
  // A failed close means the data may not be saved, so it counts as a failed write and the file is
  // removed.
  if (sink->close()) return true;
  disk_.remove(path);
  return false;
}

void HeldTemporaries::keep_on_disk() {
  std::lock_guard<std::mutex> lock(m_);
  for (const auto& [path, entry] : files_) write_to_disk(path, *entry.bytes);
  files_.clear();
}

std::vector<std::string> HeldTemporaries::list_dir(const std::string& dir) {
  std::lock_guard<std::mutex> lock(m_);
  std::vector<std::string> names = disk_.list_dir(dir);
  for (const auto& [path, entry] : files_) {
    if (!in_dir(path, dir)) continue;
    // Without a slash, npos + 1 wraps to 0 and the whole path is the name.
    std::string name = path.substr(path.find_last_of('/') + 1);
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return names;
}

bool HeldTemporaries::held(const std::string& path) {
  return files_.count(path) != 0;
}

bool HeldTemporaries::exists(const std::string& path) {
  std::lock_guard<std::mutex> lock(m_);
  return held(path) || disk_.exists(path);
}

bool HeldTemporaries::is_regular(const std::string& path) {
  std::lock_guard<std::mutex> lock(m_);
  return held(path) || disk_.is_regular(path);
}

NameKind HeldTemporaries::kind_of(const std::string& path) {
  std::lock_guard<std::mutex> lock(m_);
  return held(path) ? NameKind::kRegular : disk_.kind_of(path);
}

std::optional<FileId> HeldTemporaries::identity(const std::string& path) {
  std::lock_guard<std::mutex> lock(m_);
  if (held(path)) return std::nullopt;  // none of the system's files
  return disk_.identity(path);
}

std::unique_ptr<ByteSource> HeldTemporaries::open_read(const std::string& path, int& err) {
  std::lock_guard<std::mutex> lock(m_);
  auto it = files_.find(path);
  if (it == files_.end()) return disk_.open_read(path, err);
  if (it->second.open) {
    // The run reads a temporary file only once it is written.
    err = EBUSY;
    return nullptr;
  }
  return std::make_unique<HeldSource>(it->second.bytes, 0);
}

std::unique_ptr<ByteSink> HeldTemporaries::open_write(const std::string& path, bool append,
                                                      int& err) {
  std::lock_guard<std::mutex> lock(m_);
  auto it = files_.find(path);
  if (it != files_.end() && append) {
    // Written on from its end: the file goes to the disk as it is.
    if (!write_to_disk(path, *it->second.bytes)) {
      err = EIO;
      return nullptr;
    }
  }
  // Done after the copy above, which needs the entry, and before the open, so the held file no
  // longer hides the one on disk.
  drop(path);
  return disk_.open_write(path, append, err);
}

std::unique_ptr<ByteSink> HeldTemporaries::create_new(const std::string& path, int& err) {
  std::lock_guard<std::mutex> lock(m_);
  drop(path);
  return disk_.create_new(path, err);
}

std::unique_ptr<ByteSink> HeldTemporaries::create_temporary(const std::string& path, int& err) {
  std::lock_guard<std::mutex> lock(m_);
  drop(path);
  // A name already present on disk is not held, so a held file does not start out hiding another.
  if (!holding_ || disk_.kind_of(path) != NameKind::kMissing) {
    return disk_.create_new(path, err);
  }
  auto bytes = std::make_shared<Pieces>(used_);
  long id = ++next_id_;
  files_[path] = Entry{bytes, id, true};
  err = 0;
  return std::make_unique<HeldSink>(*this, path, id, std::move(bytes));
}

// Decides for files created later; those already held stay so. A negative size turns holding off,
// and one equal to the budget still fits. Small files can spill even so, as each takes at least a
// whole piece once written to.
void HeldTemporaries::expect_temporaries(long long bytes) {
  holding_ = bytes >= 0 && static_cast<unsigned long long>(bytes) <= budget_;
}

bool HeldTemporaries::remove(const std::string& path) {
  std::lock_guard<std::mutex> lock(m_);
  // A held file has its entry dropped and the disk is not asked. A sink still writing it learns of
  // this when it next needs the disk.
  return drop(path) || disk_.remove(path);
}

std::string HeldTemporaries::native_path(const std::string& path) {
  std::lock_guard<std::mutex> lock(m_);
  return held(path) ? std::string() : disk_.native_path(path);
}

bool HeldTemporaries::rename(const std::string& from, const std::string& to, int& err) {
  std::lock_guard<std::mutex> lock(m_);
  auto it = files_.find(from);
  if (it != files_.end()) {
    // Written under its old name first, so that the disk can do the renaming; on failure the entry
    // stays held.
    if (!write_to_disk(from, *it->second.bytes)) {
      err = EIO;
      return false;
    }
    files_.erase(it);
  }
  // A held file of the new name would otherwise hide the renamed one.
  drop(to);
  return disk_.rename(from, to, err);
}

}  // namespace quintrel
