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
    stop_run("Error reading file \"" + name_ + "\" after line " + std::to_string(line_no_) + ": " +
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
  for (;;) {
    if (skip_lf_ && pos_ < end_) {
      if (buf_[pos_] == '\n') ++pos_;
      skip_lf_ = false;
    }
    if (!skip_lf_) {
      const char* start = buf_.data() + pos_;
      std::size_t avail = end_ - pos_;
      const char* nl = static_cast<const char*>(std::memchr(start, '\n', avail));
      std::size_t len = nl ? static_cast<std::size_t>(nl - start) : avail;
      const char* cr = static_cast<const char*>(std::memchr(start, '\r', len));
      if (cr) {
        // CR ends the line; an LF right after it belongs to the same line end.
        len = static_cast<std::size_t>(cr - start);
        pos_ += len + 1;
        if (pos_ < end_) {
          if (buf_[pos_] == '\n') ++pos_;
        } else {
          skip_lf_ = true;
        }
      } else if (nl) {
        pos_ += len + 1;
      } else if (avail == buf_.size()) {
        // A line longer than the buffer is cut; its rest is dropped on the next call.
        pos_ = end_;
        discard_ = true;
      } else {
        len = std::string::npos;
      }
      if (len != std::string::npos) {
        line = std::string_view(start, len);
        ++line_no_;
        return true;
      }
    }
    if (!fill()) {
      skip_lf_ = false;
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
    const char* start = buf_.data() + pos_;
    std::size_t avail = end_ - pos_;
    for (std::size_t i = 0; i < avail; ++i) {
      if (start[i] == '\n' || start[i] == '\r') {
        pos_ += i + 1;
        if (start[i] == '\r') skip_lf_ = true;
        return;
      }
    }
    pos_ = end_;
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
