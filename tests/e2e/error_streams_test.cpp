// Runs the real program with its standard output and standard error apart, as
// `quintrel f.v2 overwrite >progress.txt` does: progress and summaries on the one,
// everything that tells why a run failed on the other.
#include <gtest/gtest.h>

#include "testing/test_support.h"
#include "testing/volume_files.h"

namespace quintrel::testing {
namespace {

const char kIdentification[] = "Quintrel  quake.v2       v2.5 1/14\n";

TEST(ErrorStreams, ACompleteRunWritesNothingOnStandardError) {
  ScratchDir dir;
  dir.write("quake.v2", volume_file({v2_channel(1, 16), v2_channel(2, 16)}));
  ProgramResult r = run_program(dir.path(), {"quake.v2", "overwrite"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("File quake.acc written with  2 columns of accel data"), std::string::npos)
      << r.out;
}

TEST(ErrorStreams, AFailureIsOnStandardErrorAndTheProgressOnStandardOutput) {
  // One V2 channel of 16 values a block: 25 text, 7 integer and 13 real header lines,
  // then each block's announcing line and 2 data lines (47-48, 50-51, 53-54), line 55 "/&".
  std::vector<std::string> lines = v2_channel(1, 16).lines();
  ASSERT_EQ(lines.size(), 55u);
  struct Case {
    const char* what;
    std::size_t keep;
    std::string err;
  } cases[] = {
      {"a block cut short", 53,
       "Rd err, line=   2\n"
       "  quake.v2 ends at line 53, inside the displ values of channel 1, after 1 of their 2 "
       "lines\n*Terminating*\n \n"},
      {"no end-of-channel line", 54,
       "Err reading chn endflag; Stop\n"
       "  quake.v2 ends at line 54, before the end-of-channel line of channel 1\n"
       "*Terminating*\n \n"},
      {"no displ announcing line", 51,
       "Err reading v2 displ format line\n"
       "  quake.v2 ends at line 51, before the displ format line of channel 1\n"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    std::vector<std::string> cut(lines.begin(), lines.begin() + static_cast<long>(c.keep));
    dir.write("quake.v2", crlf(cut));
    ProgramResult r = run_program(dir.path(), {"quake.v2", "overwrite"});
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    // The progress up to the failure, and nothing of the failure.
    EXPECT_EQ(r.out.substr(0, sizeof kIdentification - 1), kIdentification) << c.what;
    EXPECT_EQ(r.out.find("Err"), std::string::npos) << c.what << "\n" << r.out;
    EXPECT_EQ(r.out.find("ends at line"), std::string::npos) << c.what << "\n" << r.out;
  }
}

TEST(ErrorStreams, TheQuestionAndItsRefusalAreOnStandardError) {
  ScratchDir dir;
  dir.write("quintrel.log", "old\n");
  dir.write("quake.v2", volume_file({v2_channel(1, 8)}));
  ProgramResult r = run_program(dir.path(), {"quake.v2"}, "n\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Output file \"quintrel.log\" already exists.  Overwrite it? \nAborting.\n");
}

}  // namespace
}  // namespace quintrel::testing
