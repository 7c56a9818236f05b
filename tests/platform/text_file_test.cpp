/*
 * Feeds TextReader from sources in memory that hand out their bytes in portions of a chosen size,
 * so that line ends, Ctrl-Z and long lines fall across the edges of reads. The lines are compared
 * with a list built beside the data, or with those that plain next_line calls give. TextWriter is
 * tested the other way round: its sinks save into a string or refuse a write, with and without a
 * WriterPool behind them. A failed read or write must come out as a Stop whose text names the
 * file.
 */
#include "platform/text_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "doubles/memory_file_system.h"
#include "platform/stop.h"

namespace quintrel {
namespace {

constexpr std::size_t kBlock = TextReader::kBlock;  // the most the reader asks for at once
constexpr std::size_t kMaxLine = TextReader::kMaxLine;

// Hands out its bytes at most `chunk` at a time, then fails when `fail` is set.
class ChunkSource : public ByteSource {
 public:
  ChunkSource(std::string data, std::size_t chunk, bool fail = false)
      : data_(std::move(data)), chunk_(chunk), fail_(fail) {}
  long read(char* buf, std::size_t n) override {
    // The smallest of the request, the portion and what is left: "abcde" in portions of 2 gives 2,
    // 2, 1 and then 0, which is the end of the input.
    std::size_t k = std::min({n, chunk_, data_.size() - pos_});
    // The failure takes the place of the final 0, so all the data is handed out before it.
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

// Reads all lines through a reader of its own. Each view is copied into a string, so the result
// does not depend on how long the reader keeps a line's bytes.
std::vector<std::string> read_all(const std::string& data, std::size_t chunk) {
  TextReader in(std::make_unique<ChunkSource>(data, chunk), "f");
  std::vector<std::string> lines;
  std::string_view line;
  while (in.next_line(line)) {
    lines.emplace_back(line);
    // Numbers start at 1 and belong to the line just given, not to the one that comes next.
    EXPECT_EQ(in.line_number(), static_cast<long>(lines.size()));
  }
  EXPECT_FALSE(in.next_line(line)) << "a second look past the end";
  return lines;
}

TEST(TextReaderTest, LineEnds) {
  using Lines = std::vector<std::string>;
  // The Ctrl-Z before "c" stands in a literal of its own, because "\x1ac" would be taken as one
  // longer hex escape. In "a\r\r\n" the first CR ends "a" and the CRLF after it ends an empty
  // line.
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
    // Small portions part a CR from its LF: "a\r\nb" read 2 at a time comes as "a\r" and "\nb",
    // and must still give two lines, with no empty one between them.
    for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{3}, kBlock}) {
      EXPECT_EQ(read_all(c.data, chunk), c.lines) << c.what << ", read " << chunk << " at a time";
    }
  }
}

// Lines "nnnnn" + blanks to `width`, ended by `end`; line k holds its number.
std::string numbered(int n, int width, const std::string& end) {
  std::string s;
  for (int k = 1; k <= n; ++k) {
    std::string l = std::to_string(k);
    // Pads with blanks, but would cut a number that has more digits than the width.
    l.resize(static_cast<std::size_t>(width), ' ');
    s += l + end;
  }
  return s;
}

TEST(TextReaderTest, InputsLargerThanTheBuffer) {
  for (const char* end : {"\r\n", "\n", "\r"}) {
    std::string data = numbered(20000, 81, end);  // about 1.6 MB
    ASSERT_GT(data.size(), 4 * kMaxLine);
    // A line with its end takes 83 or 82 bytes, and 4093 shares no factor with either, so the
    // edges of such portions wander through the lines instead of falling at one place.
    for (std::size_t chunk : {kBlock, std::size_t{4093}}) {
      std::vector<std::string> lines = read_all(data, chunk);
      ASSERT_EQ(lines.size(), 20000u) << "line end " << (end[0] == '\r' ? "CR" : "LF");
      // The count above covers every line; the text is compared for each 997th only. Index k holds
      // line k + 1.
      for (int k = 0; k < 20000; k += 997) {
        std::string want = std::to_string(k + 1);
        want.resize(81, ' ');
        EXPECT_EQ(lines[static_cast<std::size_t>(k)], want) << "line " << k + 1;
      }
    }
  }
}

TEST(TextReaderTest, LineEndsAndCtrlZAtTheBufferEdge) {
  // Lines of 80 bytes fill the first buffer but for less than a line.
  constexpr std::size_t kFirst = TextReader::kFirstBlock;
  // One line fewer than would fit, so 80 to 159 bytes of the first block stay free. The line
  // `last` then has at least 77 characters, and the subtraction that sizes it cannot go below
  // zero.
  const int n = static_cast<int>(kFirst / 80) - 1;
  std::string head = numbered(n, 78, "\r\n");
  // The line end starts at offset `at` of the data. At kFirst - 3 a CRLF lies wholly before the
  // edge, at kFirst - 1 its CR is the last byte before the edge and its LF the first one after,
  // and from kFirst on it lies wholly behind.
  for (std::size_t at = kFirst - 3; at <= kFirst + 1; ++at) {
    std::string last(at - head.size(), 'x');
    std::vector<std::string> want(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
      want[static_cast<std::size_t>(k)] = std::to_string(k + 1);
      want[static_cast<std::size_t>(k)].resize(78, ' ');
    }
    want.push_back(last);
    want.push_back("tail");
    EXPECT_EQ(read_all(head + last + "\r\ntail\r\n", kBlock), want) << "CRLF at " << at;
    EXPECT_EQ(read_all(head + last + "\rtail\r", kBlock), want) << "CR at " << at;
    // Ctrl-Z ends the input as well as the line, so "tail" is not expected any more while `last`
    // still is.
    want.pop_back();
    EXPECT_EQ(read_all(head + last + "\x1a\r\ntail\r\n", kBlock), want) << "Ctrl-Z at " << at;
  }
}

TEST(TextReaderTest, LongLinesAreKeptWholeUpToTheLimit) {
  // Lengths just around one block show whether a line is joined rightly from several reads; the
  // longest is one below the limit, so nothing may be cut.
  for (std::size_t length : {kBlock - 1, kBlock, kBlock + 1, 5 * kBlock, kMaxLine - 1}) {
    std::string longline(length, 'a');
    // Among equal letters a piece taken from the wrong place would not show; the "z" marks the
    // true end.
    longline.back() = 'z';
    for (const char* end : {"\n", "\r\n", "\r"}) {
      // The short line in front makes the long one start at offset 3 rather than at the start of
      // the data.
      std::vector<std::string> lines = read_all("x\r\n" + longline + end + "next" + end, kBlock);
      ASSERT_EQ(lines.size(), 3u) << length;
      EXPECT_EQ(lines[1], longline) << length;
      EXPECT_EQ(lines[2], "next") << length;
    }
  }
}

TEST(TextReaderTest, VeryLongLinesAreCutAtTheLimit) {
  // The 5000 characters over the limit must be dropped up to the line end. If they came out as a
  // line of their own, there would be four lines instead of three.
  std::string longline(kMaxLine + 5000, 'a');
  for (const char* end : {"\n", "\r\n", "\r"}) {
    std::vector<std::string> lines = read_all("x\r\n" + longline + end + "next" + end, kBlock);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "x");
    EXPECT_EQ(lines[1], std::string(kMaxLine, 'a'));
    EXPECT_EQ(lines[2], "next");
  }
}

// Short lines are found many at a time; every length, line end and place of a line end
// in the 16-byte steps and the reads must come out the same.
TEST(TextReaderTest, ShortLinesOfEveryLengthAndEnd) {
  // A fixed seed gives the same lines on every run, so a failure can be repeated.
  std::mt19937 random(3);
  const char* const ends[] = {"\n", "\r\n", "\r"};
  std::string data;
  std::vector<std::string> want;
  bool after_cr = false;
  for (int i = 0; i < 5000; ++i) {
    std::string line;
    // Lengths run from 0 to 40, which puts line ends before, at and after the 16-byte and 32-byte
    // marks.
    for (std::size_t n = random() % 41; n > 0; --n) line += static_cast<char>('a' + random() % 26);
    std::string end = ends[random() % 3];
    // An empty line ended by LF after a lone CR would make a CRLF.
    if (after_cr && line.empty() && end == "\n") end = "\r";
    want.push_back(line);
    data += line + end;
    // True for a lone CR only; a CRLF also begins with CR but is already complete, so an LF after
    // it ends another line.
    after_cr = end == "\r";
  }
  // The text ends without a line end, and these last characters must still be given as a line.
  data += "last";
  want.push_back("last");
  for (std::size_t chunk : {std::size_t{1}, std::size_t{5}, std::size_t{16}, std::size_t{17},
                            std::size_t{4093}, kBlock}) {
    EXPECT_EQ(read_all(data, chunk), want) << "read " << chunk << " at a time";
  }
}

// Lines of a fixed width are taken many at a time or checked in place; mixed with lines
// of other lengths and ends, the lines and their numbers must come out as next_line
// gives them one by one.
TEST(TextReaderTest, SizedReadsGiveTheLinesOfNextLine) {
  // Used for the data and for the batch sizes alike, so both repeat from run to run.
  std::mt19937 random(5);
  for (std::size_t width : {std::size_t{0}, std::size_t{9}, std::size_t{10}, std::size_t{14},
                            std::size_t{15}, std::size_t{16}, std::size_t{80}}) {
    const char* const ends[] = {"\n", "\r\n"};
    std::string data;
    // Even widths start with LF and odd ones with CRLF. The distances from line to line are thus
    // 1, 11, 11, 15, 17, 17 and 81 bytes for the widths in their order, on both sides of 16.
    const char* end = ends[width % 2];
    for (int i = 0; i < 3000; ++i) {
      std::string line(width, static_cast<char>('a' + i % 26));
      // Values 0 to 4 each pick one oddity, so each comes up about once in 40 lines and leaves
      // runs of regular lines between.
      int odd = static_cast<int>(random() % 40);
      if (odd == 0) line += "x";                          // one longer
      if (odd == 1 && width > 0) line.pop_back();         // one shorter
      if (odd == 2) end = ends[random() % 2];             // the other line end from here
      if (odd == 3 && width > 2) line[width / 2] = '\r';  // a lone CR inside
      data += line + (odd == 4 ? "\r" : end);             // a lone CR at its end
    }
    // The "z" line has the right width but is ended by Ctrl-Z, and a full line follows it. A sized
    // read that looked only at widths and line ends would go wrong here: the "z" line is the last
    // to be given.
    data += std::string(width, 'z') + "\x1a" + std::string(width, 'y') + "\n";
    for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{4093}, kBlock}) {
      // The expected lines are read, not listed, since the oddities change their number: at width
      // 10 a CR at index 5 makes lines of 5 and 4 characters, and at width 0 a lone CR followed by
      // LF becomes a single CRLF.
      std::vector<std::string> want = read_all(data, chunk), got;
      TextReader in(std::make_unique<ChunkSource>(data, chunk), "f");
      for (int call = 0;; ++call) {
        const char* first = nullptr;
        std::size_t stride = 0;
        // Asks for 0 to 299 lines. A result of 0 does not mean the end: the next line may have
        // another length, or none were asked for. Only the single-line call below decides that the
        // input is over.
        std::size_t n = in.next_lines_sized(width, random() % 300, first, stride);
        // Line k of a batch starts k strides after the first; the stride covers the line end too,
        // so width 80 with CRLF gives 82. The copies are made before the reader is called again.
        for (std::size_t k = 0; k < n; ++k) got.emplace_back(first + k * stride, width);
        if (n > 0) {
          EXPECT_GE(stride, width + 1);
          EXPECT_EQ(in.line_number(), static_cast<long>(got.size()));
          continue;
        }
        std::string_view line;
        // Alternates by the parity of the round between the two single-line calls. next_line_sized
        // must also give lines of other lengths, since a false from it ends the loop and would
        // leave `got` short.
        if (!(call % 2 ? in.next_line_sized(width, line) : in.next_line(line))) break;
        got.emplace_back(line);
        ASSERT_EQ(in.line_number(), static_cast<long>(got.size()));
      }
      EXPECT_EQ(got, want) << "width " << width << ", read " << chunk << " at a time";
    }
  }
}

TEST(TextReaderTest, FindsTheFirstLineEnd) {
  // Without a line end the result is the end of the text, so `at` is then its length. Offsets 15,
  // 16 and 31 are the last byte of a 16-byte step, the first of the next, and that one's last.
  struct Case {
    std::string text;
    std::size_t at;
  } cases[] = {
      {"", 0},
      {"abc", 3},
      {"\n", 0},
      {"ab\rcd\n", 2},
      {std::string(15, 'a') + "\n", 15},
      {std::string(16, 'a') + "\r", 16},
      {std::string(31, 'a') + "\n\n", 31},
      {std::string(40, 'a'), 40},
  };
  for (const Case& c : cases) {
    const char* p = c.text.data();
    EXPECT_EQ(find_line_end(p, p + c.text.size()) - p, static_cast<std::ptrdiff_t>(c.at))
        << '"' << c.text << '"';
  }
}

TEST(TextReaderTest, AReadFailureStopsNamingTheFileAndLine) {
  // One portion holds all the data and the read after it fails. "b" has no line end, so the reader
  // has to read on, and the failure must not turn "b" into a last line.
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
  // Keeps a reference to `got`, which has to outlive the sink.
  explicit FullSink(std::size_t room, std::string& got) : room_(room), got_(got) {}
  bool write(const char* data, std::size_t n) override {
    // A write is taken whole or not at all: one that does not fit leaves both the room and the
    // text as they were.
    if (n > room_) return false;
    room_ -= n;
    got_.append(data, n);
    return true;
  }
  // Closing succeeds even after a refused write, so the writer has to notice the failure from
  // write itself.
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
  // The first empty line() only ends the "bc" begun by the two puts; the second makes the empty
  // line.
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
  // The numbers make each line different, so a lost, doubled or swapped one shows. Together the
  // lines are 1,028,890 bytes with their LFs.
  for (int k = 0; k < 40000; ++k) {
    std::string l = std::to_string(k) + std::string(20, '.');
    out.line(l);
    want += l + "\n";
  }
  out.close();
  EXPECT_EQ(fs.files()["o"], want);
}

TEST(TextWriterTest, AWriteFailureStopsNamingTheFile) {
  // With no room the very first write fails; with the larger room some text is saved before a
  // write is refused.
  for (std::size_t room : {std::size_t{0}, std::size_t{2 * TextWriter::kFlushAt + 10}}) {
    std::string got;
    TextWriter out(std::make_unique<FullSink>(room, got), "quake.acc");
    try {
      // The writer gathers text before it writes, so the stop may come many lines after the one
      // that did not fit, or only from close.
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

// Saves into a string like a file of its own, so it may be written on another thread;
// from its `fail_from`-th write on (0: never) it fails as a full disk does.
class SeparateSink : public ByteSink {
 public:
  SeparateSink(std::string& got, int fail_from = 0) : got_(got), fail_from_(fail_from) {}
  bool write(const char* data, std::size_t n) override {
    // With 0 the count is never touched. With 2 the first write is saved and every later one
    // refused, so `got` ends with the last write before the failure.
    if (fail_from_ > 0 && ++writes_ >= fail_from_) return false;
    got_.append(data, n);
    return true;
  }
  bool close() override { return true; }
  int error() const override { return ENOSPC; }
  // Neither the string nor the count is locked: writes must come one at a time, and a test may
  // look at the string only once the writer has closed or is gone.
  bool writes_on_any_thread() const override { return true; }

 private:
  std::string& got_;
  int fail_from_;
  int writes_ = 0;
};

// Lines of `width` characters numbered from `first`, as many as make `blocks` blocks.
std::vector<std::string> numbered_lines(int first, double blocks, std::size_t width) {
  std::vector<std::string> lines;
  // The extra 1 is the LF of each line. The count is rounded down, so the lines may fall short of
  // the wanted size by less than one line.
  std::size_t n = static_cast<std::size_t>(blocks * TextWriter::kFlushAt / (width + 1));
  for (std::size_t k = 0; k < n; ++k) {
    std::string l = std::to_string(first + static_cast<int>(k));
    l.resize(width, '.');
    lines.push_back(l);
  }
  return lines;
}

TEST(TextWriterTest, WritesBehindInOrderSharingThePool) {
  // Declared before the writers, so that it outlives each of them.
  WriterPool pool;
  // Several files one after another, and two at once, share the pool's blocks and threads.
  std::string a, b, c;
  std::string want_a, want_b, want_c;
  {
    TextWriter out(std::make_unique<SeparateSink>(a), "a", &pool);
    // Seven and a half blocks leave a part-filled one at the end, which is saved only if close
    // writes out the rest.
    for (const std::string& l : numbered_lines(1, 7.5, 20)) {
      out.line(l);
      want_a += l + "\n";
    }
    out.close();
  }
  {
    TextWriter one(std::make_unique<SeparateSink>(b), "b", &pool);
    TextWriter two(std::make_unique<SeparateSink>(c), "c", &pool);
    std::vector<std::string> lb = numbered_lines(100, 3.2, 11), lc = numbered_lines(7, 2.9, 81);
    // One line to each in turn, so blocks of both files are under way together. `two` has fewer
    // lines and then stays open, idle, while `one` goes on.
    for (std::size_t k = 0; k < std::max(lb.size(), lc.size()); ++k) {
      if (k < lb.size()) {
        one.line(lb[k]);
        want_b += lb[k] + "\n";
      }
      if (k < lc.size()) {
        // Text added here goes to the file as it stands, so the caller adds the LF itself and
        // reports with done_direct when the line is complete.
        std::string& buf = two.direct();
        buf += lc[k];
        buf += '\n';
        two.done_direct();
        want_c += lc[k] + "\n";
      }
    }
    one.close();
    // `two` is dropped without close(), as when a run ends early: it still saves all.
  }
  EXPECT_EQ(a, want_a);
  EXPECT_EQ(b, want_b);
  // Compared only after the braces above, because `two` saves its last lines while it is
  // destroyed.
  EXPECT_EQ(c, want_c);
}

TEST(TextWriterTest, AFailureBehindStopsAtTheNextLook) {
  WriterPool pool;
  // All rounds use the same pool, so a failed file must not spoil it for the next one.
  for (int fail_from : {1, 2, 3}) {
    std::string got;
    TextWriter out(std::make_unique<SeparateSink>(got, fail_from), "quake.acc", &pool);
    // Well over the three blocks that the latest failure needs, so lines are left to write when it
    // strikes.
    std::vector<std::string> lines = numbered_lines(1, 6.5, 10);
    // Counts the lines taken without a stop; the line whose call throws is not among them.
    std::size_t written = 0;
    try {
      for (const std::string& l : lines) {
        out.line(l);
        ++written;
      }
      out.close();
      ADD_FAILURE() << "no stop, failing from write " << fail_from;
    } catch (const Stop& s) {
      EXPECT_EQ(std::string(s.what()),
                "Error writing file \"quake.acc\": " + std::string(std::strerror(ENOSPC)));
      EXPECT_EQ(s.status(), kFailureStatus);
    }
    // The stop comes with the block after the failed one; nothing is written after it.
    EXPECT_LE(written, static_cast<std::size_t>(fail_from + 1) * TextWriter::kFlushAt / 11 + 1);
    std::string want;
    for (const std::string& l : lines) want += l + "\n";
    // Whatever was saved must be the unbroken beginning of the text, with no block missing or out
    // of order.
    EXPECT_EQ(got, want.substr(0, got.size())) << "failing from write " << fail_from;
    // At most fail_from - 1 writes were saved, and the bound allows each block to run over
    // kFlushAt by one line of 11 bytes. For a failure at write 3, two blocks have to stay below
    // three such sizes.
    EXPECT_LT(got.size(), static_cast<std::size_t>(fail_from) * (TextWriter::kFlushAt + 11));
  }
}

}  // namespace
}  // namespace quintrel
