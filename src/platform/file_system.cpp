// Case-insensitive names are resolved component by component: an exact match
// wins, otherwise the first directory entry (in sorted order) that differs only
// in case. Created files take the spelling of an existing variant, so every
// name has one spelling on disk.
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <thread>

#include "platform/fd_files.h"
#include "platform/interrupt.h"

namespace quintrel {

namespace {

class StoppableSource : public ByteSource {
 public:
  StoppableSource(std::unique_ptr<ByteSource> inner, std::function<bool()> stopped, int err)
      : inner_(std::move(inner)), stopped_(std::move(stopped)), stop_err_(err) {}
  long read(char* buf, std::size_t n) override {
    if (stopped_()) {
      err_ = stop_err_;
      return -1;
    }
    long got = inner_->read(buf, n);
    if (got < 0) err_ = inner_->error();
    return got;
  }
  int error() const override { return err_; }
  long long size_hint() const override { return inner_->size_hint(); }
  bool rereadable() const override { return inner_->rereadable(); }
  bool reads_on_any_thread() const override { return inner_->reads_on_any_thread(); }
  bool seek(long long offset) override { return inner_->seek(offset); }

 private:
  std::unique_ptr<ByteSource> inner_;
  std::function<bool()> stopped_;
  int stop_err_;
  int err_ = 0;
};

}  // namespace

std::unique_ptr<ByteSource> stoppable(std::unique_ptr<ByteSource> source,
                                      std::function<bool()> stopped, int err) {
  return std::make_unique<StoppableSource>(std::move(source), std::move(stopped), err);
}

// Output names match without regard to the case of ASCII letters, as the classic
// outputs' names always did.
bool same_name_nocase(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

namespace {

std::vector<std::string> split_path(const std::string& name) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : name) {
    if (c == '/') {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  parts.push_back(cur);
  return parts;
}

// Reads from the descriptor's position or, once sought, from an offset of its own, by
// pread. Only a regular file can be read at an offset: a pipe's bytes are gone once read.
class FdSource : public ByteSource {
 public:
  FdSource(int fd, long long at, long long size, bool regular, const Interrupt* stop)
      : fd_(fd), at_(at), size_(size), regular_(regular), stop_(stop) {}
  ~FdSource() override { ::close(fd_); }
  long read(char* buf, std::size_t n) override {
    for (;;) {
      // A pipe may keep a read waiting for ever: the wait ends on a stop too.
      if (!regular_ && stop_ && !stop_->wait_readable(fd_)) {
        err_ = EINTR;
        return -1;
      }
      ssize_t got = at_ < 0 ? ::read(fd_, buf, n) : ::pread(fd_, buf, n, static_cast<off_t>(at_));
      if (got >= 0) {
        if (at_ >= 0) at_ += got;
        return static_cast<long>(got);
      }
      // A signal breaks off a read of a pipe: it ends the read only when it asked for a stop.
      if (errno == EINTR && !(stop_ && stop_->signal() != 0)) continue;
      err_ = errno;
      return -1;
    }
  }
  int error() const override { return err_; }
  long long size_hint() const override { return size_; }
  bool rereadable() const override { return regular_; }
  bool reads_on_any_thread() const override { return true; }
  bool seek(long long offset) override {
    if (!regular_ || offset < 0) return false;
    at_ = offset;  // read by pread from here on
    return true;
  }

 private:
  int fd_;
  long long at_;  // the offset read next, when not the descriptor's
  long long size_;
  bool regular_;
  const Interrupt* stop_;
  int err_ = 0;
};

}  // namespace

std::string resolve_name(FileSystem& fs, const std::string& name, bool* found) {
  bool dummy = false;
  bool& there = found ? *found : dummy;
  there = !name.empty() && fs.exists(name);
  if (name.empty() || there) return name;
  std::vector<std::string> parts = split_path(name);
  std::string dir;  // resolved prefix, ending in "/" unless empty
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    bool last = i + 1 == parts.size();
    std::string spelled = part;
    // A one-part name was just looked for as spelled.
    bool missing = parts.size() == 1 || !fs.exists(dir + part);
    if (last) there = !missing;
    if (!part.empty() && part != "." && part != ".." && missing) {
      // The first variant in sorted order.
      std::vector<std::string> entries = fs.list_dir(dir.empty() ? "" : dir);
      const std::string* first = nullptr;
      for (const std::string& e : entries) {
        if (same_name_nocase(e, part) && (!first || e < *first)) first = &e;
      }
      if (first) spelled = *first;
      if (last) there = first != nullptr;
      if (spelled == part) {
        // Nothing of that name: keep the rest as given.
        std::string rest = dir + part;
        for (std::size_t j = i + 1; j < parts.size(); ++j) rest += "/" + parts[j];
        return rest;
      }
    }
    dir += spelled;
    if (!last) dir += "/";
  }
  return dir;
}

bool matches_pattern(const std::string& name, const std::string& pattern) {
  if (name.size() != pattern.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char a = name[i], b = pattern[i];
    if (b == '?') continue;
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a + 32);
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b + 32);
    if (a != b) return false;
  }
  return true;
}

void delete_matching(FileSystem& fs, const std::string& pattern) {
  for (const std::string& e : fs.list_dir("")) {
    if (matches_pattern(e, pattern) && fs.is_regular(e)) fs.remove(e);
  }
}

std::string RealFileSystem::full(const std::string& path) const {
  if (base_.empty() || (!path.empty() && path[0] == '/')) return path.empty() ? "." : path;
  return path.empty() ? base_ : base_ + "/" + path;
}

std::vector<std::string> RealFileSystem::list_dir(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(full(dir).c_str());
  if (!d) return names;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  ::closedir(d);
  return names;
}

bool RealFileSystem::exists(const std::string& path) {
  struct stat st;
  return ::stat(full(path).c_str(), &st) == 0;
}

bool RealFileSystem::is_regular(const std::string& path) {
  struct stat st;
  return ::lstat(full(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::unique_ptr<ByteSource> RealFileSystem::open_read(const std::string& path, int& err) {
  if (path.empty()) {
    err = ENOENT;  // "" names the directory itself only for listing
    return nullptr;
  }
  // A watched run does not wait here for a FIFO's writer, which may never come: its
  // first read waits for the bytes, and for a stop.
  int fd = ::open(full(path).c_str(), O_RDONLY | O_CLOEXEC | (stop_ ? O_NONBLOCK : 0));
  if (fd < 0) {
    err = errno;
    return nullptr;
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ((flags & O_NONBLOCK) && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0)) {
    err = errno;
    ::close(fd);
    return nullptr;
  }
  struct stat st;
  bool stated = ::fstat(fd, &st) == 0;
  if (stated && S_ISDIR(st.st_mode)) {
    ::close(fd);
    err = EISDIR;
    return nullptr;
  }
  err = 0;
  bool regular = stated && S_ISREG(st.st_mode);
  long long size = regular ? static_cast<long long>(st.st_size) : -1;
  return std::make_unique<FdSource>(fd, -1, size, regular, stop_);
}

bool RealFileSystem::remove(const std::string& path) {
  return ::unlink(full(path).c_str()) == 0;
}

void RealFileSystem::remove_all(const std::vector<std::string>& paths, std::size_t helpers) {
  // Removing a file gives its pages back, which takes longer than the removal itself
  // and goes on side by side for different files.
  constexpr std::size_t kFew = 8, kMostThreads = 8;
  std::size_t threads = std::min(kMostThreads, helpers + 1);
  if (paths.size() < kFew || threads < 2) {
    FileSystem::remove_all(paths, 0);
    return;
  }
  std::vector<std::string> full_paths;
  for (const std::string& p : paths) full_paths.push_back(full(p));
  auto share = [&](std::size_t k) {
    for (std::size_t i = k; i < full_paths.size(); i += threads) ::unlink(full_paths[i].c_str());
  };
  std::vector<std::jthread> others;
  for (std::size_t k = 1; k < threads; ++k) others.emplace_back(share, k);
  share(0);
}

bool RealFileSystem::rename(const std::string& from, const std::string& to, int& err) {
  if (::rename(full(from).c_str(), full(to).c_str()) != 0) {
    err = errno;
    return false;
  }
  err = 0;
  return true;
}

}  // namespace quintrel
