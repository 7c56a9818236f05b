/*
 * Runs a job's parts on the caller and on helpers kept between jobs. Both sides poll an atomic
 * briefly before sleeping on a condition, while part_ and parts_ change only under m_. A new job_
 * number releases the helpers, and pending_ reaching 0 releases the caller.
 */
#include "platform/team.h"

#include <algorithm>

#include "platform/spin.h"

namespace quintrel {

Team::~Team() {
  {
    std::lock_guard<std::mutex> lock(m_);
    quit_ = true;
  }
  start_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void Team::run(std::size_t n, const std::function<void(std::size_t)>& part) {
  if (n == 0) return;
  if (n > size()) n = size();
  while (threads_.size() + 1 < n) {
    std::size_t k = threads_.size() + 1;
    threads_.emplace_back([this, k] { serve(k); });
  }
  {
    std::lock_guard<std::mutex> lock(m_);
    part_ = &part;
    parts_ = n;
    pending_ = n - 1;
    ++job_;
  }
  start_.notify_all();
  part(0);
  spin_until([this] { return pending_.load(std::memory_order_acquire) == 0; });
  std::unique_lock<std::mutex> lock(m_);
  // Still needed after a successful poll: it covers a poll that timed out, and part_ is cleared
  // under the lock.
  done_.wait(lock, [this] { return pending_ == 0; });
  part_ = nullptr;
}

void Team::serve(std::size_t k) {
  unsigned long long seen = 0;
  std::unique_lock<std::mutex> lock(m_);
  for (;;) {
    if (!quit_ && job_ == seen) {
      // Polling with the lock held would keep run from posting the job.
      lock.unlock();
      spin_until([&] { return job_.load(std::memory_order_acquire) != seen; });
      lock.lock();
    }
    start_.wait(lock, [&] { return quit_ || job_ != seen; });
    if (quit_) return;
    seen = job_;
    if (k >= parts_) continue;
    const std::function<void(std::size_t)>& part = *part_;
    lock.unlock();
    part(k);
    lock.lock();
    if (--pending_ == 0) done_.notify_one();
  }
}

}  // namespace quintrel
