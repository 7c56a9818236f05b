// The progress line: shown on a terminal only, rewritten in place, and taken away
// before anything else is shown, so that the screen ends as it would without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "doubles/terminals.h"
#include "platform/console.h"
#include "support/progress.h"

namespace quintrel {
namespace {

using testing::FixedTerminals;

TEST(ConsoleProgress, NothingWhereTheErrorStreamIsNoTerminal) {
  for (bool input : {false, true}) {
    std::ostringstream out, err;
    std::istringstream in;
    FixedTerminals terminals(input, false);
    Console console(out, err, in, terminals);
    EXPECT_FALSE(console.shows_progress());
    console.line("a");
    console.progress("Writing quake.xlsx: sheet quake.acc 5%");
    console.line("b");
    console.end_progress();
    console.finish();
    EXPECT_EQ(out.str(), "a\nb\n");
    EXPECT_EQ(err.str(), "");
  }
}

TEST(ConsoleProgress, OneLineRewrittenAndTakenAwayOnATerminal) {
  // Both streams on one screen, as a terminal shows them.
  std::ostringstream screen;
  std::istringstream in;
  FixedTerminals terminals(false, true);
  Console console(screen, screen, in, terminals);
  EXPECT_TRUE(console.shows_progress());
  console.line("Headers");             // shown, its line end still to come
  console.progress("Writing a: 10%");  // ends that line first
  console.progress("Writing a: 100%");
  console.progress("Writing b");   // shorter: blanks wipe the rest
  console.line("File a written");  // takes the progress line away first
  console.end_progress();          // nothing shown: nothing to take away
  console.progress("Writing c");
  console.failure_message("Err");
  console.progress("Writing d");
  console.finish();
  EXPECT_EQ(screen.str(),
            "Headers\n"
            "\rWriting a: 10%"
            "\rWriting a: 100%"
            "\rWriting b      "
            "\r         \r"
            "File a written\n"
            "\rWriting c"
            "\r         \r"
            "Err\n"
            "\rWriting d"
            "\r         \r");
}

TEST(ConsoleProgress, TheOutputStreamKeepsItsBytes) {
  // Standard output in a file, standard error on a terminal: the file holds what it
  // holds without the progress line.
  std::ostringstream out, err, plain_out, plain_err;
  std::istringstream in;
  FixedTerminals terminals(false, true);
  Console watched(out, err, in, terminals);
  Console plain(plain_out, plain_err, in);
  for (Console* c : {&watched, &plain}) {
    c->line("one");
    c->progress("Writing x: 50%");
    c->line("two");
    c->progress("Writing x: 60%");
    c->error_line("bad");
    c->finish();
  }
  EXPECT_EQ(out.str(), plain_out.str());
  EXPECT_EQ(plain_err.str(), "bad\n");
  EXPECT_EQ(err.str(), "\rWriting x: 50%\r              \r\rWriting x: 60%\r              \rbad\n");
}

TEST(Progress, ShownOnlyAsTheWholePerCentChanges) {
  std::ostringstream screen;
  std::istringstream in;
  FixedTerminals terminals(false, true);
  Console console(screen, screen, in, terminals);
  {
    Progress p(console, "quake.xlsx");
    for (long long row = 0; row <= 1000; ++row) p.step("sheet quake.acc", row, 1000);
    p.step("sheet quake.vel", 0, 1000);  // another part is shown even at the same per cent
    p.step("packing", 0, 0);             // no total: no per cent
    p.step("packing", 5, 0);
  }
  std::string s = screen.str();
  EXPECT_EQ(std::count(s.begin(), s.end(), '\r'), 101 + 1 + 1 + 2);  // 2: taken away at the end
  EXPECT_NE(s.find("\rWriting quake.xlsx: sheet quake.acc 0%"), std::string::npos);
  EXPECT_NE(s.find("\rWriting quake.xlsx: sheet quake.acc 37%"), std::string::npos);
  EXPECT_NE(s.find("\rWriting quake.xlsx: sheet quake.acc 100%"), std::string::npos);
  EXPECT_NE(s.find("\rWriting quake.xlsx: sheet quake.vel 0%"), std::string::npos);
  EXPECT_NE(s.find("\rWriting quake.xlsx: packing "), std::string::npos);
  EXPECT_EQ(s.back(), '\r');
}

TEST(Progress, NoWorkWithoutATerminal) {
  std::ostringstream out, err;
  std::istringstream in;
  Console console(out, err, in);
  {
    Progress p(console, "quake.html");
    for (long long row = 0; row <= 100; ++row) p.step("quake.acc", row, 100);
  }
  EXPECT_EQ(out.str() + err.str(), "");
}

}  // namespace
}  // namespace quintrel
