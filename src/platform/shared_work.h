// A few threads that do the parts of one piece of work side by side, for work
// whose parts touch nothing in common: the caller does a part itself and waits
// for the rest. Without helpers every part is done in turn on the caller's thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quintrel {

class SharedWork {
 public:
  SharedWork() = default;
  ~SharedWork();
  SharedWork(const SharedWork&) = delete;
  SharedWork& operator=(const SharedWork&) = delete;

  /// Up to `helpers` threads besides the caller's, started at the first work that needs
  /// them; set before any work is shared.
  void set_helpers(std::size_t helpers) { most_ = helpers; }
  /// The threads a piece of work may use, the caller's included: 1 in turn.
  std::size_t threads() const { return most_ + 1; }
  /// Runs part(0) .. part(n - 1), n cut to threads(), part 0 on the calling thread, and
  /// returns when all are done. A part must not throw.
  void run(std::size_t n, const std::function<void(std::size_t)>& part);

 private:
  void serve(std::size_t k);
  std::size_t most_ = 0;
  std::mutex m_;
  std::condition_variable start_, done_;
  const std::function<void(std::size_t)>* part_ = nullptr;
  std::size_t parts_ = 0;        // parts of the current work
  std::size_t pending_ = 0;      // helper parts not yet finished
  unsigned long long work_ = 0;  // number of the current work
  bool quit_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace quintrel
