/*
 * Drives mesag(text, mode) on a fresh run in each test or case and compares the console text and
 * the lines of the written files with exact expectations. The first call decides the destination:
 * a negative mode there sets the log unit, and without a log the messages for a file go to
 * "_error.msg" on unit 14. A run carries that choice, any held text and the trace switch from call
 * to call, so the order of calls within a test is part of what it checks.
 */
#include "support/message_log.h"

#include <gtest/gtest.h>

#include "testing/run_fixture.h"

namespace quintrel {
namespace {

using testing::RunFixture;
using Lines = std::vector<std::string>;

// Ends in a period, unlike the otherwise equal text that a failed "Get lu" request prints, so the
// two can't share one constant.
const char kNotice[] = "*Mesag: Output file not set, see \"_error.msg\" for messages.";
// The banner depends on whether the file exists when it is opened: this one heads a new file,
// kAdded goes below the lines of an old one.
const char kWritten[] = "--- Error message(s) written on:  1/05/14 at  9:07:03";
const char kAdded[] = "--- Error message(s) added to existing file on:  1/05/14 at  9:07:03";

TEST(MesagTest, TheFirstCallSetsTheLogUnit) {
  RunFixture f;
  f.start_log(20);
  f.run.mesag("Initialize", -21);  // ignored: the log is set once
  f.run.mesag("Initialize", 2);    // ignored on any call but the first
  EXPECT_TRUE(f.run.log.log_set());
  EXPECT_EQ(f.run.log.log_unit(), 20);
  f.run.mesag("hello", 2);
  f.close_all();
  EXPECT_EQ(f.screen(), "hello\n");
  EXPECT_EQ(f.lines("quintrel.log"), Lines{"hello"});
  EXPECT_FALSE(f.fs.files().count("_error.msg"));
}

// An interrupted or killed run's log shows how far it got: each message is handed to the
// file as it is logged, not when the log is closed.
TEST(MesagTest, EachMessageReachesTheFileWhenLogged) {
  RunFixture f;
  f.start_log(20);
  f.run.mesag("Quintrel  quake.v2", 2);
  EXPECT_EQ(f.lines("quintrel.log"), (Lines{"Quintrel  quake.v2"}));
  f.run.mesag("//CHANNEL 12", 1);
  EXPECT_EQ(f.lines("quintrel.log"), (Lines{"Quintrel  quake.v2", " ", "CHANNEL 12"}));
  f.run.mesag("\\held", 1);  // a continued text is not a message yet
  EXPECT_EQ(f.lines("quintrel.log").size(), 3u);
}

// Mode 0 writes to the console only, 2 to both, any other positive mode to the log only, and a
// negative mode after the first call to neither.
TEST(MesagTest, Modes) {
  struct Case {
    int iwhere;
    bool console, log;
  } cases[] = {
      {0, true, false}, {1, false, true}, {2, true, true},
      {3, false, true}, {7, false, true}, {-5, false, false},
  };
  for (const Case& c : cases) {
    RunFixture f;
    f.start_log();
    f.run.mesag("msg", c.iwhere);
    f.close_all();
    EXPECT_EQ(f.screen(), c.console ? "msg\n" : "") << "mode " << c.iwhere;
    EXPECT_EQ(f.lines("quintrel.log"), c.log ? Lines{"msg"} : Lines{}) << "mode " << c.iwhere;
  }
}

// Each diverted message opens, writes and closes the file, so "second" finds the file "first"
// created and gets the added banner. The notice reaches the console even for mode 1, but mode 0
// needs no file and brings none.
TEST(MesagTest, WithoutALogMessagesGoToTheFallbackFile) {
  RunFixture f;
  f.run.mesag("first", 2);  // the first call with a positive mode: the log can no longer be set
  f.run.mesag("Initialize", -20);
  f.run.mesag("second", 1);
  f.run.mesag("on the console only", 0);
  EXPECT_FALSE(f.run.log.log_set());
  EXPECT_FALSE(f.run.units.is_open(14));  // closed again after every message
  EXPECT_EQ(f.screen(), std::string(kNotice) + "\nfirst\n" + kNotice + "\non the console only\n");
  EXPECT_EQ(f.lines("_error.msg"), (Lines{kWritten, "first", kAdded, "second"}));
}

TEST(MesagTest, AnOldFallbackFileIsAddedTo) {
  RunFixture f;
  f.fs.files()["_error.msg"] = "old\n";
  f.run.mesag("new", 3);
  EXPECT_EQ(f.lines("_error.msg"), (Lines{"old", kAdded, "new"}));
}

TEST(MesagTest, AClosedLogUnitDivertsWithoutNotice) {
  RunFixture f;
  f.start_log();
  f.run.mesag("one", 2);
  // The log stays set but its unit is no longer open, which is a different case from never having
  // had a log: the message is diverted, and kNotice is not printed.
  f.run.units.close(20);
  f.run.mesag("two", 2);
  EXPECT_EQ(f.screen(), "one\ntwo\n");
  EXPECT_EQ(f.lines("quintrel.log"), Lines{"one"});
  EXPECT_EQ(f.lines("_error.msg"), (Lines{kWritten, "two"}));
}

TEST(MesagTest, FallbackFileFailures) {
  struct Case {
    bool existed;
    const char* notice;
  } cases[] = {{false, "*Mesag: iostat ne 0: 13 (Permission denied)"},
               {true, "*Mesag: iostat!=0:13 (Permission denied)"}};
  for (const Case& c : cases) {
    RunFixture f;
    if (c.existed) f.fs.files()["_error.msg"] = "old\n";
    f.fs.unwritable().insert("_error.msg");
    f.run.mesag("lost", 2);
    // The console copy still appears, after both notices, although the file copy is lost.
    EXPECT_EQ(f.screen(), std::string(kNotice) + "\n" + c.notice + "\nlost\n") << c.notice;
    EXPECT_EQ(f.lines("_error.msg"), c.existed ? Lines{"old"} : Lines{}) << c.notice;
  }
}

// A message holds at most 139 characters, counted after continued pieces are joined: 100 + 100 is
// cut to 100 + 39, with a warning quoting the first 20. A leading backslash holds a piece, whose
// trailing blanks are dropped while the next piece keeps its leading ones, so "B  " and "  C" give
// "B  C". An empty message is one blank in the log but an empty line on the console.
TEST(MesagTest, TextShapes) {
  std::string t79(79, 'w'), t80(80, 'v'), t100(100, 'x'), t139(139, 'y'), t140(140, 'z');
  struct Case {
    const char* what;
    std::vector<std::string> texts;  // handed over in turn, mode 2
    std::string screen;
    Lines log;
  } cases[] = {
      {"trailing blanks dropped", {"abc   "}, "abc\n", {"abc"}},
      {"leading blanks kept", {"  abc"}, "  abc\n", {"  abc"}},
      {"empty text", {""}, "\n", {" "}},
      {"blank text", {"   "}, "\n", {" "}},
      // The console shows a message whole, as the log holds it.
      {"79 characters", {t79}, t79 + "\n", {t79}},
      {"80 characters", {t80}, t80 + "\n", {t80}},
      {"100 characters", {t100}, t100 + "\n", {t100}},
      {"139 characters", {t139}, t139 + "\n", {t139}},
      {"140 characters",
       {t140},
       "*Mesag: mesag too long: " + t140.substr(0, 20) + "\n" + t140.substr(0, 139) + "\n",
       {t140.substr(0, 139)}},
      {"blanks past column 79 kept",
       {std::string(70, 'a') + "          bcd"},
       std::string(70, 'a') + "          bcd\n",
       {std::string(70, 'a') + "          bcd"}},
      {"continuation", {"\\AB", "CD"}, "ABCD\n", {"ABCD"}},
      {"three pieces", {"\\A", "\\B  ", "  C"}, "AB  C\n", {"AB  C"}},
      {"continued to the limit",
       {"\\" + t100, t100},
       "*Mesag: mesag too long: " + t100.substr(0, 20) + "\n" + t100 + t100.substr(0, 39) + "\n",
       {t100 + t100.substr(0, 39)}},
      {"two slashes", {"//word"}, "\nword\n", {" ", "word"}},
      {"a single slash", {"/"}, "\n\n", {" ", ""}},
      {"slashes after a held piece", {"\\//", "x"}, "\nx\n", {" ", "x"}},
  };
  for (const Case& c : cases) {
    RunFixture f;
    f.start_log();
    // All pieces go to the same run, since a held piece waits there for the next call.
    for (const std::string& t : c.texts) f.run.mesag(t, 2);
    f.close_all();
    EXPECT_EQ(f.screen(), c.screen) << c.what;
    EXPECT_EQ(f.lines("quintrel.log"), c.log) << c.what;
  }
}

TEST(MesagTest, TraceAndGetLu) {
  RunFixture f;
  f.start_log();
  int lu = 0;
  f.run.log.mesag_ref("Get lu", lu);
  EXPECT_EQ(lu, 20);
  // Switches the trace on and is not itself logged or shown; the trace lines then frame the next
  // message, with the console copy ahead of the file write.
  f.run.mesag("Set ktest", 1);
  f.run.mesag("hi", 2);
  f.close_all();
  EXPECT_EQ(f.screen(),
            ">> In mesag - iwhere,text= 2, hi\n"
            "hi\n"
            "writeTofile: lu,iwhere=20 2\n"
            "Unit 20 is open: T\n"
            "<< Leaving mesag..   \n");
}

// The request leaves the caller's lu at 5 but makes unit 14 the log. The later message is
// therefore an ordinary logged one, with no second notice or banner.
TEST(MesagTest, GetLuWithoutALogOpensTheFallbackFileAsTheLog) {
  RunFixture f;
  int lu = 5;
  f.run.log.mesag_ref("Get lu", lu);
  EXPECT_EQ(lu, 5);
  EXPECT_EQ(f.run.log.log_unit(), 14);
  f.run.mesag("later", 2);
  f.close_all();
  EXPECT_EQ(f.screen(),
            "*Err: Rqst to get lu from mesag(), but not set\n"
            "*Mesag: Output file not set, see \"_error.msg\" for messages\n"
            "later\n");
  EXPECT_EQ(f.lines("_error.msg"), (Lines{kWritten, "later"}));
}

// Month and hour are padded with a blank, day, minute and second with a zero, and the year is cut
// to two digits, so 2000 gives 00 and midnight gives " 0:00:00".
TEST(MesagTest, FallbackBannerDates) {
  struct Case {
    DateTime t;
    const char* banner;
  } cases[] = {
      {{2014, 1, 5, 9, 7, 3}, "--- Error message(s) written on:  1/05/14 at  9:07:03"},
      {{2099, 12, 31, 23, 59, 59}, "--- Error message(s) written on: 12/31/99 at 23:59:59"},
      {{2000, 10, 1, 0, 0, 0}, "--- Error message(s) written on: 10/01/00 at  0:00:00"},
  };
  for (const Case& c : cases) {
    RunFixture f;
    FixedClock clock(c.t);
    // A second run is needed to supply the case's clock; it shares the fixture's console and file
    // system, so f.screen() and f.lines() still see its output.
    quintrel::Run run(f.console, f.fs, clock);
    int lu = -1;
    run.log.mesag("Set ktest", 1);
    EXPECT_EQ(run.log.open_error_msg_file(lu, 1), 0);
    EXPECT_EQ(lu, 14);  // taken from the allocator and handed back
    run.units.close_all();
    EXPECT_EQ(f.lines("_error.msg"), Lines{c.banner});
    // This line is there because the trace was switched on above; the untraced fallback tests
    // expect none.
    EXPECT_EQ(f.screen(), "(open_error_msg_file: lu=14)\n");
  }
}

}  // namespace
}  // namespace quintrel
