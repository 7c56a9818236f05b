/*
 * Shares a numbered piece of work between the caller and helpers that sleep between pieces. run
 * publishes it under m_, and each helper whose index is below parts_ does one part. The last to
 * finish wakes the caller.
 */
#include "platform/shared_work.h"

namespace quintrel {

SharedWork::~SharedWork() {
  {
    std::lock_guard<std::mutex> lock(m_);
    quit_ = true;
  }
  start_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void SharedWork::run(std::size_t n, const std::function<void(std::size_t)>& part) {
  if (n > threads()) n = threads();
  if (n <= 1) {
    if (n == 1) part(0);
    return;
  }
  while (threads_.size() + 1 < n) {
    std::size_t k = threads_.size() + 1;
    threads_.emplace_back([this, k] { serve(k); });
  }
  {
    std::lock_guard<std::mutex> lock(m_);
    part_ = &part;
    parts_ = n;
    pending_ = n - 1;
    ++work_;
  }
  start_.notify_all();
  part(0);
  std::unique_lock<std::mutex> lock(m_);
  done_.wait(lock, [this] { return pending_ == 0; });
  part_ = nullptr;
}

void SharedWork::serve(std::size_t k) {
  unsigned long long seen = 0;
  std::unique_lock<std::mutex> lock(m_);
  for (;;) {
    start_.wait(lock, [&] { return quit_ || work_ != seen; });
    if (quit_) return;
    seen = work_;
    // A helper just started may wake for the previous work: after a run of 2 parts, new helper 2
    // sees parts_ 2 and skips it.
    if (k >= parts_) continue;
    const std::function<void(std::size_t)>& part = *part_;
    lock.unlock();
    part(k);
    lock.lock();
    if (--pending_ == 0) done_.notify_one();
  }
}

}  // namespace quintrel
