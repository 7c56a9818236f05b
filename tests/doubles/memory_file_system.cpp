// Paths are map keys with a leading "./" dropped; a directory is any prefix
// that ends in "/" of some file's path, so it exists while it holds a file.
#include "doubles/memory_file_system.h"

#include <cerrno>
#include <cstring>

namespace quintrel {

namespace {

// Keeps a flat, sorted map from path to contents and answers questions about directories by
// searching its keys. Paths passed to the operations are normalised here first; keys put straight
// into files() or unwritable() are not, and must already lack the leading "./". A reader gets a
// copy of the contents at open, while a writer changes the map at each write, so new bytes are
// visible before the close.
std::string normal(const std::string& path) {
  return path.rfind("./", 0) == 0 ? path.substr(2) : path;
}

class StringSource : public ByteSource {
 public:
  explicit StringSource(std::string data) : data_(std::move(data)) {}
  long read(char* buf, std::size_t n) override {
    // Clamped to what is left, so five bytes read four at a time give 4, 1 and then 0, which marks
    // the end.
    std::size_t k = std::min(n, data_.size() - pos_);
    std::memcpy(buf, data_.data() + pos_, k);
    pos_ += k;
    return static_cast<long>(k);
  }
  int error() const override { return 0; }
  bool reads_on_any_thread() const override { return true; }  // it reads its own copy

 private:
  std::string data_;
  std::size_t pos_ = 0;
};

// Looks its file up on every write, so that a file removed while open cannot dangle.
class StringSink : public ByteSink {
 public:
  StringSink(std::map<std::string, std::string>& files, std::string path)
      : files_(files), path_(std::move(path)) {}
  bool write(const char* data, std::size_t n) override {
    files_[path_].append(data, n);
    return true;
  }
  bool close() override { return true; }
  int error() const override { return 0; }

 private:
  std::map<std::string, std::string>& files_;
  std::string path_;
};

}  // namespace

std::vector<std::string> MemoryFileSystem::list_dir(const std::string& dir) {
  std::string prefix = normal(dir);
  // The slash keeps "out" from matching "output/x". An empty prefix stays empty and matches every
  // key, which lists the top level.
  if (!prefix.empty() && prefix.back() != '/') prefix += '/';
  std::set<std::string> names;
  for (const auto& [path, _] : files_) {
    if (path.compare(0, prefix.size(), prefix) != 0) continue;
    std::string rest = path.substr(prefix.size());
    // Cuts at the next slash, or keeps the whole rest if there is none. Keys "d/a" and "d/b" both
    // give "d" at the top level, and the set keeps it once.
    names.insert(rest.substr(0, rest.find('/')));
  }
  return {names.begin(), names.end()};
}

bool MemoryFileSystem::exists(const std::string& path) {
  std::string p = normal(path);
  if (files_.count(p)) return true;
  // Searches from "out/" rather than "out", because a key such as "out.txt" sorts between the two
  // and would hide "out/a".
  auto it = files_.lower_bound(p + "/");
  return it != files_.end() && it->first.compare(0, p.size() + 1, p + "/") == 0;
}

bool MemoryFileSystem::is_regular(const std::string& path) {
  return files_.count(normal(path)) != 0;
}

std::unique_ptr<ByteSource> MemoryFileSystem::open_read(const std::string& path, int& err) {
  auto it = files_.find(normal(path));
  if (it == files_.end()) {
    // No file has this name, so if it exists it must be a directory.
    err = exists(path) ? EISDIR : ENOENT;
    return nullptr;
  }
  err = 0;
  return std::make_unique<StringSource>(it->second);
}

std::unique_ptr<ByteSink> MemoryFileSystem::open_write(const std::string& path, bool append,
                                                       int& err) {
  std::string p = normal(path);
  if (unwritable_.count(p) || p.empty()) {
    err = p.empty() ? ENOENT : EACCES;
    return nullptr;
  }
  if (!files_.count(p) && exists(p)) {
    err = EISDIR;
    return nullptr;
  }
  // Creates the entry at once, so a file opened and never written exists and is empty.
  std::string& target = files_[p];
  if (!append) target.clear();
  err = 0;
  return std::make_unique<StringSink>(files_, p);
}

bool MemoryFileSystem::remove(const std::string& path) {
  return files_.erase(normal(path)) != 0;
}

bool MemoryFileSystem::rename(const std::string& from, const std::string& to, int& err) {
  std::string f = normal(from), t = normal(to);
  auto it = files_.find(f);
  if (it == files_.end() || unwritable_.count(t) || t.empty()) {
    err = it == files_.end() ? ENOENT : EACCES;
    return false;
  }
  // Taken out and erased before the target is assigned, so renaming a file to its own name keeps
  // its contents.
  std::string bytes = std::move(it->second);
  files_.erase(it);
  files_[t] = std::move(bytes);
  err = 0;
  return true;
}

}  // namespace quintrel
