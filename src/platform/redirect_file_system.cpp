// Only the plain name in the folder's top level is redirected ("quake.v2", or
// "./quake.v2"): that is how a run started in the folder names its input.
// Everything else goes to the folder unchanged.
#include "platform/redirect_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quintrel {

namespace {

// The LF bytes of `n` bytes: 16 at a time where the processor compares 16 at once (a
// byte lane counts up to 255 before the lanes are summed), else eight at a time: a byte
// of x = word ^ LFs is zero exactly where the word holds an LF, and
// ~(((x & 7f..) + 7f..) | x | 7f..) marks each zero byte by its top bit alone.
long line_ends(const char* p, std::size_t n) {
  long count = 0;
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  while (i + 16 <= n) {
    __m128i lanes = _mm_setzero_si128();
    for (std::size_t stop = std::min(n - 15, i + 255 * 16); i < stop; i += 16) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(v, lf));
    }
    __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
    count += _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
  }
#else
  constexpr std::uint64_t kLow7 = 0x7f7f7f7f7f7f7f7fULL, kLf = 0x0a0a0a0a0a0a0a0aULL;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    std::uint64_t x = w ^ kLf;
    std::uint64_t zero = ~(((x & kLow7) + kLow7) | x | kLow7);
    count += static_cast<long>((((zero >> 7) * 0x0101010101010101ULL) >> 56));
  }
#endif
  for (; i < n; ++i) count += p[i] == '\n';
  return count;
}

class CountedSink : public ByteSink {
 public:
  CountedSink(std::unique_ptr<ByteSink> inner, std::shared_ptr<RedirectFileSystem::Tally> tally)
      : inner_(std::move(inner)), tally_(std::move(tally)) {}
  bool write(const char* data, std::size_t n) override {
    tally_->add(data, n);
    return inner_->write(data, n);
  }
  bool close() override { return inner_->close(); }
  bool close_unfinished() override { return inner_->close_unfinished(); }
  int error() const override { return inner_->error(); }
  bool writes_on_any_thread() const override { return inner_->writes_on_any_thread(); }

 private:
  std::unique_ptr<ByteSink> inner_;
  std::shared_ptr<RedirectFileSystem::Tally> tally_;
};

}  // namespace

void RedirectFileSystem::Tally::add(const char* data, std::size_t n) {
  if (n == 0) return;
  line_ends += quintrel::line_ends(data, n);
  last = data[n - 1];
}

long RedirectFileSystem::Tally::rows() const {
  long lines = line_ends + (last != '\n' ? 1 : 0);  // a last line without its line end
  return lines > 0 ? lines - 1 : 0;
}

std::unique_ptr<ByteSink> RedirectFileSystem::counted(std::unique_ptr<ByteSink> sink,
                                                      const std::string& path) {
  if (!sink) return sink;
  auto tally = std::make_shared<Tally>();
  written_.push_back(path);
  tallies_.push_back(tally);
  return std::make_unique<CountedSink>(std::move(sink), std::move(tally));
}

long RedirectFileSystem::rows_written(const std::string& name) const {
  for (std::size_t i = written_.size(); i-- > 0;) {
    if (written_[i] == name) return tallies_[i] ? tallies_[i]->rows() : -1;
  }
  return -1;
}

RedirectFileSystem::RedirectFileSystem(FileSystem& folder, std::string name, FileSystem& source,
                                       std::string origin)
    : folder_(folder) {
  add_input(std::move(name), source, std::move(origin));
}

void RedirectFileSystem::add_input(std::string name, FileSystem& source, std::string origin) {
  inputs_.push_back({std::move(name), &source, std::move(origin)});
}

const RedirectFileSystem::Input* RedirectFileSystem::input_of(const std::string& path) const {
  std::string_view p = path;
  if (p.starts_with("./")) p.remove_prefix(2);
  for (const Input& in : inputs_) {
    if (p == in.name) return &in;
  }
  return nullptr;
}

std::vector<std::string> RedirectFileSystem::list_dir(const std::string& dir) {
  std::vector<std::string> names = folder_.list_dir(dir);
  if (!dir.empty() && dir != "." && dir != "./") return names;
  for (const Input& in : inputs_) {
    if (std::find(names.begin(), names.end(), in.name) == names.end()) names.push_back(in.name);
  }
  return names;
}

bool RedirectFileSystem::exists(const std::string& path) {
  return is_input(path) || folder_.exists(path);
}

bool RedirectFileSystem::is_regular(const std::string& path) {
  return is_input(path) || folder_.is_regular(path);
}

std::unique_ptr<ByteSource> RedirectFileSystem::open_read(const std::string& path, int& err) {
  const Input* in = input_of(path);
  return in ? in->source->open_read(in->origin, err) : folder_.open_read(path, err);
}

std::unique_ptr<ByteSink> RedirectFileSystem::open_write(const std::string& path, bool append,
                                                         int& err) {
  if (is_input(path)) {
    err = EACCES;
    return nullptr;
  }
  return counted(folder_.open_write(path, append, err), path);
}

std::unique_ptr<ByteSink> RedirectFileSystem::create_new(const std::string& path, int& err) {
  if (is_input(path)) {
    err = kErrProtected;
    return nullptr;
  }
  return counted(folder_.create_new(path, err), path);
}

std::unique_ptr<ByteSink> RedirectFileSystem::create_temporary(const std::string& path, int& err) {
  if (is_input(path)) {
    err = kErrProtected;
    return nullptr;
  }
  // Its rows are never asked for, and its bytes are as many as the column files'.
  std::unique_ptr<ByteSink> sink = folder_.create_temporary(path, err);
  if (sink) {
    written_.push_back(path);
    tallies_.emplace_back();
  }
  return sink;
}

bool RedirectFileSystem::remove(const std::string& path) {
  return !is_input(path) && folder_.remove(path);
}

std::string RedirectFileSystem::native_path(const std::string& path) {
  return is_input(path) ? std::string() : folder_.native_path(path);
}

bool RedirectFileSystem::rename(const std::string& from, const std::string& to, int& err) {
  if (is_input(from) || is_input(to)) {
    err = EACCES;
    return false;
  }
  if (!folder_.rename(from, to, err)) return false;
  std::shared_ptr<const Tally> tally;
  for (std::size_t i = written_.size(); i-- > 0 && !tally;) {
    if (written_[i] == from) tally = tallies_[i];
  }
  written_.push_back(to);
  tallies_.push_back(std::move(tally));
  return true;
}

NameKind RedirectFileSystem::kind_of(const std::string& path) {
  return is_input(path) ? NameKind::kRegular : folder_.kind_of(path);
}

std::optional<FileId> RedirectFileSystem::identity(const std::string& path) {
  const Input* in = input_of(path);
  return in ? in->source->identity(in->origin) : folder_.identity(path);
}

void RedirectFileSystem::never_write(const FileId& id) {
  folder_.never_write(id);
}

std::unique_ptr<FolderLock> RedirectFileSystem::lock_folder(int& err) {
  return folder_.lock_folder(err);
}

std::string RedirectFileSystem::folder_name() {
  return folder_.folder_name();
}

}  // namespace quintrel
