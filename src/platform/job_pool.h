// A few threads that run jobs in the order given, for work that touches nothing
// but its own job; the owner waits for each job before it takes the results.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace quintrel {

class JobPool {
 public:
  class Job {
   public:
    virtual ~Job() = default;
    virtual void run() = 0;  ///< must not throw

   private:
    friend class JobPool;
    bool done_ = true;  // not waiting to run nor running; under the pool's lock
  };

  explicit JobPool(std::size_t threads);
  /// Waits for the jobs still running; jobs not yet started are dropped.
  ~JobPool();
  JobPool(const JobPool&) = delete;
  JobPool& operator=(const JobPool&) = delete;

  /// Queues a job; it must live until wait() has returned for it.
  void add(Job& job);
  /// Waits until the job has run; a job never added counts as run.
  void wait(Job& job);
  /// True when the job has run (or was never added); does not wait.
  bool done(const Job& job);

 private:
  void serve();
  std::mutex m_;
  std::condition_variable work_, done_;
  std::deque<Job*> queue_;
  bool quit_ = false;
  std::vector<std::thread> threads_;  // last, so that they start with everything above in place
};

}  // namespace quintrel
