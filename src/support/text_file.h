// Buffered text lines over the file system's byte streams. Reading accepts LF,
// CRLF and lone CR line ends and treats a Ctrl-Z byte as the end of the file
// (old DOS files are padded with it); writing ends every line with LF.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/file_system.h"

namespace quintrel {

/// Reads lines without copying them; a line stays valid until the next call.
class TextReader {
 public:
  TextReader(std::unique_ptr<ByteSource> source, std::string name);
  /// The next line without its line end; false at the end of the file.
  /// A read failure of the platform ends the run with a message naming the file.
  bool next_line(std::string_view& line);
  /// Number of the line last returned (1 for the first).
  long line_number() const { return line_no_; }
  const std::string& name() const { return name_; }

 private:
  bool fill();
  void skip_rest_of_line();
  std::unique_ptr<ByteSource> source_;
  std::string name_;
  std::vector<char> buf_;
  std::size_t pos_ = 0, end_ = 0;
  bool eof_ = false;      // the source is exhausted (or a Ctrl-Z was met)
  bool skip_lf_ = false;  // the last line ended in CR: an LF next is part of it
  bool discard_ = false;  // the last line was cut: drop the rest of it
  long line_no_ = 0;
};

/// Collects output in a large buffer and hands it to the sink in blocks.
class TextWriter {
 public:
  TextWriter(std::unique_ptr<ByteSink> sink, std::string name);
  ~TextWriter();
  /// Appends text to the current line.
  void put(std::string_view text) {
    buf_.append(text);
    if (buf_.size() >= kFlushAt) flush();
  }
  /// Appends text and ends the line.
  void line(std::string_view text) {
    buf_.append(text);
    buf_ += '\n';
    if (buf_.size() >= kFlushAt) flush();
  }
  /// The buffer itself, for writers that format in place; call done_direct() after.
  std::string& direct() { return buf_; }
  void done_direct() {
    if (buf_.size() >= kFlushAt) flush();
  }
  /// Saves everything and closes; a failure ends the run with a message naming the file.
  void close();
  const std::string& name() const { return name_; }

 private:
  static constexpr std::size_t kFlushAt = 1 << 18;
  void flush();
  [[noreturn]] void fail(int err);
  std::unique_ptr<ByteSink> sink_;
  std::string name_;
  std::string buf_;
  bool closed_ = false;
};

}  // namespace quintrel
