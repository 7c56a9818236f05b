// The writer fills one block while a thread of the run's pool saves the one
// before, when the sink allows it; blocks and threads go back to the pool when
// the file is closed, for the next file.
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/stop.h"
#include "platform/text_file.h"

namespace quintrel {

namespace {

std::string error_text(int err) {
  return err ? std::strerror(err) : "unknown error";
}

}  // namespace

// Saves one block at a time to a sink on a thread of its own, so that the next
// block is formatted while the last one goes to the disk. A worker serves one
// file at a time and then the next; the error of a failed write waits for the
// owner's next look.
class WriteBehind {
 public:
  WriteBehind() : thread_([this] { run(); }) {}
  ~WriteBehind() {
    {
      std::lock_guard<std::mutex> lock(m_);
      quit_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  /// Waits until the block handed over last is saved; false with the error of the first
  /// failed write since the last reset().
  bool wait(int& err) {
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait(lock, [this] { return !busy_; });
    err = err_;
    return !failed_;
  }
  /// Forgets a failure, for the next file; call after wait().
  void reset() { failed_ = false, err_ = 0; }
  /// Starts saving [data, data + n) to `sink` after a wait(); nothing is written after a
  /// failure. The bytes must stay until the next wait().
  void start(ByteSink& sink, const char* data, std::size_t n) {
    {
      std::lock_guard<std::mutex> lock(m_);
      sink_ = &sink;
      data_ = data;
      size_ = n;
      busy_ = true;
    }
    cv_.notify_all();
  }

 private:
  void run() {
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
      cv_.wait(lock, [this] { return busy_ || quit_; });
      if (!busy_) return;
      if (!failed_) {
        lock.unlock();
        bool ok = sink_->write(data_, size_);
        int err = ok ? 0 : sink_->error();
        lock.lock();
        failed_ = !ok;
        err_ = err;
      }
      busy_ = false;
      cv_.notify_all();
    }
  }

  std::mutex m_;
  std::condition_variable cv_;
  ByteSink* sink_ = nullptr;
  const char* data_ = nullptr;
  std::size_t size_ = 0;
  bool busy_ = false;
  bool quit_ = false, failed_ = false;
  int err_ = 0;
  std::thread thread_;  // last, so that it starts with everything above in place
};

namespace {

std::string new_block() {
  std::string block;
  block.reserve(TextWriter::kFlushAt + 4096);
  return block;
}

}  // namespace

WriterPool::WriterPool() = default;
WriterPool::~WriterPool() = default;

std::string WriterPool::take_block() {
  if (blocks_.empty()) return new_block();
  std::string block = std::move(blocks_.back());
  blocks_.pop_back();
  return block;
}

void WriterPool::give_block(std::string&& block) {
  if (block.capacity() < TextWriter::kFlushAt) return;
  block.clear();
  blocks_.push_back(std::move(block));
}

std::unique_ptr<WriteBehind> WriterPool::take_worker() {
  if (workers_.empty()) return std::make_unique<WriteBehind>();
  std::unique_ptr<WriteBehind> worker = std::move(workers_.back());
  workers_.pop_back();
  return worker;
}

void WriterPool::give_worker(std::unique_ptr<WriteBehind> worker) {
  workers_.push_back(std::move(worker));
}

TextWriter::TextWriter(std::unique_ptr<ByteSink> sink, std::string name, WriterPool* pool)
    : sink_(std::move(sink)),
      name_(std::move(name)),
      pool_(pool),
      buf_(pool ? pool->take_block() : new_block()) {}

TextWriter::~TextWriter() {
  // A writer dropped without close() (the run ended early) still saves what it has.
  int err = 0;
  bool saved = finish_behind(err);
  if (!closed_) {
    if (saved && !buf_.empty()) sink_->write(buf_.data(), buf_.size());
    sink_->close_unfinished();
  }
  if (pool_) {
    pool_->give_block(std::move(buf_));
    pool_->give_block(std::move(spare_));
  }
}

bool TextWriter::finish_behind(int& err) {
  if (!behind_) return true;
  bool ok = behind_->wait(err);
  behind_->reset();
  if (pool_) pool_->give_worker(std::move(behind_));
  behind_.reset();
  return ok;
}

void TextWriter::flush() {
  if (buf_.empty()) return;
  if (!behind_ && writes_behind()) {
    behind_ = pool_ ? pool_->take_worker() : std::make_unique<WriteBehind>();
    spare_ = pool_ ? pool_->take_block() : new_block();
  }
  if (!behind_) {
    if (!sink_->write(buf_.data(), buf_.size())) fail(sink_->error());
    buf_.clear();
    prefetched_ = 0;
    return;
  }
  int err = 0;
  if (!behind_->wait(err)) fail(err);
  buf_.swap(spare_);
  behind_->start(*sink_, spare_.data(), spare_.size());
  buf_.clear();
  prefetched_ = 0;
}

void TextWriter::save_on_writer(std::size_t block) {
  on_writer_ = true;
  if (block >= flush_at_) return;
  flush_at_ = block;
  // A smaller buffer: each writer in the hands of a helper holds one.
  if (pool_) pool_->give_block(std::move(buf_));
  buf_ = std::string();
  buf_.reserve(block + 4096);
}

void TextWriter::close() {
  if (closed_) return;
  closed_ = true;
  int err = 0;
  bool ok = finish_behind(err);
  if (ok && !buf_.empty() && !sink_->write(buf_.data(), buf_.size())) {
    ok = false;
    err = sink_->error();
  }
  if (!ok) {
    sink_->close_unfinished();
    fail(err);
  }
  buf_.clear();
  if (!sink_->close()) fail(sink_->error());
}

void TextWriter::save_now() {
  if (closed_) return;
  int err = 0;
  if (!finish_behind(err)) fail(err);
  if (buf_.empty()) return;
  if (!sink_->write(buf_.data(), buf_.size())) fail(sink_->error());
  buf_.clear();
  prefetched_ = 0;
}

void TextWriter::fail(int err) {
  closed_ = true;
  buf_.clear();
  stop_run("Error writing file \"" + name_ + "\": " + error_text(err), kFailureStatus,
           StopKind::kLogged);
}

}  // namespace quintrel
