// SIGINT and SIGTERM while a batch runs. The handler only counts the signals
// and keeps the first one's number, in lock-free atomics; the batch looks at
// them between its waits and does all the work itself.
#pragma once

#include <csignal>

namespace quintrel {

/// Catches SIGINT and SIGTERM for its lifetime; the earlier handlers come back after.
/// A signal is process-wide, so its count is too: a watch made while another lives shares
/// the outer one's count, and the signals that came before it.
class SignalWatch {
 public:
  SignalWatch();
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;
  /// How many of the two signals came since the watch began.
  int count() const;
  /// The first one's number; 0 before any came.
  int first() const;

 private:
  struct sigaction old_int_ {};
  struct sigaction old_term_ {};
};

}  // namespace quintrel
