#include "volume/parse_format.h"

#include <gtest/gtest.h>

#include "platform/stop.h"
#include "testing/volume_files.h"

namespace quintrel {
namespace {

TEST(ParseFormatTest, UsableDescriptors) {
  struct Case {
    const char* formt;
    int nperline, nwidth;
    const char* rdfmt;
    const char* wrfmt;
  } cases[] = {
      {"(8f10.3)", 8, 10, "( 8a10)", "(a10)"},
      {"ACCEL   2000 POINTS AT .005 SEC, UNITS CM/SEC2, 1ST VALUE 0.0 (8f10.3)", 8, 10, "( 8a10)",
       "(a10)"},
      {" ( 8 F 10 . 3 ) ", 8, 10, "( 8a10)", "(a10)"},
      {"(8F10.3)", 8, 10, "( 8a10)", "(a10)"},
      {"(10f8.3)", 10, 8, "(10a 8)", "(a 8)"},
      {"(5e15.7)", 5, 15, "( 5a15)", "(a15)"},
      {"(1p5e15.7)", 5, 15, "( 5a15)", "(a15)"},
      {"(8f10.3) (5e15.7)", 8, 10, "( 8a10)", "(a10)"},
      {"(8f10.3) trailing words (x", 8, 10, "( 8a10)", "(a10)"},
      // An "f" wins over an "e" standing before it.
      {"(2e5f10.3)", 5, 10, "( 5a10)", "(a10)"},
      {"(4e20.7)", 4, 20, "( 4a20)", "(a20)"},
      {"(8f10.)", 8, 10, "( 8a10)", "(a10)"},
      {"(8f010.3)", 8, 10, "( 8a10)", "(a10)"},
      {"(1f1.0)", 1, 1, "( 1a 1)", "(a 1)"},
      // Beyond two digits the formats widen instead of refusing.
      {"(30f2.0)", 30, 2, "(30a 2)", "(a 2)"},
      {"(100f8.3)", 100, 8, "(100a 8)", "(a 8)"},
      {"(2f120.3)", 2, 120, "( 2a120)", "(a120)"},
  };
  for (const Case& c : cases) {
    FormatAnalysis a = analyse_format(c.formt);
    EXPECT_EQ(a.error, "") << c.formt;
    EXPECT_EQ(a.nperline, c.nperline) << c.formt;
    EXPECT_EQ(a.nwidth, c.nwidth) << c.formt;
    EXPECT_EQ(a.rdfmt, c.rdfmt) << c.formt;
    EXPECT_EQ(a.wrfmt, c.wrfmt) << c.formt;
  }
}

TEST(ParseFormatTest, UnusableDescriptors) {
  struct Case {
    const char* formt;
    const char* message;
  } cases[] = {
      {"8f10.3", "Format parens bad"},
      {"(8f10.3", "Format parens bad"},
      {"8f10.3)", "Format parens bad"},
      {"", "Format parens bad"},
      {"units (cm/s2) (8f10.3)", "Bad real format"},
      {"(8i10)", "Bad real format"},
      {"(8a10)", "Bad real format"},
      {")8f10.3(", "Bad real format"},
      {"(f10.3)", "Format \"(f10.3)\" in line 28 of quake.v1 has no value count before \"f\""},
      {"(8(f10.3))", "Format \"(8(f10.3)\" in line 28 of quake.v1 has no value count before \"f\""},
      {"(1pe15.7)", "Format \"(1pe15.7)\" in line 28 of quake.v1 has no value count before \"e\""},
      {"(0f10.3)", "Format \"(0f10.3)\" in line 28 of quake.v1 has a value count of 0"},
      {"(8f10)", "Format \"(8f10)\" in line 28 of quake.v1 has no \".\" after \"f\""},
      {"(.8f10)", "Format \"(.8f10)\" in line 28 of quake.v1 has a \".\" before \"f\""},
      {"(8f.3)", "Format \"(8f.3)\" in line 28 of quake.v1 has no field width after \"f\""},
      {"(8fx.3)",
       "Format \"(8fx.3)\" in line 28 of quake.v1 has the field width \"x\", not a number"},
      {"(8f-1.3)",
       "Format \"(8f-1.3)\" in line 28 of quake.v1 has the field width \"-1\", not a number"},
      {"(8f0.3)", "Format \"(8f0.3)\" in line 28 of quake.v1 has a field width of 0"},
      {"(8F10.3, 2X, 1X)",
       "Format \"(8f10.3,2x,1x)\" in line 28 of quake.v1 is longer than 12 characters"},
      {"(9999f10.3)",
       "Format \"(9999f10.3)\" in line 28 of quake.v1 announces data lines of 99990 characters, "
       "more than 65536"},
  };
  for (const Case& c : cases) {
    FormatAnalysis a = analyse_format(c.formt, "line 28 of quake.v1");
    EXPECT_EQ(a.error, c.message) << c.formt;
  }
}

TEST(ParseFormatTest, MessageWithoutPlace) {
  EXPECT_EQ(analyse_format("(0f10.3)").error, "Format \"(0f10.3)\" has a value count of 0");
}

TEST(ParseFormatTest, SetsResultsAndTraces) {
  testing::MemoryRun m;
  int nperline = -1, nwidth = -1;
  std::string rdfmt, wrfmt;
  EXPECT_EQ(parse_format(m.run, "ACCEL (10F8.3)", nperline, nwidth, rdfmt, wrfmt, 1), 0);
  EXPECT_EQ(nperline, 10);
  EXPECT_EQ(nwidth, 8);
  EXPECT_EQ(rdfmt, "(10a 8)");
  EXPECT_EQ(wrfmt, "(a 8)");
  EXPECT_EQ(m.finish(),
            " >>In parse_format, string=ACCEL (10F8.3)\n"
            " <<Lv parse_format: formt,nperline,nwidthValu=(10f8.3)     10 8\n"
            "   read,writeFormt=(10a 8), (a 8)\n");
}

TEST(ParseFormatTest, QuietAtLevelZero) {
  testing::MemoryRun m;
  int nperline = 0, nwidth = 0;
  std::string rdfmt, wrfmt;
  parse_format(m.run, "(8f10.3)", nperline, nwidth, rdfmt, wrfmt, 0);
  EXPECT_EQ(m.finish(), "");
}

TEST(ParseFormatTest, UnusableDescriptorIsFatalAndSetsNothing) {
  testing::MemoryRun m;
  int nperline = 7, nwidth = 7;
  std::string rdfmt = "old", wrfmt = "old";
  EXPECT_THROW(parse_format(m.run, "(0f10.3)", nperline, nwidth, rdfmt, wrfmt, 0, Place{"q.v1", 3}),
               Stop);
  EXPECT_EQ(nperline, 7);
  EXPECT_EQ(nwidth, 7);
  EXPECT_EQ(rdfmt, "old");
  EXPECT_EQ(wrfmt, "old");
  const char* shown =
      "Format \"(0f10.3)\" in line 3 of q.v1 has a value count of 0\n"
      "*Terminating*\n";
  EXPECT_EQ(m.finish(), shown);
  EXPECT_EQ(m.file("quintrel.log"), shown);
}

// The two refusals whose text names no line are followed by the line saying where.
TEST(ParseFormatTest, RefusalsThatNameNoLineAreFollowedByWhere) {
  struct Row {
    const char* formt;
    const char* shown;
  } rows[] = {
      {"  7500 points of accel data equally spaced at  .010 sec, in cm/sec2.",
       "Format parens bad\n"
       "  line 46 of badheader.v2: \"  7500 points of accel data equally spaced at  .010 sec, "
       "in cm/sec2.\" has no format in parentheses\n"
       "*Terminating*\n"},
      {"    10 POINTS OF ACCEL (G) AT .005 SEC  (8F9.6) ",
       "Bad real format\n"
       "  line 46 of badheader.v2: \"    10 POINTS OF ACCEL (G) AT .005 SEC  (8F9.6)\" has no "
       "\"f\" or \"e\" in its first parentheses, \"(g)\"\n"
       "*Terminating*\n"},
      // A descriptor refused by its own text names its line already.
      {"ACCEL (0F10.3)",
       "Format \"(0f10.3)\" in line 46 of badheader.v2 has a value count of 0\n*Terminating*\n"},
  };
  for (const Row& r : rows) {
    testing::MemoryRun m;
    int nperline = 0, nwidth = 0;
    std::string rdfmt, wrfmt;
    EXPECT_THROW(
        parse_format(m.run, r.formt, nperline, nwidth, rdfmt, wrfmt, 0, Place{"badheader.v2", 46}),
        Stop)
        << r.formt;
    EXPECT_EQ(m.finish(), r.shown) << r.formt;
    EXPECT_EQ(m.file("quintrel.log"), r.shown) << r.formt;
  }
}

}  // namespace
}  // namespace quintrel
