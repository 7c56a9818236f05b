/*
 * Checks the line that tells where in an input file a problem was met, from its wording to the
 * streams it reaches. The first tests build such lines from a place and a description, the place
 * given directly or taken from a reader. The later ones send them through a run whose output and
 * error streams are separate, then compare both streams and the log file.
 */
#include "support/where.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>

#include "doubles/memory_file_system.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/stop.h"
#include "platform/text_file.h"
#include "support/run.h"

namespace quintrel {
namespace {

TEST(WhereLineTest, NamesTheFileTheLineAndWhatIsThere) {
  struct Row {
    Place place;
    const char* what;
    const char* line;
  } rows[] = {
      {{"badheader.v2", 46, false},
       "\"  7500 points of accel data\" has no format in parentheses",
       "  line 46 of badheader.v2: \"  7500 points of accel data\" has no format in parentheses"},
      {{"quake.v2", 62, true},
       "inside the real header of channel 2",
       "  quake.v2 ends at line 62, inside the real header of channel 2"},
      {{"downloads/ce58667.v2", 1, false},
       "bad value \"12001 P\" in columns 41-48",
       "  line 1 of downloads/ce58667.v2: bad value \"12001 P\" in columns 41-48"},
      {{"empty.v3", 0, true},
       "inside the text header of channel 1",
       "  empty.v3 ends at line 0, inside the text header of channel 1"},
  };
  for (const Row& r : rows) EXPECT_EQ(where_line(r.place, r.what), r.line) << r.line;
}

TEST(WhereLineTest, QuotesALineWithoutItsTrailingBlanks) {
  // Only trailing blanks go; leading ones stay inside the quotes, since they show in which column
  // the text starts.
  EXPECT_EQ(quoted("  (8f10.3)   "), "\"  (8f10.3)\"");
  EXPECT_EQ(quoted("/&"), "\"/&\"");
  EXPECT_EQ(quoted("    "), "\"\"");
  EXPECT_EQ(quoted(""), "\"\"");
}

TEST(WhereLineTest, SystemErrorNumbersCarryTheirMeaning) {
  EXPECT_EQ(with_meaning(EISDIR), " (Is a directory)");
  EXPECT_EQ(with_meaning(EACCES), " (Permission denied)");
  EXPECT_EQ(with_meaning(ENOENT), " (No such file or directory)");
  EXPECT_EQ(with_meaning(ENOSPC), " (No space left on device)");
  // Zero stands for no error number and adds nothing, so the result can be appended to a message
  // without a test.
  EXPECT_EQ(with_meaning(0), "");
}

TEST(WhereLineTest, APlaceIsTheReadersLastLineOrItsEnd) {
  MemoryFileSystem fs;
  fs.files()["q.v2"] = "one\r\ntwo\r\n";
  int err = 0;
  TextReader in(fs.open_read("q.v2", err), "q.v2");
  std::string_view line;
  ASSERT_TRUE(in.next_line(line));
  EXPECT_EQ(where_line(place_of(in), quoted(line)), "  line 1 of q.v2: \"one\"");
  ASSERT_TRUE(in.next_line(line));
  ASSERT_FALSE(in.next_line(line));
  EXPECT_EQ(where_line(place_of(in, true), "inside it"), "  q.v2 ends at line 2, inside it");
}

// A run whose console keeps its two streams apart.
struct TwoStreams {
  std::ostringstream out, err;
  std::istringstream in;
  // The console is built from the streams above it, and the run from the console, file system and
  // clock. Members are initialised in the order of their declaration, so that order must stay.
  Console console{out, err, in};
  MemoryFileSystem fs;
  FixedClock clock{DateTime{2014, 1, 5, 9, 7, 3}};
  Run run{console, fs, clock};
  TwoStreams() {
    int lu = run.nextlu();
    run.opnfil(lu, "quintrel.log", "output", 42);
    // The negated unit number hands the open file to the message log; without this call the log
    // comparisons would have nothing to read.
    run.mesag("Initialize", -lu);
  }
  std::string log() {
    // Closing the units saves their files, so it has to come before the content is fetched.
    run.units.close_all();
    return fs.files()["quintrel.log"];
  }
};

// The line saying where goes where its message goes, after it: to the error stream
// for a failure, to the output otherwise; always to the log.
TEST(WhereLineTest, FollowsItsMessageOnItsStream) {
  const std::string where = "  line 46 of q.v2: \"ACCEL DATA\" has no format in parentheses";
  struct Row {
    const char* what;
    int code;
    std::string out, err, log;
  } rows[] = {
      {"fatal", ErrorCounter::kFatal, "progress\n",
       "Format parens bad\n" + where + "\n*Terminating*\n",
       "progress\nFormat parens bad\n" + where + "\n*Terminating*\n"},
      {"counted only", 1, "progress\nFormat parens bad\n" + where + "\n", "",
       "progress\nFormat parens bad\n" + where + "\n"},
  };
  for (const Row& r : rows) {
    TwoStreams t;
    t.run.mesag("progress", 2);
    // A fatal code may leave nerrmsg by a Stop. It is swallowed here because the rows compare only
    // the text written up to then.
    try {
      t.run.nerrmsg("Format parens bad", r.code, where);
    } catch (const Stop&) {
    }
    // Ends the console's last line; the expected texts count on that final line end.
    t.console.finish();
    EXPECT_EQ(t.out.str(), r.out) << r.what;
    EXPECT_EQ(t.err.str(), r.err) << r.what;
    EXPECT_EQ(t.log(), r.log) << r.what;
  }
}

// A where line is never cut, however long the names in it; other messages still are.
TEST(WhereLineTest, IsWrittenWholeBeyondTheMessageLimit) {
  TwoStreams t;
  const std::string name(150, 'n');
  // With a name of 150 letters the line comes to 194 characters.
  const std::string where = where_line(Place{name + ".v2", 3, true}, "inside the text header");
  t.run.log.where(where);
  t.console.finish();
  EXPECT_EQ(t.err.str(), where + "\n");
  EXPECT_EQ(t.log(), where + "\n");
}

}  // namespace
}  // namespace quintrel
