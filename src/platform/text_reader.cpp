// The reader keeps one buffer and hands out views into it. It finds the whole
// lines the buffer holds many at a time and hands them out one by one; only
// when they are all taken is the rest moved to the front and the buffer
// refilled. A line end is LF, CRLF or a lone CR; a CR that is the buffer's last
// byte leaves a note to drop an LF that may start the next block. The buffer
// starts small and doubles for a line that does not fit, up to a limit where
// the line is cut. Ctrl-Z is searched for only in newly read bytes, and ends
// the text where it stands.
#include <algorithm>
#include <cstring>

#include "platform/stop.h"
#include "platform/text_file.h"

namespace quintrel {

std::string read_error_line(const std::string& name, long line, std::string_view what) {
  return "Error reading file \"" + name + "\" at line " + std::to_string(line) + ": " +
         std::string(what);
}

namespace {
constexpr char kCtrlZ = '\x1a';

std::string error_text(int err) {
  return err ? std::strerror(err) : "unknown error";
}
}  // namespace

namespace {

// The first buffer: the whole of a small file at once (and a byte to see its end).
std::size_t first_size(const ByteSource& source) {
  long long size = source.size_hint();
  if (size < 0) return TextReader::kFirstBlock;
  auto want = static_cast<std::size_t>(std::min<long long>(size, TextReader::kBlock)) + 1;
  std::size_t n = TextReader::kFirstBlock;
  while (n < want && n < TextReader::kBlock) n *= 2;
  return n;
}

}  // namespace

TextReader::TextReader(std::unique_ptr<ByteSource> source, std::string name)
    : source_(std::move(source)), name_(std::move(name)), size_(first_size(*source_)) {
  buf_ = std::make_unique_for_overwrite<char[]>(size_);
}

bool TextReader::fill() {
  if (eof_) return false;
  if (pos_ > 0) {
    std::memmove(buf_.get(), buf_.get() + pos_, end_ - pos_);
    end_ -= pos_;
    base_ += static_cast<long long>(pos_);
    pos_ = 0;
  }
  if (end_ == size_ || (filled_ && size_ < block_)) {
    if (size_ >= kMaxLine) return false;  // a line longer than the limit: cut it there
    std::size_t bigger = std::min(2 * size_, kMaxLine);
    auto grown = std::make_unique_for_overwrite<char[]>(bigger);
    std::memcpy(grown.get(), buf_.get(), end_);
    buf_ = std::move(grown);
    size_ = bigger;
  }
  char* to = buf_.get() + end_;
  long got = source_->read(to, std::min(size_ - end_, block_));
  filled_ = got > 0 && end_ + static_cast<std::size_t>(got) == size_;
  if (got < 0) {
    stop_run(read_error_line(name_, line_no_ + 1, error_text(source_->error())), kFailureStatus,
             StopKind::kLogged);
  }
  if (got == 0) {
    eof_ = true;
    return false;
  }
  // Ctrl-Z ends the text: drop it and everything after it.
  const char* z = static_cast<const char*>(std::memchr(to, kCtrlZ, static_cast<std::size_t>(got)));
  if (z) {
    got = z - to;
    eof_ = true;
  }
  end_ += static_cast<std::size_t>(got);
  return got > 0;
}

// Finds the whole lines the buffer holds from pos_, up to kLinesFound of them; pos_
// moves past them. Where the processor allows, the line ends of 16 bytes are found
// at once and taken from the bit mask, as short lines have several in 16 bytes.
void TextReader::find_lines() {
  const char* buf = buf_.get();
  std::size_t start = pos_, n = 0, p = pos_;
  // The line end at e ends the line from `start`; false when no more can be taken.
  auto take = [&](std::size_t e) {
    std::size_t next = e + 1;
    if (buf[e] == '\r') {
      // A CR needs the byte after it in the buffer, to see whether an LF follows.
      if (next >= end_) return false;
      if (buf[next] == '\n') ++next;
    } else if (e < start) {
      return true;  // the LF of a CRLF already taken
    }
    lines_[n++] = std::string_view(buf + start, e - start);
    start = next;
    return n < kLinesFound;
  };
  bool more = true;
#if defined(__SSE2__)
  for (; more && end_ - p >= 16; p += 16) {
    for (unsigned hits = line_end_mask(buf + p); more && hits != 0; hits &= hits - 1) {
      more = take(p + static_cast<std::size_t>(std::countr_zero(hits)));
    }
  }
#endif
  for (; more && p < end_; ++p) {
    if (buf[p] == '\n' || buf[p] == '\r') more = take(p);
  }
  pos_ = start;
  next_ = 0;
  found_ = n;
}

std::size_t TextReader::next_lines_sized(std::size_t width, std::size_t most, const char*& first,
                                         std::size_t& stride) {
#if defined(__SSE2__)
  if (skip_lf_ || discard_ || most == 0) return 0;
  if (next_ < found_) {
    // Lines found ahead and not yet handed out are taken again from where they stand.
    pos_ = static_cast<std::size_t>(lines_[next_].data() - buf_.get());
    next_ = found_ = 0;
  }
  const char* p = buf_.get() + pos_;
  std::size_t avail = end_ - pos_;
  std::size_t look = std::max<std::size_t>(width + 2, 16);  // bytes a line's check reads
  if (avail < look) return 0;
  std::size_t s = width + 1;
  char end = p[width];
  if (end == '\r' && p[width + 1] == '\n') {
    s = width + 2;
  } else if (end != '\n') {
    return 0;
  }
  // A line whose check would read past the data is left to next_line.
  std::size_t k = std::min(most, (avail - look) / s + 1);
  std::size_t n = 0;
  if (s <= 16) {
    // One look at 16 bytes shows a line and its end, and nothing else may be a line end.
    unsigned keep = s == 16 ? 0xFFFFu : (1u << s) - 1;
    unsigned expect = s == width + 1 ? 1u << width : 3u << width;
    for (const char* q = p; n < k; ++n, q += s) {
      if ((line_end_mask(q) & keep) != expect || q[width] != end ||
          (s != width + 1 && q[width + 1] != '\n')) {
        break;
      }
    }
  } else {
    for (const char* q = p; n < k; ++n, q += s) {
      if (q[width] != end || (s != width + 1 && q[width + 1] != '\n') || !no_line_end(q, width)) {
        break;
      }
    }
  }
  first = p;
  stride = s;
  pos_ += n * s;
  line_no_ += static_cast<long>(n);
  return n;
#else
  (void)width, (void)most, (void)first, (void)stride;
  return 0;
#endif
}

std::size_t TextReader::skip_lines(std::size_t n, std::size_t usual) {
  std::size_t done = 0;
  while (done < n) {
    const char* first = nullptr;
    std::size_t stride = 0;
    std::size_t got = next_lines_sized(usual, n - done, first, stride);
    done += got;
    if (got > 0) continue;
    std::string_view line;
    if (!next_line(line)) break;
    ++done;
  }
  return done;
}

bool TextReader::next_line_looking(std::string_view& line) {
  if (!discard_ && !skip_lf_) {
    find_lines();
    if (found_ > 0) {
      line = lines_[next_++];
      ++line_no_;
      return true;
    }
  }
  return next_line_refilling(line);
}

bool TextReader::next_line_refilling(std::string_view& line) {
  if (discard_) skip_rest_of_line();
  if (skip_lf_) {
    // The last line ended in CR at the end of the buffer: an LF next belongs to it.
    if ((pos_ < end_ || fill()) && buf_[pos_] == '\n') ++pos_;
    skip_lf_ = false;
  }
  std::size_t scanned = 0;  // bytes of this line already searched for a line end
  for (;;) {
    const char* start = buf_.get() + pos_;
    std::size_t avail = end_ - pos_;
    std::size_t i = static_cast<std::size_t>(find_line_end(start + scanned, start + avail) - start);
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
    if (avail == kMaxLine) {
      // A line longer than the limit is cut; its rest is dropped on the next call.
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
      line = std::string_view(buf_.get() + pos_, end_ - pos_);
      pos_ = end_;
      ++line_no_;
      return true;
    }
  }
}

void TextReader::skip_rest_of_line() {
  discard_ = false;
  for (;;) {
    const char* start = buf_.get() + pos_;
    const char* e = find_line_end(start, buf_.get() + end_);
    pos_ = static_cast<std::size_t>(e - buf_.get());
    if (pos_ < end_) {
      skip_lf_ = *e == '\r';
      ++pos_;
      return;
    }
    if (!fill()) return;
  }
}

}  // namespace quintrel
