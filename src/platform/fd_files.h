// The sink over a file descriptor, which the real file system's source files share.
#pragma once

#include <unistd.h>

#include <cerrno>

#include "platform/file_system.h"

namespace quintrel::fd_files {

/// Writes to a descriptor it owns; write() may run on any thread.
class FdSink : public ByteSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  ~FdSink() override {
    if (fd_ >= 0) ::close(fd_);
  }
  bool write(const char* data, std::size_t n) override {
    while (n > 0) {
      ssize_t put = ::write(fd_, data, n);
      if (put < 0) {
        if (errno == EINTR) continue;
        err_ = errno;
        return false;
      }
      data += put;
      n -= static_cast<std::size_t>(put);
    }
    return true;
  }
  bool close() override {
    int fd = fd_;
    fd_ = -1;
    if (fd >= 0 && ::close(fd) != 0) {
      err_ = errno;
      return false;
    }
    return true;
  }
  int error() const override { return err_; }
  bool writes_on_any_thread() const override { return true; }

 private:
  int fd_;
  int err_ = 0;
};

}  // namespace quintrel::fd_files
