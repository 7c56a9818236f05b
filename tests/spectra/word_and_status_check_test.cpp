/*
 * Checks a word search that accepts a key only between separators, and a status check that logs a
 * fixed-width line when a value differs from the expected one and may then end the run. Tables of
 * cases call the pure functions directly. Calls that can stop go through attempt(), after which
 * the tests read the log, screen, status and stop message.
 */
#include "spectra/word_and_status_check.h"

#include <gtest/gtest.h>

#include "testing/run_fixture.h"

namespace quintrel {
namespace {

using testing::InProcessRun;

// A match needs a separator or an end of the text on both sides, and a failed match must not end
// the search: in "sdx sd" the first sd runs into x, the second stands alone, so the key is found.
// An empty key is not found.
TEST(PresentInStringTest, FindsOnlyBracketedWords) {
  struct Case {
    const char* key;
    const char* text;
    bool found;
  } cases[] = {
      // The occurrence inside "ttsd" is passed over; the one after it counts.
      {"sd", "ttsd sd", true},
      {"sd", "sd,sv", true},
      {"sd", "sds", false},
      {"sd", "ttsd", false},
      {"sd", "data of ttsd, ttsv", false},
      {"fourier", "fourier spectra", true},
      {"fourier", "fourier-spectra", false},
      {"fourier", "the fourier", true},
      {"fourier", "four", false},
      {"sa", "psa", false},
      {"sa", "sa:", true},
      {"sa", "sv;sa", true},
      {"sv", "sv;sa", true},
      {"sa", "sa", true},
      {"sd", "", false},
      {"sd", "        ", false},
      // Trailing blanks of both sides are ignored; the end of the text brackets.
      {"sd  ", "x sd", true},
      {"sd", "sd      ", true},
      {"sd", "ttsd      ", false},
      {"sd", "sdx sd", true},
      {"aa", "aaa aa", true},
      // Only blank, comma, semicolon and colon are separators.
      {"sd", "\tsd", false},
      {"sd", "(sd)", false},
      {"sd", "sd.", false},
      {"sd", "SD", false},
      {"pssv", "data of sd,sv,sa,pssv,ttsd,ttsv,ttsa :", true},
      {"ttsa", "data of sd,sv,sa,pssv,ttsd,ttsv,ttsa :", true},
      {"psv", "data of sd,sv,sa,pssv,ttsd,ttsv,ttsa :", false},
      {"", "sd", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(present_in_string(c.key, c.text), c.found)
        << "key \"" << c.key << "\" in \"" << c.text << "\"";
  }
}

// A number has five columns, sign included; one that needs six becomes asterisks, so -9999 prints
// and -10000 does not. The numbers and fixed words take 25 characters, so a 57-character message
// gives 82, the longest line accepted. Trailing blanks are dropped before the length counts: 57
// letters plus ten blanks pass, 58 letters yield the fixed error text.
TEST(ErrCheckTest, LineShowsValueAndExpectedInFiveCharacters) {
  const std::string m57(57, 'm');
  struct Case {
    int ival, iexpect;
    std::string msg, line;
  } cases[] = {
      {-1, 0, "Err reading Prds, ioer", "Err reading Prds, ioer =   -1, should be =    0"},
      {5010, 0, "Read err, damp line,ioer", "Read err, damp line,ioer = 5010, should be =    0"},
      {-9999, 0, "m", "m =-9999, should be =    0"},
      {-10000, 0, "m", "m =*****, should be =    0"},
      {99999, 0, "m", "m =99999, should be =    0"},
      {100000, 0, "m", "m =*****, should be =    0"},
      {1, -123456, "m", "m =    1, should be =*****"},
      {2, 0, "Err reading FS, ioer     ", "Err reading FS, ioer =    2, should be =    0"},
      {2, 0, m57, m57 + " =    2, should be =    0"},
      {2, 0, m57 + "          ", m57 + " =    2, should be =    0"},
      {2, 0, m57 + "m", "Error writing err msg in err_check"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(err_check_line(c.ival, c.iexpect, c.msg), c.line) << "msg \"" << c.msg << "\"";
  }
}

TEST(ErrCheckTest, EqualValuesLogNothing) {
  InProcessRun r;
  // Even with the action "stop", equal values return 0 and the run goes on.
  r.attempt([&] { EXPECT_EQ(err_check(r.run, 0, 0, "Err reading Prds, ioer", "stop"), 0); });
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.screen().empty());
  EXPECT_TRUE(r.log().empty());
}

TEST(ErrCheckTest, StopEndsTheRunAfterLoggingTheLine) {
  struct Case {
    std::string action;
    bool stops;
  } cases[] = {
      {"stop", true}, {"stop   ", true}, {"STOP", false}, {" stop", false}, {"go on", false},
  };
  for (const Case& c : cases) {
    InProcessRun r;
    // The action must be lower case and start in the first column; trailing blanks do not matter.
    // The other actions log the same line and leave the status at 0.
    r.attempt([&] { err_check(r.run, -1, 0, "Err reading Prds, ioer", c.action); });
    const std::vector<std::string> line = {"Err reading Prds, ioer =   -1, should be =    0"};
    EXPECT_EQ(r.log(), line) << "action \"" << c.action << "\"";
    EXPECT_EQ(r.screen(), line) << "action \"" << c.action << "\"";
    EXPECT_EQ(r.status, c.stops ? 1 : 0) << "action \"" << c.action << "\"";
    EXPECT_EQ(r.stop_message, c.stops ? "Stopping.." : "") << "action \"" << c.action << "\"";
  }
}

TEST(ErrCheckTest, LongLinesShowWholeOnTheConsole) {
  InProcessRun r;
  const std::string msg(57, 'x');
  r.attempt([&] { err_check(r.run, 7, 0, msg, "log"); });
  const std::string line = msg + " =    7, should be =    0";
  EXPECT_EQ(r.log(), std::vector<std::string>{line});
  EXPECT_EQ(r.screen(), std::vector<std::string>{line});
}

// One letter more than fits: the fixed text replaces the line, and the stop still follows.
TEST(ErrCheckTest, UnwritableMessageStillStops) {
  InProcessRun r;
  r.attempt([&] { err_check(r.run, -1, 0, std::string(58, 'x'), "stop"); });
  EXPECT_EQ(r.log(), std::vector<std::string>{"Error writing err msg in err_check"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.stop_message, "Stopping..");
}

}  // namespace
}  // namespace quintrel
