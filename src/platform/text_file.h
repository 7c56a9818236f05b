// Buffered text lines over the file system's byte streams. Reading accepts LF,
// CRLF and lone CR line ends and treats a Ctrl-Z byte as the end of the file
// (old DOS files are padded with it); writing ends every line with LF and saves
// a file's blocks behind the program's back where the file system allows it.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/file_system.h"

namespace quintrel {

/// "Error reading file "NAME" at line N: WHAT": the one message of a read that failed
/// or met the end of a file too early.
std::string read_error_line(const std::string& name, long line, std::string_view what);

#if defined(__SSE2__)
/// Bit k is set when p[k] is '\n' or '\r', for the 16 bytes at p.
inline unsigned line_end_mask(const char* p) {
  __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i ends =
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')));
  return static_cast<unsigned>(_mm_movemask_epi8(ends));
}
#endif

/// The first '\n' or '\r' in [p, end), or `end` when there is none; 16 bytes at a
/// time where the processor allows.
inline const char* find_line_end(const char* p, const char* end) {
#if defined(__SSE2__)
  for (; end - p >= 16; p += 16) {
    if (unsigned hits = line_end_mask(p)) return p + std::countr_zero(hits);
  }
#endif
  for (; p < end; ++p) {
    if (*p == '\n' || *p == '\r') return p;
  }
  return end;
}

#if defined(__SSE2__)
/// True when none of the `n` bytes at p is a line end; at least 16 bytes must be readable.
inline bool no_line_end(const char* p, std::size_t n) {
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    if (line_end_mask(p + i)) return false;
  }
  if (i == n) return true;
  if (n > 16) return line_end_mask(p + n - 16) == 0;
  return (line_end_mask(p) & ((1u << n) - 1)) == 0;
}
#endif

/// Reads lines without copying them; a line stays valid until the next call.
class TextReader {
 public:
  /// Bytes asked of the source at a time, and the buffer a reader starts with: small,
  /// because the column assembly keeps a reader open for every channel at once.
  static constexpr std::size_t kBlock = 1 << 14;
  /// The buffer a reader starts with: most files a run reads are small, and a buffer
  /// costs the system a cleared page for every 4 KiB when first used. It doubles,
  /// up to kBlock, while reads fill it.
  static constexpr std::size_t kFirstBlock = 1 << 12;
  /// The buffer grows for longer lines up to this; a longer line is cut here.
  static constexpr std::size_t kMaxLine = 1 << 18;

  TextReader(std::unique_ptr<ByteSource> source, std::string name);
  /// From now on asks the source for up to `block` bytes at a time (at least kBlock), for
  /// a reader that passes over long stretches of a large file.
  void read_in_blocks_of(std::size_t block) { block_ = std::max(block, kBlock); }
  /// The next line without its line end; false at the end of the file.
  /// A read failure of the platform ends the run with a message naming the file.
  bool next_line(std::string_view& line) {
    // The usual case, a line found by the last look through the buffer, stays inline.
    if (next_ < found_) {
      line = lines_[next_++];
      ++line_no_;
      return true;
    }
    return next_line_looking(line);
  }
  /// The same, faster when the line is `n` characters long, as the lines of a file of
  /// fixed-width records are: such a line is checked in place, not searched for.
  bool next_line_sized(std::size_t n, std::string_view& line) {
#if defined(__SSE2__)
    if (next_ == found_ && end_ - pos_ >= std::max<std::size_t>(n + 2, 16) && !skip_lf_ &&
        !discard_) {
      const char* p = buf_.get() + pos_;
      // Readers of many files taken a line each in turn (the column assembly) would
      // otherwise wait on memory at every new cache line.
      __builtin_prefetch(p + 512);
      if (no_line_end(p, n)) {
        std::size_t step = n + 1;
        if (p[n] == '\r' && p[n + 1] == '\n') ++step;
        if (p[n] == '\n' || p[n] == '\r') {
          line = std::string_view(p, n);
          pos_ += step;
          ++line_no_;
          return true;
        }
      }
    }
#endif
    return next_line(line);
  }
  /// Lines that stand next, each `width` characters long and all with the same line end
  /// (LF or CRLF): the first `stride` bytes apart from `first`, as many as the buffer
  /// holds whole, up to `most`. 0 when the next line is not such a line, or not yet read
  /// in: next_line takes it then. The lines stay valid until the next call.
  std::size_t next_lines_sized(std::size_t width, std::size_t most, const char*& first,
                               std::size_t& stride);
  /// Passes over up to `n` lines as next_line would take them, faster when they are
  /// `usual` characters long; returns how many there were.
  std::size_t skip_lines(std::size_t n, std::size_t usual);
  /// The offset in the file of the next line, or -1 when the reader cannot tell (the
  /// last line's end is not yet wholly seen).
  long long offset() const {
    return skip_lf_ || discard_ ? -1 : taken();
  }
  /// The offset in the file up to which the reader has taken its bytes (a CR ending the
  /// last line included, an LF that may follow it not).
  long long taken() const {
    std::size_t at =
        next_ < found_ ? static_cast<std::size_t>(lines_[next_].data() - buf_.get()) : pos_;
    return base_ + static_cast<long long>(at);
  }
  ByteSource& source() {
    return *source_;
  }
  /// The size of the file, as its source tells; -1 where it cannot.
  long long size_hint() const {
    return source_->size_hint();
  }
  /// Number of the line last returned (1 for the first).
  long line_number() const {
    return line_no_;
  }
  /// Numbers the lines as if `n` came before: a reader that starts inside the file
  /// names its lines as a reader from the start would.
  void count_lines_from(long n) {
    line_no_ = n;
  }
  const std::string& name() const {
    return name_;
  }

 private:
  static constexpr std::size_t kLinesFound = 64;  // lines found in one look at most
  bool next_line_looking(std::string_view& line);
  void find_lines();
  bool next_line_refilling(std::string_view& line);
  bool fill();
  void skip_rest_of_line();
  std::unique_ptr<ByteSource> source_;
  std::string name_;
  std::unique_ptr<char[]> buf_;
  std::size_t size_ = kFirstBlock;  // bytes the buffer holds
  std::size_t block_ = kBlock;      // bytes asked of the source at a time
  bool filled_ = false;             // the last read filled the buffer
  std::size_t pos_ = 0, end_ = 0;
  long long base_ = 0;    // the offset in the file of the buffer's first byte
  bool eof_ = false;      // the source is exhausted (or a Ctrl-Z was met)
  bool skip_lf_ = false;  // the last line ended in CR: an LF next is part of it
  bool discard_ = false;  // the last line was cut: drop the rest of it
  long line_no_ = 0;
  // Whole lines found in the buffer ahead of pos_, handed out in turn; the buffer
  // is moved or refilled only when they are all taken.
  std::array<std::string_view, kLinesFound> lines_;
  std::size_t next_ = 0, found_ = 0;
};

class WriteBehind;

/// What the writers of one run share, so that a new file neither allocates fresh
/// buffers (which the system must clear page by page) nor starts a thread: spare
/// output blocks and idle write-behind threads. Used from one thread.
class WriterPool {
 public:
  WriterPool();
  ~WriterPool();
  WriterPool(const WriterPool&) = delete;
  WriterPool& operator=(const WriterPool&) = delete;
  /// An empty block with room for a full one.
  std::string take_block();
  void give_block(std::string&& block);
  /// An idle write-behind thread.
  std::unique_ptr<WriteBehind> take_worker();
  void give_worker(std::unique_ptr<WriteBehind> worker);
  /// False for a run in turn: its files are written on its own thread.
  bool writes_behind() const { return writes_behind_; }
  void set_writes_behind(bool on) { writes_behind_ = on; }

 private:
  bool writes_behind_ = true;
  std::vector<std::string> blocks_;
  std::vector<std::unique_ptr<WriteBehind>> workers_;
};

/// Collects output in a large buffer and hands it to the sink in blocks; a sink that
/// allows it is written on a thread of its own while the next block fills.
class TextWriter {
 public:
  /// Output is handed to the sink in blocks of about this size.
  static constexpr std::size_t kFlushAt = 1 << 17;

  /// Buffers and threads come from `pool` and go back to it, when one is given.
  TextWriter(std::unique_ptr<ByteSink> sink, std::string name, WriterPool* pool = nullptr);
  ~TextWriter();
  /// Appends text to the current line.
  void put(std::string_view text) {
    buf_.append(text);
    if (buf_.size() >= flush_at_) flush();
  }
  /// Appends text and ends the line.
  void line(std::string_view text) {
    buf_.append(text);
    buf_ += '\n';
    if (buf_.size() >= flush_at_) flush();
  }
  /// The buffer itself, for writers that format in place; call done_direct() after.
  std::string& direct() {
    // Ask for the lines about to be written: the block was last read by the thread
    // that saved it, and a store to such a line otherwise waits to take it back.
    std::size_t ahead = std::min(buf_.size() + kWriteAhead, buf_.capacity());
    for (; prefetched_ < ahead; prefetched_ += 64) __builtin_prefetch(buf_.data() + prefetched_, 1);
    return buf_;
  }
  void done_direct() {
    if (buf_.size() >= flush_at_) flush();
  }
  /// Bytes that may be appended in place before the buffer is due to be saved.
  std::size_t room() const { return buf_.size() < flush_at_ ? flush_at_ - buf_.size() : 0; }
  /// Saves everything and closes; a failure ends the run with a message naming the file.
  void close();
  /// Hands everything written so far to the system now, on the caller's thread.
  void save_now();
  bool writes_on_any_thread() const { return sink_ && sink_->writes_on_any_thread(); }
  /// Before anything is written: from now on every block, of about `block` bytes, is
  /// saved by the thread that writes it, and the writer takes nothing more from its
  /// pool: it may then be written and closed on another thread than its owner's, one at
  /// a time.
  void save_on_writer(std::size_t block);
  const std::string& name() const { return name_; }

 private:
  bool writes_behind() const {
    return !on_writer_ && sink_->writes_on_any_thread() && (!pool_ || pool_->writes_behind());
  }
  void flush();
  /// Waits for the block being written behind, if any; false with `err` when it failed.
  bool finish_behind(int& err);
  [[noreturn]] void fail(int err);
  std::unique_ptr<ByteSink> sink_;
  std::string name_;
  WriterPool* pool_;
  std::string buf_;
  std::string spare_;                    // the block being written behind
  std::unique_ptr<WriteBehind> behind_;  // taken at the first full block
  bool closed_ = false;
  bool on_writer_ = false;  // no block saved behind
  std::size_t flush_at_ = kFlushAt;
  static constexpr std::size_t kWriteAhead = 2048;
  std::size_t prefetched_ = 0;  // offset in buf_ up to which lines were asked for
};

}  // namespace quintrel
