// A held file is a list of pieces of kPiece bytes: the budget is taken a piece at a
// time, so the memory held never passes it, and no piece is ever copied to grow.
#include "platform/spooled_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quintrel {

bool SpoolBudget::take() {
  std::size_t now = used_.load();
  do {
    if (now + kPiece > limit_) return false;
  } while (!used_.compare_exchange_weak(now, now + kPiece));
  return true;
}

struct SpooledFile::Pieces {
  explicit Pieces(std::shared_ptr<SpoolBudget> budget_) : budget(std::move(budget_)) {}
  Pieces(const Pieces&) = delete;
  Pieces& operator=(const Pieces&) = delete;
  ~Pieces() { budget->give(parts.size()); }
  std::vector<std::string> parts;
  std::size_t size = 0;
  std::shared_ptr<SpoolBudget> budget;
};

namespace {

class HeldSource : public ByteSource {
 public:
  explicit HeldSource(std::shared_ptr<const SpooledFile::Pieces> bytes)
      : bytes_(std::move(bytes)) {}
  long read(char* buf, std::size_t n) override {
    std::size_t done = 0;
    while (done < n && at_ < bytes_->size) {
      const std::string& part = bytes_->parts[at_ / SpoolBudget::kPiece];
      std::size_t off = at_ % SpoolBudget::kPiece;
      std::size_t k = std::min(n - done, part.size() - off);
      std::memcpy(buf + done, part.data() + off, k);
      done += k;
      at_ += k;
    }
    return static_cast<long>(done);
  }
  int error() const override { return 0; }
  long long size_hint() const override { return static_cast<long long>(bytes_->size); }

 private:
  std::shared_ptr<const SpooledFile::Pieces> bytes_;  // its writer closed: no longer written
  std::size_t at_ = 0;
};

// Writes `bytes` to a new file `path`, left open for more; null, and no file there, when
// it could not be done.
std::unique_ptr<ByteSink> written(FileSystem& fs, const std::string& path,
                                  const SpooledFile::Pieces& bytes, int& err) {
  std::unique_ptr<ByteSink> sink = fs.create_new(path, err);
  if (!sink) return nullptr;
  for (const std::string& part : bytes.parts) {
    if (!sink->write(part.data(), part.size())) {
      err = sink->error();
      sink->close_unfinished();
      fs.remove(path);
      return nullptr;
    }
  }
  return sink;
}

}  // namespace

// The one writer of a spooled file. Let go of unclosed, as a file on disk is when its
// descriptor goes, the file stays as written.
class SpoolSink : public ByteSink {
 public:
  explicit SpoolSink(std::shared_ptr<SpooledFile> file) : file_(std::move(file)) {}
  SpoolSink(const SpoolSink&) = delete;
  SpoolSink& operator=(const SpoolSink&) = delete;
  ~SpoolSink() override {
    if (!closed_) file_->close(false);
  }
  bool write(const char* data, std::size_t n) override { return file_->write(data, n); }
  bool close() override { return end(true); }
  bool close_unfinished() override { return end(false); }
  int error() const override { return file_->error(); }
  bool writes_on_any_thread() const override { return true; }

 private:
  bool end(bool finished) {
    closed_ = true;
    return file_->close(finished);
  }
  std::shared_ptr<SpooledFile> file_;
  bool closed_ = false;
};

SpooledFile::SpooledFile(FileSystem& fs, std::string path, std::shared_ptr<SpoolBudget> budget)
    : fs_(fs),
      path_(std::move(path)),
      budget_(std::move(budget)),
      bytes_(std::make_shared<Pieces>(budget_)) {}

std::unique_ptr<ByteSink> SpooledFile::writer(const std::shared_ptr<SpooledFile>& self) {
  return std::make_unique<SpoolSink>(self);
}

bool SpooledFile::write(const char* data, std::size_t n) {
  std::lock_guard<std::mutex> lock(m_);
  while (n > 0 && state_ == State::kHeld) {
    std::vector<std::string>& parts = bytes_->parts;
    if (parts.empty() || parts.back().size() == SpoolBudget::kPiece) {
      if (!budget_->take()) {
        if (!spill()) return false;
        break;
      }
      parts.emplace_back().reserve(SpoolBudget::kPiece);
    }
    std::size_t k = std::min(n, SpoolBudget::kPiece - parts.back().size());
    parts.back().append(data, k);
    bytes_->size += k;
    data += k;
    n -= k;
  }
  if (n == 0 || state_ == State::kGone) return true;
  if (state_ == State::kFailed) return false;
  return disk_->write(data, n);
}

bool SpooledFile::close(bool finished) {
  std::lock_guard<std::mutex> lock(m_);
  writing_ = false;
  if (state_ != State::kSpilled) return true;
  return finished ? disk_->close() : disk_->close_unfinished();
}

int SpooledFile::error() const {
  std::lock_guard<std::mutex> lock(m_);
  if (state_ == State::kFailed) return err_;
  return disk_ ? disk_->error() : 0;
}

bool SpooledFile::spill() {
  disk_ = written(fs_, path_, *bytes_, err_);
  state_ = disk_ ? State::kSpilled : State::kFailed;
  bytes_.reset();
  return disk_ != nullptr;
}

std::unique_ptr<ByteSource> SpooledFile::open_read(int& err) {
  std::lock_guard<std::mutex> lock(m_);
  if (state_ == State::kSpilled) return fs_.open_read(path_, err);
  if (state_ != State::kHeld) {
    err = ENOENT;
    return nullptr;
  }
  if (writing_) {
    // The run reads a temporary file only once it is written.
    err = EBUSY;
    return nullptr;
  }
  return std::make_unique<HeldSource>(bytes_);
}

void SpooledFile::drop() {
  std::lock_guard<std::mutex> lock(m_);
  if (state_ == State::kSpilled) {
    disk_.reset();
    fs_.remove(path_);
  }
  state_ = State::kGone;
  bytes_.reset();
}

void SpooledFile::keep() {
  std::lock_guard<std::mutex> lock(m_);
  if (state_ != State::kHeld) return;
  int err = 0;
  std::unique_ptr<ByteSink> sink = written(fs_, path_, *bytes_, err);
  if (sink && !sink->close()) fs_.remove(path_);
  state_ = State::kGone;
  bytes_.reset();
}

}  // namespace quintrel
