/*
 * Answers for a single name, compared by exact spelling; any other name is missing. When bytes_ is
 * set, that name is served from memory, and otherwise its questions go on to disk_. Writers are
 * handed sinks that discard, while remove and rename fail.
 */
#include "platform/reading_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quintrel {

namespace {

class BytesSource : public ByteSource {
 public:
  explicit BytesSource(std::shared_ptr<const std::string> bytes) : bytes_(std::move(bytes)) {}
  long read(char* buf, std::size_t n) override {
    // at_ never passes the size, so the subtraction cannot wrap. Ten bytes read through a buffer
    // of 4 come as 4, 4 and 2, then 0 at the end.
    std::size_t k = std::min(n, bytes_->size() - at_);
    std::memcpy(buf, bytes_->data() + at_, k);
    at_ += k;
    return static_cast<long>(k);
  }
  int error() const override { return 0; }
  long long size_hint() const override { return static_cast<long long>(bytes_->size()); }

 private:
  std::shared_ptr<const std::string> bytes_;
  std::size_t at_ = 0;
};

}  // namespace

ReadingFileSystem ReadingFileSystem::of_path(std::string name) {
  return ReadingFileSystem(std::move(name), nullptr);
}

ReadingFileSystem ReadingFileSystem::of_bytes(std::string name,
                                              std::shared_ptr<const std::string> bytes) {
  return ReadingFileSystem(std::move(name), std::move(bytes));
}

std::vector<std::string> ReadingFileSystem::list_dir(const std::string&) {
  // The name is listed whatever folder is asked for, and without a look at whether the disk has
  // it.
  return {name_};
}

bool ReadingFileSystem::exists(const std::string& path) {
  return path == name_ && (bytes_ || disk_.exists(path));
}

bool ReadingFileSystem::is_regular(const std::string& path) {
  return path == name_ && (bytes_ || disk_.is_regular(path));
}

std::unique_ptr<ByteSource> ReadingFileSystem::open_read(const std::string& path, int& err) {
  if (path != name_) {
    err = ENOENT;
    return nullptr;
  }
  // Each open starts at the first byte with its own position, and shares ownership of the bytes,
  // so a source may outlive this object.
  if (bytes_) return std::make_unique<BytesSource>(bytes_);
  return disk_.open_read(path, err);
}

std::unique_ptr<ByteSink> ReadingFileSystem::open_write(const std::string&, bool, int&) {
  return std::make_unique<DiscardingSink>();
}

std::unique_ptr<ByteSink> ReadingFileSystem::create_new(const std::string&, int&) {
  return std::make_unique<DiscardingSink>();
}

bool ReadingFileSystem::remove(const std::string&) {
  return false;
}

bool ReadingFileSystem::rename(const std::string&, const std::string&, int& err) {
  err = EROFS;
  return false;
}

NameKind ReadingFileSystem::kind_of(const std::string& path) {
  if (path != name_) return NameKind::kMissing;
  return bytes_ ? NameKind::kRegular : disk_.kind_of(path);
}

std::optional<FileId> ReadingFileSystem::identity(const std::string& path) {
  // Bytes in memory have no device and inode to tell them by, so they have no identity.
  if (path != name_ || bytes_) return std::nullopt;
  return disk_.identity(path);
}

}  // namespace quintrel
