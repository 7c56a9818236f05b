// The real program started in a folder of its own and left running, for tests
// that act on it while it runs: a second run beside it, a signal.
#pragma once

#include <string>
#include <vector>

#include "testing/test_support.h"

namespace quintrel::testing {

/// The real program started in `dir` with `words`; its standard output and error go to
/// files outside the folder, its standard input is a pipe kept open and empty until it
/// ends. A run still going after the test's patience is killed.
class Spawned {
 public:
  /// `program` is the single program unless named.
  Spawned(const std::string& dir, const std::vector<std::string>& words,
          const std::string& program = "");
  ~Spawned();
  Spawned(const Spawned&) = delete;
  Spawned& operator=(const Spawned&) = delete;
  /// The exit status (128 + the signal when one ended it); -1 when it had to be killed
  /// for taking longer than the test's patience.
  int wait();
  /// True once the program has ended (its status is then kept for wait()).
  bool ended();
  void signal(int sig) const;
  /// True once the program catches SIGINT and SIGTERM (as the system tells).
  bool catches_signals() const;
  /// Waits, up to 30 s, until the program catches them or has ended; true when it catches.
  bool wait_for_handlers();
  std::string out() const;
  std::string err() const;

 private:
  ScratchDir out_dir_;
  int pid_ = -1;
  int stdin_ = -1;
  int status_ = -1;
};

}  // namespace quintrel::testing
