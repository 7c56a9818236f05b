// A few threads that share out a job, for work whose parts touch nothing in
// common: the caller does a part itself and waits for the rest.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quintrel {

class Team {
 public:
  /// Up to `helpers` threads besides the caller's, started at the first job that needs them.
  explicit Team(std::size_t helpers) : most_(helpers) {}
  ~Team();
  Team(const Team&) = delete;
  Team& operator=(const Team&) = delete;

  /// The threads a job may use, the caller's included.
  std::size_t size() const { return most_ + 1; }
  /// Runs part(0) .. part(n - 1), n at most size(), part 0 on the calling thread, and
  /// returns when all are done. A part must not throw.
  void run(std::size_t n, const std::function<void(std::size_t)>& part);

 private:
  void serve(std::size_t k);
  std::size_t most_;
  std::mutex m_;
  std::condition_variable start_, done_;
  const std::function<void(std::size_t)>* part_ = nullptr;
  std::size_t parts_ = 0;  // parts of the current job
  // Also read without the lock, while polling:
  std::atomic<std::size_t> pending_{0};     // helper parts not yet finished
  std::atomic<unsigned long long> job_{0};  // number of the current job
  bool quit_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace quintrel
