// Every open hands back a thin wrapper around the inner file system's stream,
// so reads, writes and closes are counted and can fail too. A failed open
// never reaches the inner file system (nothing is created); a failed write
// passes nothing on; a failed close still closes the inner file, since a real
// close that reports an error has released the file all the same.
#include "doubles/faulty_file_system.h"

#include <algorithm>

namespace quintrel {

// Decides, operation by operation, whether a call should fail, and keeps a log of the decisions.
// The opens and rename, like the read, write and close of the streams they return, first ask
// take(), which raises the count, compares it with the rule set for that kind and adds to the
// trace. A nonzero answer becomes the caller's error; zero lets the call go on to the inner
// object. Streams refer back to the file system that opened them, so it must outlive them.
const char* file_op_name(FileOp op) {
  switch (op) {
    case FileOp::kOpenWrite:
      return "open-write";
    case FileOp::kWrite:
      return "write";
    case FileOp::kClose:
      return "close";
    case FileOp::kOpenRead:
      return "open-read";
    case FileOp::kRead:
      return "read";
  }
  return "?";
}

class FaultySource : public ByteSource {
 public:
  FaultySource(FaultyFileSystem& fs, std::unique_ptr<ByteSource> inner, std::string path)
      : fs_(fs), inner_(std::move(inner)), path_(std::move(path)) {}
  long read(char* buf, std::size_t n) override {
    // A read that meets the end of the data is counted as well, so five bytes taken four at a time
    // make three reads.
    if (int e = fs_.take(FileOp::kRead, path_)) {
      err_ = e;
      return -1;
    }
    long got = inner_->read(buf, n);
    if (got < 0) err_ = inner_->error();
    return got;
  }
  int error() const override { return err_; }
  bool rereadable() const override { return inner_->rereadable(); }

 private:
  FaultyFileSystem& fs_;
  std::unique_ptr<ByteSource> inner_;
  std::string path_;
  int err_ = 0;
};

class FaultySink : public ByteSink {
 public:
  FaultySink(FaultyFileSystem& fs, std::unique_ptr<ByteSink> inner, std::string path)
      : fs_(fs), inner_(std::move(inner)), path_(std::move(path)) {}
  bool write(const char* data, std::size_t n) override {
    if (int e = fs_.take(FileOp::kWrite, path_)) {
      err_ = e;
      return false;
    }
    if (inner_->write(data, n)) return true;
    err_ = inner_->error();
    return false;
  }
  bool close() override {
    int e = fs_.take(FileOp::kClose, path_);
    bool ok = inner_->close();
    if (!ok) err_ = inner_->error();
    // Assigned after the inner error, so the injected one is reported when both are present.
    if (e) err_ = e;
    return ok && !e;
  }
  int error() const override { return err_; }

 private:
  FaultyFileSystem& fs_;
  std::unique_ptr<ByteSink> inner_;
  std::string path_;
  int err_ = 0;
};

// Replaces an earlier rule for the same kind but leaves its count alone: nth is numbered from
// construction, not from this call. err must be nonzero, since the callers of take() read 0 as
// success.
void FaultyFileSystem::fail_once(FileOp op, long nth, int err) {
  rules_[index(op)] = Rule{nth, false, err};
}

void FaultyFileSystem::fail_from(FileOp op, long nth, int err) {
  rules_[index(op)] = Rule{nth, true, err};
}

std::vector<FileOpRecord> FaultyFileSystem::failures() const {
  std::vector<FileOpRecord> failed;
  for (const FileOpRecord& r : trace_) {
    if (r.failed) failed.push_back(r);
  }
  return failed;
}

int FaultyFileSystem::take(FileOp op, const std::string& path) {
  // Spared and failing operations use up a number too, so a rule for the second write alone fails
  // nothing if that write goes to a spared path.
  long nth = ++counts_[index(op)];
  const Rule& rule = rules_[index(op)];
  // With first at 2 the second operation fails, and the third does so only if onward is set.
  bool fails = rule.first > 0 && (nth == rule.first || (rule.onward && nth > rule.first)) &&
               std::find(spared_.begin(), spared_.end(), path) == spared_.end();
  trace_.push_back(FileOpRecord{op, path, nth, fails});
  return fails ? rule.err : 0;
}

std::unique_ptr<ByteSource> FaultyFileSystem::open_read(const std::string& path, int& err) {
  if (int e = take(FileOp::kOpenRead, path)) {
    err = e;
    return nullptr;
  }
  std::unique_ptr<ByteSource> source = inner().open_read(path, err);
  if (!source) return nullptr;
  return std::make_unique<FaultySource>(*this, std::move(source), path);
}

std::unique_ptr<ByteSink> FaultyFileSystem::open_write(const std::string& path, bool append,
                                                       int& err) {
  if (int e = take(FileOp::kOpenWrite, path)) {
    err = e;
    return nullptr;
  }
  std::unique_ptr<ByteSink> sink = inner().open_write(path, append, err);
  if (!sink) return nullptr;
  return std::make_unique<FaultySink>(*this, std::move(sink), path);
}

std::unique_ptr<ByteSink> FaultyFileSystem::create_new(const std::string& path, int& err) {
  if (int e = take(FileOp::kOpenWrite, path)) {
    err = e;
    return nullptr;
  }
  std::unique_ptr<ByteSink> sink = inner().create_new(path, err);
  if (!sink) return nullptr;
  return std::make_unique<FaultySink>(*this, std::move(sink), path);
}

bool FaultyFileSystem::rename(const std::string& from, const std::string& to, int& err) {
  // Numbered together with the opens for writing: if opening x.part was number 1, renaming it to x
  // is number 2. Spared paths are matched against the new name, and an injected failure leaves
  // both names as they were.
  if (int e = take(FileOp::kOpenWrite, to)) {
    err = e;
    return false;
  }
  return inner().rename(from, to, err);
}

}  // namespace quintrel
