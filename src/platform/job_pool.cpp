/*
 * Worker threads take queued job pointers in order and run them, with one mutex guarding the
 * queue, the quit flag and each job's done mark.
 */
#include "platform/job_pool.h"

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
  }
  work_.notify_one();
}

void JobPool::wait(Job& job) {
  std::unique_lock<std::mutex> lock(m_);
  done_.wait(lock, [&] { return job.done_; });
}

bool JobPool::done(const Job& job) {
  std::lock_guard<std::mutex> lock(m_);
  return job.done_;
}

void JobPool::serve() {
  std::unique_lock<std::mutex> lock(m_);
  for (;;) {
    work_.wait(lock, [this] { return quit_ || !queue_.empty(); });
    // Woken with nothing queued means quit_ is set, so the thread ends.
    if (queue_.empty()) return;
    Job* job = queue_.front();
    queue_.pop_front();
    lock.unlock();
    // Run without the lock, so that other workers can take jobs and add() is not held up
    // meanwhile.
    job->run();
    lock.lock();
    job->done_ = true;
    done_.notify_all();
  }
}

}  // namespace quintrel
