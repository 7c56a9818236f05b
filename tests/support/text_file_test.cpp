/*
 * Drives the line reader and the line writer through small in-memory sources and sinks that
 * control how bytes arrive and when an error occurs. Reader tests feed a string through
 * ChunkSource, mostly by way of read_all, and compare the lines that come out for different block
 * sizes, line ends and positions around the buffer's edge. Writer tests compare the stored bytes,
 * or use FullSink to run out of room. On either side an I/O error must surface as a Stop that
 * names the file.
 */
#include "support/text_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "support/memory_file_system.h"
#include "support/stop.h"

namespace quintrel {
namespace {

constexpr std::size_t kBuffer = 1 << 18;  // the reader's buffer

// Hands out its bytes at most `chunk` at a time, then fails when `fail` is set.
class ChunkSource : public ByteSource {
 public:
  ChunkSource(std::string data, std::size_t chunk, bool fail = false)
      : data_(std::move(data)), chunk_(chunk), fail_(fail) {}
  long read(char* buf, std::size_t n) override {
    // pos_ never passes the end of data_, so the subtraction cannot wrap. Once all is handed out k
    // is 0, which means end of data, or the -1 below when a failure was asked for.
    std::size_t k = std::min({n, chunk_, data_.size() - pos_});
    if (k == 0 && fail_) return -1;
    std::memcpy(buf, data_.data() + pos_, k);
    pos_ += k;
    return static_cast<long>(k);
  }
  int error() const override { return EIO; }

 private:
  std::string data_;
  std::size_t chunk_, pos_ = 0;
  bool fail_;
};

std::vector<std::string> read_all(const std::string& data, std::size_t chunk) {
  TextReader in(std::make_unique<ChunkSource>(data, chunk), "f");
  std::vector<std::string> lines;
  std::string_view line;
  // The view is copied into a string before the next call, and the line number must already count
  // the line just returned: 1 after the first.
  while (in.next_line(line)) {
    lines.emplace_back(line);
    EXPECT_EQ(in.line_number(), static_cast<long>(lines.size()));
  }
  EXPECT_FALSE(in.next_line(line)) << "a second look past the end";
  return lines;
}

TEST(TextReaderTest, LineEnds) {
  using Lines = std::vector<std::string>;
  // A CR directly followed by LF is one line end, any other CR or LF is one by itself: "a\r\r\n"
  // gives "a" and an empty line. Ctrl-Z ends the whole input, even in mid-line. One literal is
  // split after \x1a because the "c" after it would otherwise be read as a further hex digit.
  struct Case {
    const char* what;
    std::string data;
    Lines lines;
  } cases[] = {
      {"LF", "a\nb\n", {"a", "b"}},
      {"CRLF", "a\r\nb\r\n", {"a", "b"}},
      {"lone CR", "a\rb\r", {"a", "b"}},
      {"mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"no last line end", "a\r\nb", {"a", "b"}},
      {"empty file", "", {}},
      {"one empty line", "\r\n", {""}},
      {"empty lines", "a\r\n\r\n\nb\r\n", {"a", "", "", "b"}},
      {"CR then CRLF", "a\r\r\n", {"a", ""}},
      {"LF then CR", "a\n\rb", {"a", "", "b"}},
      {"Ctrl-Z padding", "a\r\nb\r\n\x1a\x1a\x1a\x1a", {"a", "b"}},
      {"Ctrl-Z ends a line",
       "a\r\nb\x1a"
       "c\r\nd\r\n",
       {"a", "b"}},
      {"only Ctrl-Z", "\x1a\r\na\r\n", {}},
      {"trailing blank kept", "ab \r\n", {"ab "}},
  };
  for (const Case& c : cases) {
    // At one byte a time the CR and LF of a pair come from separate reads, so the reader has to
    // remember the CR across them.
    for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{3}, kBuffer}) {
      EXPECT_EQ(read_all(c.data, chunk), c.lines) << c.what << ", read " << chunk << " at a time";
    }
  }
}

// Lines "nnnnn" + blanks to `width`, ended by `end`; line k holds its number.
std::string numbered(int n, int width, const std::string& end) {
  std::string s;
  for (int k = 1; k <= n; ++k) {
    std::string l = std::to_string(k);
    l.resize(static_cast<std::size_t>(width), ' ');
    s += l + end;
  }
  return s;
}

TEST(TextReaderTest, InputsLargerThanTheBuffer) {
  for (const char* end : {"\r\n", "\n", "\r"}) {
    std::string data = numbered(20000, 81, end);  // about 1.6 MB
    ASSERT_GT(data.size(), 4 * kBuffer);
    // Lines of 82 or 83 bytes do not divide the buffer evenly, so some straddle its edge; blocks
    // of 4093 bytes move the seams elsewhere.
    for (std::size_t chunk : {kBuffer, std::size_t{4093}}) {
      std::vector<std::string> lines = read_all(data, chunk);
      ASSERT_EQ(lines.size(), 20000u) << "line end " << (end[0] == '\r' ? "CR" : "LF");
      for (int k = 0; k < 20000; k += 997) {
        std::string want = std::to_string(k + 1);
        want.resize(81, ' ');
        EXPECT_EQ(lines[static_cast<std::size_t>(k)], want) << "line " << k + 1;
      }
    }
  }
}

TEST(TextReaderTest, LineEndsAndCtrlZAtTheBufferEdge) {
  // 3276 lines of 80 bytes fill 262080 bytes of the first block.
  std::string head = numbered(3276, 78, "\r\n");
  // `at` is the offset of the line end under test. The head is 262080 bytes and the buffer 262144,
  // so `last` runs from 61 to 65 characters. At kBuffer - 1 the CR is the last byte of the first
  // block and its LF the first of the next.
  for (std::size_t at = kBuffer - 3; at <= kBuffer + 1; ++at) {
    std::string last(at - head.size(), 'x');
    std::vector<std::string> want(3276);
    for (int k = 0; k < 3276; ++k) {
      want[static_cast<std::size_t>(k)] = std::to_string(k + 1);
      want[static_cast<std::size_t>(k)].resize(78, ' ');
    }
    want.push_back(last);
    want.push_back("tail");
    EXPECT_EQ(read_all(head + last + "\r\ntail\r\n", kBuffer), want) << "CRLF at " << at;
    EXPECT_EQ(read_all(head + last + "\rtail\r", kBuffer), want) << "CR at " << at;
    // Ctrl-Z hides everything behind it, so "tail" is no longer expected.
    want.pop_back();
    EXPECT_EQ(read_all(head + last + "\x1a\r\ntail\r\n", kBuffer), want) << "Ctrl-Z at " << at;
  }
}

TEST(TextReaderTest, VeryLongLinesAreCutAtTheBuffer) {
  std::string longline(kBuffer + 5000, 'a');
  for (const char* end : {"\n", "\r\n", "\r"}) {
    // The 5000 characters beyond the buffer's size are dropped, not returned as a line of their
    // own, and reading resumes correctly at "next".
    std::vector<std::string> lines = read_all("x\r\n" + longline + end + "next" + end, kBuffer);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "x");
    EXPECT_EQ(lines[1], std::string(kBuffer, 'a'));
    EXPECT_EQ(lines[2], "next");
  }
}

TEST(TextReaderTest, AReadFailureStopsNamingTheFileAndLine) {
  TextReader in(std::make_unique<ChunkSource>("a\r\nb", 1000, true), "data/quake.v2");
  std::string_view line;
  ASSERT_TRUE(in.next_line(line));
  try {
    in.next_line(line);
    ADD_FAILURE() << "no stop";
  } catch (const Stop& s) {
    EXPECT_EQ(std::string(s.what()),
              "Error reading file \"data/quake.v2\" at line 2: " + std::string(std::strerror(EIO)));
    EXPECT_EQ(s.status(), kFailureStatus);
    EXPECT_EQ(s.kind(), StopKind::kLogged);
  }
}

// Accepts `room` bytes, then fails with ENOSPC.
class FullSink : public ByteSink {
 public:
  explicit FullSink(std::size_t room, std::string& got) : room_(room), got_(got) {}
  bool write(const char* data, std::size_t n) override {
    // A block that does not fit is refused whole, so `got_` never receives part of one. `got_`
    // belongs to the caller and must outlive the sink.
    if (n > room_) return false;
    room_ -= n;
    got_.append(data, n);
    return true;
  }
  bool close() override { return true; }
  int error() const override { return ENOSPC; }

 private:
  std::size_t room_;
  std::string& got_;
};

TEST(TextWriterTest, WritesLinesWithLf) {
  MemoryFileSystem fs;
  int err = 0;
  TextWriter out(fs.open_write("o", false, err), "o");
  out.line("a");
  out.put("b");
  out.put("c");
  // An empty line() after put() only ends the pending "bc"; the next one makes an empty line.
  out.line("");
  out.line("");
  out.close();
  EXPECT_EQ(fs.files()["o"], "a\nbc\n\n");
}

TEST(TextWriterTest, LargeOutputIsWrittenWhole) {
  MemoryFileSystem fs;
  int err = 0;
  TextWriter out(fs.open_write("o", false, err), "o");
  std::string want;
  // About 1 MB in all. The number in each line would show a block lost, repeated or out of order.
  for (int k = 0; k < 40000; ++k) {
    std::string l = std::to_string(k) + std::string(20, '.');
    out.line(l);
    want += l + "\n";
  }
  out.close();
  EXPECT_EQ(fs.files()["o"], want);
}

TEST(TextWriterTest, AWriteFailureStopsNamingTheFile) {
  for (std::size_t room : {std::size_t{0}, std::size_t{kBuffer + 10}}) {
    std::string got;
    TextWriter out(std::make_unique<FullSink>(room, got), "quake.acc");
    try {
      // These lines come to 1,100,000 bytes, more than either room, so the failure must show in
      // line() or at the latest in close(), whether the sink takes nothing or fills up later.
      for (int k = 0; k < 100000; ++k) out.line("0123456789");
      out.close();
      ADD_FAILURE() << "no stop";
    } catch (const Stop& s) {
      EXPECT_EQ(std::string(s.what()),
                "Error writing file \"quake.acc\": " + std::string(std::strerror(ENOSPC)));
      EXPECT_EQ(s.status(), kFailureStatus);
    }
  }
}

}  // namespace
}  // namespace quintrel
