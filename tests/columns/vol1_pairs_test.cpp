/*
 * Feeds blocks of time and acceleration pairs to PairFileWriter and checks the pair file, the log,
 * the console text and the point where reading stops. An input is put into the in-memory file
 * system and opened as a unit, write_vol1_pairs() copies the pairs, and report() then gives the
 * summary. copy_pairs() covers the runs that succeed, while run_pairs() also catches a Stop, so
 * that the long-block test can look at what a failed run leaves. Files are read back after
 * finish() or drop_all().
 */
#include "columns/vol1_pairs.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/stop.h"
#include "testing/volume_files.h"

namespace quintrel {
namespace {

using testing::crlf;
using testing::lf;
using testing::MemoryRun;

// Runs one call on `lines` (the pair lines, then a "/&" line); returns the line read after it.
std::string copy_pairs(MemoryRun& m, const std::string& infile,
                       const std::vector<std::string>& lines, int npts, int chn, int ktest = 0) {
  m.fs.files()[infile] = crlf(lines);
  int lu = m.open_input(infile);
  PairFileWriter w(m.run);
  w.write_vol1_pairs(lu, infile, npts, chn, ktest);
  w.report();
  w.report();  // once only
  // Reading on from the same unit shows that the writer took the lines of its block and no more:
  // the "/&" line must still be there.
  std::string_view next;
  return m.run.units.reader(lu).next_line(next) ? std::string(next) : "<end>";
}

TEST(Vol1PairsTest, PairFileOfAnInputInAFolderGoesToTheCurrentOne) {
  MemoryRun m;
  // The folder of the input is dropped from the name: "old/film.v1" with channel 3 gives
  // "film.003", and nothing appears under "old/".
  copy_pairs(m, "old/film.v1", {"  0.000 -0.120", "/&"}, 1, 3, 0);
  EXPECT_EQ(m.file("film.003"), lf({"       Time  v1Achn003", "      0.000     -0.120"}));
  EXPECT_EQ(m.fs.files().count("old/film.003"), 0u);
  EXPECT_EQ(m.finish(), "File film.003 written with digitized t(i),a(i) pairs for Chn  3\n");
}

// A field is seven characters, so a line holds five pairs. Digits without a point carry three
// implied decimals: "  12345" becomes 12.345 and "    120" becomes 0.120, while "1.5e2" is taken
// as written and gives 150.000. With npts 7 the second line is used up to its second pair, so the
// "bad!!" fields after it must do no harm.
TEST(Vol1PairsTest, ConvertsPairs) {
  MemoryRun m;
  // Column ruler:   1234567890123456789012345678901234567890123456789012345678901234567890
  std::string next =
      copy_pairs(m, "quake.v1",
                 {"  0.000 -0.120  0.010  12345  0.020    120  0.031  1.5e2  0.040 -2.000",
                  "  0.050  0.001  0.060  99999  bad!!  bad!!  bad!!  bad!!", "/&"},
                 7, 1, 1);
  EXPECT_EQ(next, "/&");
  EXPECT_EQ(m.file("quake.001"),
            lf({"       Time  v1Achn001", "      0.000     -0.120", "      0.010     12.345",
                "      0.020      0.120", "      0.031    150.000", "      0.040     -2.000",
                "      0.050      0.001", "      0.060     99.999"}));
  EXPECT_EQ(m.finish(),
            " >>In write_vol1_pairs: Chn= 1\n"
            " <<Lv write_vol1_pairs\n"
            "File quake.001 written with digitized t(i),a(i) pairs for Chn  1\n");
  // The log gets the summary but not the two trace lines, which go to the console alone.
  EXPECT_EQ(m.file("quintrel.log"),
            "File quake.001 written with digitized t(i),a(i) pairs for Chn  1\n");
}

TEST(Vol1PairsTest, MovesChunksOfAHundredPairs) {
  struct Case {
    // Five pairs go to a line, so the count of lines is npts / 5 rounded up: 101 pairs need 21
    // lines. The sizes lie on and around the limits of a line and of a chunk.
    int npts, lines;
  } cases[] = {{250, 50}, {100, 20}, {101, 21}, {1, 1}, {5, 1}, {6, 2}};
  for (const Case& c : cases) {
    MemoryRun m;
    testing::ChannelSpec ch = testing::v1_film_channel(14, c.npts);
    ASSERT_EQ(static_cast<int>(ch.pair_lines.size()), c.lines) << c.npts;
    std::vector<std::string> lines = ch.pair_lines;
    lines.push_back("/&");
    EXPECT_EQ(copy_pairs(m, "f.v1", lines, c.npts, 14), "/&") << c.npts;
    m.finish();
    std::string file = m.file("f.014");
    // One line more than the pairs, for the heading.
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), c.npts + 1) << c.npts;
    // The last pair: time (npts - 1) / 100 and its acceleration.
    char want[40];
    // For npts 101 the time is 100 * 0.01 = 1.000, and the acceleration is ((100 * 37 + 14) % 200
    // - 100) / 100 = 0.140. This repeats the rule by which the test channel is expected to be
    // filled, so the two must change together.
    std::snprintf(want, sizeof want, "%11.3f%11.3f\n", (c.npts - 1) * 0.01,
                  (((c.npts - 1) * 37 + 14) % 200 - 100) / 100.0);
    // Two fields of 11 characters and the line end make 23.
    EXPECT_EQ(file.substr(file.size() - 23), want) << c.npts;
  }
}

TEST(Vol1PairsTest, TheSummaryWaitsForReport) {
  MemoryRun m;
  // The input ends right after its one pair, without a "/&" line; the writer must not need to read
  // past the last pair it was asked for.
  m.fs.files()["q.v1"] = crlf({"  0.000  1.000"});
  PairFileWriter w(m.run);
  w.write_vol1_pairs(m.open_input("q.v1"), "q.v1", 1, 5, 0);
  EXPECT_EQ(m.finish(), "");
  EXPECT_EQ(m.file("q.005"), lf({"       Time  v1Achn005", "      0.000      1.000"}));
}

// Without a dot there is no extension to replace, so the channel number is added to the full name.
TEST(Vol1PairsTest, NameWithoutDotUsesTheWholeName) {
  MemoryRun m;
  copy_pairs(m, "quake", {"  0.000  1.000", "/&"}, 1, 12);
  m.finish();
  EXPECT_EQ(m.file("quake.012"), lf({"       Time  v1Achn012", "      0.000      1.000"}));
}

TEST(Vol1PairsTest, ReplacesAnOldFile) {
  MemoryRun m;
  m.fs.files()["q.001"] = "old\n";
  copy_pairs(m, "q.v1", {"  0.000  1.000", "/&"}, 1, 1);
  m.finish();
  EXPECT_EQ(m.file("q.001"), lf({"       Time  v1Achn001", "      0.000      1.000"}));
}

TEST(Vol1PairsTest, BadPairsAreFatal) {
  struct Case {
    std::vector<std::string> lines;
    int npts;
    const char* message;
  } cases[] = {
      {{"  0.000  1.000  0.010  1.2.3"},
       2,
       "Err reading t,a pairs of Chn 3, line 1 of q.v1: bad value \"  1.2.3\" in columns 22-28"},
      {{"  0.000  1.000  0.010  2.000  0.020  3.000  0.030  4.000  0.040  5.000"},
       6,
       "Err reading t,a pairs of Chn 3, line 2 of q.v1: end of file"},
      {{}, 1, "Err reading t,a pairs of Chn 3, line 1 of q.v1: end of file"},
  };
  for (const Case& c : cases) {
    MemoryRun m;
    m.fs.files()["q.v1"] = crlf(c.lines);
    int lu = m.open_input("q.v1");
    PairFileWriter w(m.run);
    EXPECT_THROW(w.write_vol1_pairs(lu, "q.v1", c.npts, 3, 0), Stop) << c.message;
    m.finish();
    EXPECT_EQ(m.file("quintrel.log"), std::string(c.message) + "\n*Terminating*\n");
  }
}

TEST(Vol1PairsTest, UnwritablePairFileIsFatal) {
  MemoryRun m;
  m.fs.files()["q.v1"] = crlf({"  0.000  1.000"});
  m.fs.unwritable().insert("q.002");
  int lu = m.open_input("q.v1");
  PairFileWriter w(m.run);
  EXPECT_THROW(w.write_vol1_pairs(lu, "q.v1", 1, 2, 0), Stop);
  std::string out = m.finish();
  EXPECT_NE(out.find("Could not open pair file \"q.002\" for Chn 2\n*Terminating*\n"),
            std::string::npos)
      << out;
}

// What a run leaves behind. A run that succeeds fills next and leaves stop empty; one that stops
// does the reverse.
struct PairRun {
  std::string file, log, stop, next;
};

PairRun run_pairs(const std::string& text, int npts) {
  MemoryRun m;
  m.fs.files()["quake.v1"] = text;
  int lu = m.open_input("quake.v1");
  PairRun r;
  {
    // The inner scope ends the writer's life before drop_all() is called and the files are read.
    PairFileWriter w(m.run);
    try {
      w.write_vol1_pairs(lu, "quake.v1", npts, 14, 0);
      w.report();
      std::string_view next;
      r.next = m.run.units.reader(lu).next_line(next) ? std::string(next) : "<end>";
    } catch (const Stop& s) {
      r.stop = s.what();
    }
  }
  m.run.units.drop_all();
  r.file = m.file("quake.014");
  r.log = m.file("quintrel.log");
  return r;
}

// A long pair block goes chunk by chunk: a chunk of 100 pairs (20 lines) reaches the pair
// file whole or not at all, so a run that meets a bad or missing pair keeps the chunks
// before the one that holds it, and its message names the pair's line.
TEST(Vol1PairsTest, ALongBlockKeepsTheWholeChunksBeforeABadPair) {
  const int npts = 30000;
  std::vector<std::string> lines = testing::v1_film_channel(14, npts).pair_lines;
  ASSERT_EQ(lines.size(), 6000u);
  // Adds the "/&" line, keeps at most `keep` lines and appends `tail` with no line end, so a tail
  // acts as a line cut in the middle. The default for keep is larger than the 6001 lines there
  // are, so it cuts nothing.
  auto text = [&](std::vector<std::string> l, std::size_t keep = 100000, std::string tail = "") {
    l.push_back("/&");
    l.resize(std::min(l.size(), keep));
    return crlf(l) + tail;
  };
  auto with = [&](std::size_t at, const std::string& line) {
    std::vector<std::string> l = lines;
    l[at] = line;
    return l;
  };
  std::string lf_lines;  // LF ends, and lines a blank longer, here and there
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The two patterns have different periods, so both kinds of line end occur with and without
    // the extra blank.
    lf_lines += lines[i] + (i % 700 == 3 ? " " : "") + (i % 500 < 250 ? "\r\n" : "\n");
  }
  std::string plus = lines[1234];
  // Characters 7 to 13 are the acceleration of the line's first pair; the exponent below goes into
  // characters 0 to 6, the time. Both replacements are seven long, so the later fields keep their
  // columns.
  plus.replace(7, 7, "  +1.25");
  std::string exponent = lines[4000];
  exponent.replace(0, 7, "  1.5e2");
  struct Case {
    const char* what;
    std::string input;
    int kept;          // pairs in the file: all of them, or the whole chunks before the bad one
    const char* line;  // the line named in the message; empty when the file just ends
  } cases[] = {
      {"whole", text(lines), npts, ""},
      {"LF ends and longer lines", lf_lines + "/&\r\n", npts, ""},
      {"a sign and an exponent", text(with(4000, exponent)), npts, ""},
      {"a plus sign", text(with(1234, plus)), npts, ""},
      {"a bad field",
       text(with(4321, lines[4321].substr(0, 14) + "  bad!!" + lines[4321].substr(21))), 21600,
       ", line 4322 of"},
      {"a bad field in the last line", text(with(5999, "  0.100  0.2x0")), 29900, ", line 6000 of"},
      {"cut inside a chunk", text(lines, 4999), 24900, ""},
      {"cut inside a line", text(lines, 5555, lines[5555].substr(0, 30)), 27700, ""},
      {"a bad field, then the end", text(with(10, "xx"), 5000), 0, ", line 11 of"},
  };
  for (const Case& c : cases) {
    PairRun r = run_pairs(c.input, npts);
    bool whole = c.kept == npts;
    EXPECT_EQ(r.stop.empty(), whole) << c.what << ": " << r.log.substr(0, 300);
    EXPECT_EQ(std::count(r.file.begin(), r.file.end(), '\n'), c.kept + 1) << c.what;
    if (whole) {
      EXPECT_EQ(r.next, "/&") << c.what;
      EXPECT_NE(r.log.find("File quake.014 written with digitized t(i),a(i) pairs for Chn 14"),
                std::string::npos)
          << c.what;
    } else {
      EXPECT_NE(r.log.find("Err reading t,a pairs of Chn 14"), std::string::npos) << c.what;
      // For an input that just ends, the start of the message is all that is checked.
      if (*c.line) {
        EXPECT_NE(r.log.find(c.line), std::string::npos) << c.what << ": " << r.log;
      }
    }
  }
}

}  // namespace
}  // namespace quintrel
