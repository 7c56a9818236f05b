// The reader keeps one large buffer and hands out views into it. A line end
// is LF, CRLF or a lone CR; a CR that is the buffer's last byte leaves a note
// to drop an LF that may start the next block. Ctrl-Z is searched for only in
// newly read bytes, and ends the text where it stands.
#include "support/text_file.h"

#include <cstring>

#include "support/stop.h"

namespace quintrel {

namespace {
constexpr std::size_t kReadBlock = 1 << 18;
constexpr char kCtrlZ = '\x1a';

std::string error_text(int err) {
  return err ? std::strerror(err) : "unknown error";
}
}  // namespace

TextReader::TextReader(std::unique_ptr<ByteSource> source, std::string name)
    : source_(std::move(source)), name_(std::move(name)), buf_(kReadBlock) {}

bool TextReader::fill() {
  if (eof_) return false;
  if (pos_ > 0) {
    std::memmove(buf_.data(), buf_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
  }
  if (end_ == buf_.size()) return false;  // a line longer than the buffer: cut it there
  long got = source_->read(buf_.data() + end_, buf_.size() - end_);
  if (got < 0) {
    stop_run("Error reading file \"" + name_ + "\" at line " + std::to_string(line_no_ + 1) + ": " +
                 error_text(source_->error()),
             kFailureStatus, StopKind::kLogged);
  }
  if (got == 0) {
    eof_ = true;
    return false;
  }
  // Ctrl-Z ends the text: drop it and everything after it.
  const char* z = static_cast<const char*>(std::memchr(buf_.data() + end_, kCtrlZ, got));
  if (z) {
    got = z - (buf_.data() + end_);
    eof_ = true;
  }
  end_ += static_cast<std::size_t>(got);
  return got > 0;
}

bool TextReader::next_line(std::string_view& line) {
  if (discard_) skip_rest_of_line();
  if (skip_lf_) {
    // The last line ended in CR at the end of the buffer: an LF next belongs to it.
    if ((pos_ < end_ || fill()) && buf_[pos_] == '\n') ++pos_;
    skip_lf_ = false;
  }
  std::size_t scanned = 0;  // bytes of this line already searched for a line end
  for (;;) {
    const char* start = buf_.data() + pos_;
    std::size_t avail = end_ - pos_;
    std::size_t i = scanned;
    while (i < avail && start[i] != '\n' && start[i] != '\r') ++i;
    if (i < avail) {
      line = std::string_view(start, i);
      pos_ += i + 1;
      if (start[i] == '\r') {
        if (pos_ < end_) {
          if (buf_[pos_] == '\n') ++pos_;
        } else {
          skip_lf_ = true;
        }
      }
      ++line_no_;
      return true;
    }
    if (avail == buf_.size()) {
      // A line longer than the buffer is cut; its rest is dropped on the next call.
      line = std::string_view(start, avail);
      pos_ = end_;
      discard_ = true;
      ++line_no_;
      return true;
    }
    scanned = avail;
    if (!fill()) {
      if (pos_ == end_) return false;
      // The last line has no line end.
      line = std::string_view(buf_.data() + pos_, end_ - pos_);
      pos_ = end_;
      ++line_no_;
      return true;
    }
  }
}

void TextReader::skip_rest_of_line() {
  discard_ = false;
  for (;;) {
    for (; pos_ < end_; ++pos_) {
      char c = buf_[pos_];
      if (c == '\n' || c == '\r') {
        ++pos_;
        skip_lf_ = c == '\r';
        return;
      }
    }
    if (!fill()) return;
  }
}

TextWriter::TextWriter(std::unique_ptr<ByteSink> sink, std::string name)
    : sink_(std::move(sink)), name_(std::move(name)) {
  buf_.reserve(kFlushAt + 4096);
}

TextWriter::~TextWriter() {
  // A writer dropped without close() (the run ended early) still saves what it has.
  if (!closed_) {
    if (!buf_.empty()) sink_->write(buf_.data(), buf_.size());
    sink_->close();
  }
}

void TextWriter::flush() {
  if (buf_.empty()) return;
  if (!sink_->write(buf_.data(), buf_.size())) fail(sink_->error());
  buf_.clear();
}

void TextWriter::close() {
  if (closed_) return;
  closed_ = true;
  if (!buf_.empty() && !sink_->write(buf_.data(), buf_.size())) {
    int err = sink_->error();
    sink_->close();
    fail(err);
  }
  buf_.clear();
  if (!sink_->close()) fail(sink_->error());
}

void TextWriter::fail(int err) {
  closed_ = true;
  buf_.clear();
  stop_run("Error writing file \"" + name_ + "\": " + error_text(err), kFailureStatus,
           StopKind::kLogged);
}

}  // namespace quintrel
