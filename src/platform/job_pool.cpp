#include "platform/job_pool.h"

#include "platform/spin.h"

namespace quintrel {

JobPool::JobPool(std::size_t threads) {
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { serve(); });
}

JobPool::~JobPool() {
  {
    std::lock_guard<std::mutex> lock(m_);
    quit_ = true;
    for (Job* j : queue_) j->done_ = true;
    queue_.clear();
    queued_ = 0;
  }
  work_.notify_all();
  done_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void JobPool::add(Job& job) {
  {
    std::lock_guard<std::mutex> lock(m_);
    job.done_ = false;
    queue_.push_back(&job);
    queued_ = queue_.size();
  }
  work_.notify_one();
}

void JobPool::wait(Job& job) {
  if (!threads_.empty()) spin_until([&] { return job.done_.load(std::memory_order_acquire); });
  std::unique_lock<std::mutex> lock(m_);
  // Without threads the jobs run here, in their order, up to this one.
  while (threads_.empty() && !job.done_ && !queue_.empty()) run_next(lock);
  done_.wait(lock, [&] { return job.done_.load(); });
}

bool JobPool::done(const Job& job) {
  std::lock_guard<std::mutex> lock(m_);
  return job.done_;
}

void JobPool::serve() {
  std::unique_lock<std::mutex> lock(m_);
  for (;;) {
    if (queue_.empty() && !quit_) {
      lock.unlock();
      spin_until([this] { return queued_.load(std::memory_order_acquire) > 0; });
      lock.lock();
    }
    work_.wait(lock, [this] { return quit_ || !queue_.empty(); });
    if (queue_.empty()) return;
    run_next(lock);
    done_.notify_all();
  }
}

void JobPool::run_next(std::unique_lock<std::mutex>& lock) {
  Job* job = queue_.front();
  queue_.pop_front();
  queued_ = queue_.size();
  lock.unlock();
  job->run();
  lock.lock();
  job->done_ = true;
}

}  // namespace quintrel
