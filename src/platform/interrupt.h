// How a run learns that the user asked it to stop (Ctrl-C, or a SIGTERM from a
// script): a number looked at in safe places, never an action taken inside the
// signal handler, so the run ends through its ordinary clean-up. Both programs
// watch the signals with the one SignalWatch.
#pragma once

#include <csignal>
#include <memory>
#include <streambuf>

#include "platform/file_system.h"

namespace quintrel {

/// The stop request of a run: the signal's number, 0 while none came.
class Interrupt {
 public:
  virtual ~Interrupt() = default;
  virtual int signal() const = 0;
  /// Waits until `fd` has something to read (or fails); false when a stop came first,
  /// whenever it came. One that cannot wait with the signals only looks at the flag.
  virtual bool wait_readable(int fd) const {
    (void)fd;
    return signal() == 0;
  }
};

/// `source`, whose reads fail (EINTR) once `stop` tells of a stop: whatever reads a file,
/// on any thread, learns of it at its next block.
std::unique_ptr<ByteSource> watched(std::unique_ptr<ByteSource> source, const Interrupt& stop);

/// SIGINT and SIGTERM of the process while a watch lives. The handler only counts them,
/// keeps the first one's number and wakes every wait; no system call they break off is
/// restarted. Made, a watch lets the two signals in, so that one pending since the
/// program began (or blocked by whoever started it) arrives now, to the handler. A watch
/// made while another lives shares its count; the earlier handlers come back after the last.
class SignalWatch : public Interrupt {
 public:
  SignalWatch();
  ~SignalWatch() override;
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;
  /// The first signal's number; 0 before any came.
  int signal() const override;
  /// How many of the two signals came.
  int count() const;
  bool wait_readable(int fd) const override;
  /// Waits until `fd` takes bytes (or fails); false when a signal came first.
  bool wait_writable(int fd) const;

 private:
  struct sigaction old_int_ {};
  struct sigaction old_term_ {};
};

/// Standard input read so that a signal ends a wait for a reply: it then reads as the
/// end of the input.
class InterruptibleInput : public std::streambuf {
 public:
  InterruptibleInput(int fd, const SignalWatch& stop) : fd_(fd), stop_(stop) {}

 protected:
  int_type underflow() override;

 private:
  int fd_;
  const SignalWatch& stop_;
  char buf_[4096];
};

/// Standard output or error written so that no wait for room outlasts a signal: once one
/// came, what the stream cannot take at once is dropped and the write fails (EINTR), as
/// for a console that was closed.
class InterruptibleOutput : public std::streambuf {
 public:
  InterruptibleOutput(int fd, const SignalWatch& stop) : fd_(fd), stop_(stop) {
    setp(buf_, buf_ + sizeof buf_);
  }
  ~InterruptibleOutput() override { sync(); }

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool put(const char* data, std::size_t n);
  int fd_;
  const SignalWatch& stop_;
  bool failed_ = false;
  char buf_[4096];
};

}  // namespace quintrel
