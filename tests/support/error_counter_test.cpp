/*
 * Exercises a message counter whose second argument selects the action: 1 prints and counts, 2
 * logs and ends the run, 4 and 5 count silently, 0 returns a count, -1 and -2 set limits and
 * context from a text. One running count is held against both the print limit and the abort limit.
 * Each test starts the log first and closes it before reading the output back.
 */
#include "support/error_counter.h"

#include <gtest/gtest.h>

#include "testing/run_fixture.h"

namespace quintrel {
namespace {

using testing::RunFixture;
using testing::stop_of;
using Lines = std::vector<std::string>;

// The limit is right-justified in three columns: ( 50), but (  2) for a single digit.
const char kNotice50[] = "(Reached max no. of error msgs to print ( 50); will stop printing them.)";

// Message 50 still prints, with the notice right after it; 51 to 100 only raise the count. The
// abort comes when the limit is exceeded, not reached, hence at 101.
TEST(NerrmsgTest, DefaultLimitsPrintFiftyAndAbortAtTheHundredAndFirst) {
  RunFixture f;
  f.start_log();
  Lines want;
  for (int k = 1; k <= 100; ++k) {
    std::string text = "err " + std::to_string(k);
    ASSERT_EQ(f.run.nerrmsg(text, 1), k);
    if (k <= 50) want.push_back(text);
    if (k == 50) want.push_back(kNotice50);
  }
  Stop s = stop_of([&] { f.run.nerrmsg("err 101", 1); });
  EXPECT_EQ(std::string(s.what()), " ");
  EXPECT_EQ(s.status(), 1);
  want.push_back("*nerrmsg: Max number errs exceeded; Terminate");
  f.close_all();
  EXPECT_EQ(f.lines("quintrel.log"), want);
}

TEST(NerrmsgTest, TheFatalCodeLogsAndEnds) {
  RunFixture f;
  f.start_log();
  Stop s = stop_of([&] { f.run.nerrmsg("Error - file not a DORVA data file; Stop", 2); });
  EXPECT_EQ(std::string(s.what()), " ");
  EXPECT_EQ(s.status(), 1);
  f.close_all();
  Lines want{"Error - file not a DORVA data file; Stop", "*Terminating*"};
  EXPECT_EQ(f.lines("quintrel.log"), want);
  EXPECT_EQ(f.screen(), "Error - file not a DORVA data file; Stop\n*Terminating*\n");
}

// "c" is past the limit of 2 and stays out of the log; "fatal" appears although the count is
// higher still.
TEST(NerrmsgTest, TheFatalCodePrintsBeyondThePrintLimit) {
  RunFixture f;
  f.start_log();
  f.run.nerrmsg("/Print till 2/Abort at 100", -1);
  f.run.nerrmsg("a", 1);
  f.run.nerrmsg("b", 1);
  f.run.nerrmsg("c", 1);
  f.run.nerrmsg("d", 4);
  stop_of([&] { f.run.nerrmsg("fatal", 2); });
  f.close_all();
  EXPECT_EQ(
      f.lines("quintrel.log"),
      (Lines{"a", "b", "(Reached max no. of error msgs to print (  2); will stop printing them.)",
             "fatal", "*Terminating*"}));
}

// An abort limit of 3 lets three counts pass and ends on the fourth. The print limit of 1 is
// passed on the way, but silent codes leave no notice.
TEST(NerrmsgTest, CodeFourCountsSilentlyAndStillAborts) {
  RunFixture f;
  f.start_log();
  f.run.nerrmsg("/Print till 1/Abort at 3", -1);
  EXPECT_EQ(f.run.nerrmsg("a", 4), 1);
  EXPECT_EQ(f.run.nerrmsg("b", 4), 2);
  EXPECT_EQ(f.run.nerrmsg("c", 5), 3);
  stop_of([&] { f.run.nerrmsg("d", 4); });
  f.close_all();
  EXPECT_EQ(f.lines("quintrel.log"), Lines{"*nerrmsg: Max number errs exceeded; Terminate"});
}

// A star counts up to the third character: "  *b" counts, "   *c" does not. "#*e" raises both
// tallies. A query with "anything" or an empty text returns the total, and a control text sets all
// three counts back to 0.
TEST(NerrmsgTest, QueriesCountStarsAndHashes) {
  RunFixture f;
  f.start_log();
  for (const char* t : {"*a", "  *b", "   *c", "#d", "#*e", "f#"}) f.run.nerrmsg(t, 4);
  EXPECT_EQ(f.run.nerrmsg("anything", 0), 6);
  EXPECT_EQ(f.run.nerrmsg("*", 0), 3);  // "*a", "  *b", "#*e"
  EXPECT_EQ(f.run.nerrmsg("#", 0), 3);  // "#d", "#*e", "f#"
  EXPECT_EQ(f.run.nerrmsg("*", 0), 3);  // a query counts nothing
  f.run.nerrmsg("/Print till 5/Abort at 9", -1);
  EXPECT_EQ(f.run.nerrmsg("", 0), 0);
  EXPECT_EQ(f.run.nerrmsg("*", 0), 0);
  EXPECT_EQ(f.run.nerrmsg("#", 0), 0);
  f.close_all();
  EXPECT_EQ(f.lines("quintrel.log"), Lines{});
}

// A line holds at most 119 characters, context included. " (Run A)" takes 8, so the message is cut
// to 111 and the context stays whole.
TEST(NerrmsgTest, MessageShapes) {
  std::string t130(130, 'm');
  struct Case {
    const char* control;  // set first when not empty
    std::string text;
    Lines log;
  } cases[] = {
      {"", "/Err: bad line", {" ", "Err: bad line"}},
      {"", "trailing   ", {"trailing"}},
      {"", t130, {t130.substr(0, 119)}},
      {"Run A /Print till 20/Abort at 50", "bad", {"bad (Run A)"}},
      {"Run A /Print till 20/Abort at 50", t130, {t130.substr(0, 111) + " (Run A)"}},
      {"Run A /Print till 20/Abort at 50", "/x", {" ", "x (Run A)"}},
  };
  for (const Case& c : cases) {
    RunFixture f;
    f.start_log();
    if (*c.control) f.run.nerrmsg(c.control, -1);
    f.run.nerrmsg(c.text, 1);
    f.close_all();
    EXPECT_EQ(f.lines("quintrel.log"), c.log) << c.control << " / " << c.text;
  }
}

// Fractions are rounded, 20.5 to 21 and 50.5 to 51, and the context is cut to 18 characters. The
// print limit needs the word "till", while the words before the abort number may differ. A faulty
// text restores 50 and 100 but keeps a context that ended at a slash.
TEST(NerrmsgTest, ControlTexts) {
  const char kInit[] = "*Error initializing \"nerrmsg\"; use 50,100";
  struct Case {
    const char* text;
    int print, abort;
    bool abort_on;
    const char* context;
    bool faulty;
  } cases[] = {
      {"Run A /Print till 20/Abort at 50", 20, 50, true, " (Run A)", false},
      {"/Print till 20/Abort Never", 20, 100, false, "", false},
      {"/Print till 20.5/Abort at 50", 21, 50, true, "", false},
      {"/Print till 20/Abort at 50.5", 20, 51, true, "", false},
      {"/Print till  7 /Abort at   9  ", 7, 9, true, "", false},
      {"/till 5/12345678 9", 5, 9, true, "", false},
      {"A very long context text /Print till 5/Abort at 9", 5, 9, true, " (A very long contex",
       false},
      {"Run A", 50, 100, true, "", true},
      {"Run A /Print till 20", 50, 100, true, " (Run A)", true},
      {"x /Print 20/Abort at 50", 50, 100, true, " (x)", true},
      {"//Print till 20", 50, 100, true, "", true},
      {"/Print till abc/Abort at 50", 50, 100, true, "", true},
      {"/Print till 20/Abort at", 50, 100, true, "", true},
      {"/Print till 20/Abort at xyz", 50, 100, true, "", true},
  };
  for (const Case& c : cases) {
    RunFixture f;
    f.start_log();
    // Without this count, the 0 returned by the query below would not prove a reset.
    f.run.nerrmsg("err", 4);
    EXPECT_EQ(f.run.nerrmsg(c.text, -1), 0) << c.text;
    const ErrorCounter& e = f.run.errors;
    EXPECT_EQ(e.print_limit(), c.print) << c.text;
    EXPECT_EQ(e.abort_limit(), c.abort) << c.text;
    EXPECT_EQ(e.abort_on(), c.abort_on) << c.text;
    EXPECT_EQ(e.context(), c.context) << c.text;
    EXPECT_EQ(f.run.nerrmsg("", 0), 0) << c.text;  // the counts start again
    f.close_all();
    // A faulty text is shown as a message: its leading slashes become an empty line.
    std::string shown = c.text;
    bool slashes = shown[0] == '/';
    // Leading slashes go together: "//Print till 20" gives one empty line, not two.
    shown.erase(0, shown.find_first_not_of('/'));
    Lines log;
    if (c.faulty) log = slashes ? Lines{kInit, " ", shown} : Lines{kInit, shown};
    EXPECT_EQ(f.lines("quintrel.log"), log) << c.text;
    // The initializing notice goes to the log alone; the screen gets just the faulty text.
    EXPECT_EQ(f.screen(), c.faulty ? (slashes ? "\n" : "") + shown + "\n" : "") << c.text;
  }
}

// Code -2 reads the text as -1 does and also shows the limits in force. The 150 silent counts pass
// the abort limit of 100 without ending the run, because aborting is still off.
TEST(NerrmsgTest, NeverStaysAndTheTraceShowsTheLimits) {
  RunFixture f;
  f.start_log();
  f.run.nerrmsg("/Print till 1/Abort Never", -1);
  f.run.nerrmsg("no slashes", -2);  // faulty: limits back to 50 and 100, "Never" stays
  for (int k = 1; k <= 150; ++k) ASSERT_EQ(f.run.nerrmsg("e", 4), k);
  EXPECT_FALSE(f.run.errors.abort_on());
  f.close_all();
  EXPECT_EQ(f.screen(), "no slashes\n>>In nerrmsg: nPrint,nAbort=50 100\n");
}

}  // namespace
}  // namespace quintrel
