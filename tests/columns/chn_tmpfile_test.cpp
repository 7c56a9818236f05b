/*
 * Checks the copying of one block of fixed-width values from an input unit into a temporary file
 * with one value per line. Each test puts an input in memory, opens it as a unit, and lets the
 * writer take as many lines as the point count and the values per line call for. The unit stays
 * open and stands at the line after the block, so blocks can be copied one after another. A file
 * that ends too early, or an output that cannot be opened, stops the run with a message.
 */
#include "columns/chn_tmpfile.h"

#include <gtest/gtest.h>

#include "platform/stop.h"
#include "testing/volume_files.h"

namespace quintrel {
namespace {

using testing::crlf;
using testing::lf;
using testing::MemoryRun;

// The first character alone picks the prefix, so "A1" and "A " both give A_chn, and case matters:
// "a" is unknown. The channel number is filled with zeros to three digits.
TEST(ChnTmpfileTest, NamesByKind) {
  struct Case {
    const char* avd;
    int chn;
    const char* name;
  } cases[] = {
      {"A1", 1, "A_chn.001"},  {"A", 12, "A_chn.012"}, {"V", 12, "V_chn.012"},
      {"D", 999, "D_chn.999"}, {"A ", 0, "A_chn.000"}, {"X", 12, "unkwn.012"},
      {"a", 12, "unkwn.012"},
  };
  for (const Case& c : cases) EXPECT_EQ(chn_tmpfile_name(c.avd, c.chn), c.name) << c.avd;
}

// Copies one block from `input` and returns the temporary file and the line read after it.
struct CopyResult {
  // next_line stays empty when there is nothing left to read after the block.
  std::string file, next_line;
};
CopyResult copy_block(const std::string& input, const char* avd, int npts, int nperline,
                      const char* rdfmt, const char* wrfmt) {
  MemoryRun m;
  m.fs.files()["in.v2"] = input;
  int lu = m.open_input("in.v2");
  ChnTmpfileWriter w(m.run);
  w.write_chn_tmpfile(avd, lu, npts, nperline, 7, rdfmt, wrfmt, 0);
  std::string_view next;
  CopyResult r;
  // Read from the same unit, so it shows where the writer stopped. The view does not own its
  // characters and is copied at once.
  if (m.run.units.reader(lu).next_line(next)) r.next_line = std::string(next);
  m.finish();
  r.file = m.file(chn_tmpfile_name(avd, 7));
  return r;
}

TEST(ChnTmpfileTest, CopiesOneValuePerLine) {
  // Each value is 10 characters wide, and some fill their field with no blank in front, such as
  // -10.468224. The line can therefore be split by column only, not at blanks.
  const std::vector<std::string> f = {"  -123.456", "     1.000", "-10.468224", "  12.34567",
                                      "0.00000001", "    -0.500", "     9.999", "  1000.000"};
  std::string line8;
  for (const std::string& v : f) line8 += v;
  // The expected values start again after the eighth because the block's full lines are the same
  // line8: value 9 is f[0] again.
  auto values = [&](int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(f[static_cast<std::size_t>(i % 8)]);
    return out;
  };
  // The lines read are npts / nperline rounded up. 20 values at 8 to a line take three lines, the
  // last with 4 fields; 16 take two, where the remainder 0 must not be read as an empty third
  // line.
  struct Case {
    const char* name;
    std::vector<std::string> lines;  // block lines, then the line after the block
    int npts, nperline;
    const char *rdfmt, *wrfmt;
    std::vector<std::string> want;
  } cases[] = {
      {"20 values, 8 to a line: 8, 8 and 4",
       {line8, line8, line8.substr(0, 40), "/&"},
       20,
       8,
       "( 8a10)",
       "(a10)",
       values(20)},
      {"16 values: the remainder 0 is a full last line",
       {line8, line8, "/&"},
       16,
       8,
       "( 8a10)",
       "(a10)",
       values(16)},
      {"1 value: only the first field of the line",
       {line8, "/&"},
       1,
       8,
       "( 8a10)",
       "(a10)",
       values(1)},
      {"20-character fields keep every character",
       {"-1234567.8901234567 12345678901234567890", "/&"},
       2,
       4,
       "( 4a20)",
       "(a20)",
       {"-1234567.8901234567 ", "12345678901234567890"}},
      {"a short line reads as blank-filled",
       {"  -1.234", "/&"},
       3,
       3,
       "( 3a 8)",
       "(a 8)",
       {"  -1.234", "        ", "        "}},
      {"an empty line gives blank fields",
       {"", "/&"},
       2,
       8,
       "( 8a10)",
       "(a10)",
       {"          ", "          "}},
      {"the rest of a line after its fields is not copied",
       {"  1.0  2.0  3.0", "/&"},
       2,
       2,
       "( 2a 5)",
       "(a 5)",
       {"  1.0", "  2.0"}},
  };
  for (const Case& c : cases) {
    CopyResult r = copy_block(crlf(c.lines), "A", c.npts, c.nperline, c.rdfmt, c.wrfmt);
    EXPECT_EQ(r.file, lf(c.want)) << c.name;
    // Reading one line too few would leave a block line here, and one too many would swallow the
    // "/&".
    EXPECT_EQ(r.next_line, "/&") << c.name;
  }
}

TEST(ChnTmpfileTest, EndOfFileInsideTheBlockIsFatal) {
  MemoryRun m;
  // 24 values at 8 to a line need three lines, and the input has two.
  m.fs.files()["in.v2"] = crlf({std::string(80, '1'), std::string(80, '2')});
  int lu = m.open_input("in.v2");
  ChnTmpfileWriter w(m.run);
  EXPECT_THROW(
      w.write_chn_tmpfile("V", lu, 24, 8, 3, "( 8a10)", "(a10)", 0, "veloc values of channel 2"),
      Stop);
  // The third of the block's three lines is missing: the file ends at its line 2.
  const char* shown =
      "Rd err, line=   3\n"
      "  in.v2 ends at line 2, inside the veloc values of channel 2, after 2 of their 3 lines\n"
      "*Terminating*\n";
  // The console and the log must hold the same text, so a run that stops leaves its reason in both
  // places.
  EXPECT_EQ(m.finish(), shown);
  EXPECT_EQ(m.file("quintrel.log"), shown);
}

TEST(ChnTmpfileTest, UnwritableFileIsFatal) {
  MemoryRun m;
  m.fs.files()["in.v2"] = crlf({"  1.0"});
  // The input is complete and readable, so opening the output is the step that fails.
  m.fs.unwritable().insert("D_chn.004");
  int lu = m.open_input("in.v2");
  ChnTmpfileWriter w(m.run);
  EXPECT_THROW(w.write_chn_tmpfile("D", lu, 1, 1, 4, "( 1a 5)", "(a 5)", 0), Stop);
  std::string out = m.finish();
  EXPECT_NE(out.find("Couldnt open Chn Temp file\n*Terminating*\n"), std::string::npos) << out;
}

TEST(ChnTmpfileTest, ReplacesAnOldFileAndKeepsItsUnit) {
  MemoryRun m;
  m.fs.files()["A_chn.001"] = "old content\n";
  m.fs.files()["in.v1"] = crlf({"  1.0  2.0", "  3.0"});
  int lu = m.open_input("in.v1");
  ChnTmpfileWriter w(m.run);
  w.write_chn_tmpfile("A1", lu, 2, 2, 1, "( 2a 5)", "(a 5)", 1);
  // The second block starts at the input's second line, where the first call left the unit. Its
  // last argument is 0, so the trace lines expected at the end come from the first call alone.
  w.write_chn_tmpfile("A1", lu, 1, 2, 2, "( 2a 5)", "(a 5)", 0);
  EXPECT_EQ(m.file("A_chn.001"), "  1.0\n  2.0\n");
  EXPECT_EQ(m.file("A_chn.002"), "  3.0\n");
  // Log, input and the writer's one unit: the next free number is the fourth.
  EXPECT_EQ(m.run.nextlu(), 17);
  EXPECT_EQ(m.finish(),
            ">>In write_chn_tmpfile: Chn,pts,pts/ln= 1 2 2 read,writFormts= ( 2a 5) (a 5)\n"
            "<<Lv write_chn_tmpfile\n");
}

}  // namespace
}  // namespace quintrel
