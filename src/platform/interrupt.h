// How a run learns that the user asked it to stop (Ctrl-C, or a SIGTERM from a
// script): a number looked at in safe places, never an action taken inside the
// signal handler, so the run ends through its ordinary clean-up.
#pragma once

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

/// SIGINT and SIGTERM of the process, from construction on. The handler only notes the
/// signal and wakes whoever waits for console input. One object per process.
class SignalInterrupt : public Interrupt {
 public:
  SignalInterrupt();
  SignalInterrupt(const SignalInterrupt&) = delete;
  SignalInterrupt& operator=(const SignalInterrupt&) = delete;
  int signal() const override;
  /// A descriptor that becomes readable when a signal came; -1 when none could be made.
  int wake_fd() const;
  bool wait_readable(int fd) const override;
};

/// Standard input read so that a signal ends a wait for a reply: it then reads as the
/// end of the input.
class InterruptibleInput : public std::streambuf {
 public:
  InterruptibleInput(int fd, const SignalInterrupt& stop) : fd_(fd), stop_(stop) {}

 protected:
  int_type underflow() override;

 private:
  int fd_;
  const SignalInterrupt& stop_;
  char buf_[4096];
};

}  // namespace quintrel
