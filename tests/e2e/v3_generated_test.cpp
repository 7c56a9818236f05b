// Runs the real program on V3 files written by the tests' own generator: a
// file at the size limits (50 channels of 5 dampings and 100 periods) and a
// run whose spectra column file cannot be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include "spectra/v3_builder.h"
#include "testing/test_support.h"

namespace quintrel::testing {
namespace {

// Builds V3 input from a list of channel descriptions, runs the real program on it in a scratch
// directory, and works out the expected output from the same list. The first test compares the
// console, the log, each header file and the four column files in full. The second blocks one
// column file and checks the exit status and where the message appears. Input and expected text
// share the builder's functions, so the channel list must stay unchanged between writing the input
// and the last check.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

std::string lf(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

// The name in the 12 characters the console line gives it.
std::string fit_name(std::string name) {
  // The maximum keeps a longer name whole, where a plain resize to 12 would cut it. "quake.Sa" has
  // 8 characters and gains four blanks.
  name.resize(std::max<std::size_t>(name.size(), 12), ' ');
  return name;
}

// Stations 1 to 10, then 12 to 51: the numbers skip as real ones do.
std::vector<V3Channel> fifty_channels() {
  std::vector<V3Channel> channels;
  for (int sta = 1; sta <= 51; ++sta) {
    if (sta == 11) continue;
    V3Channel c;
    c.sta = sta;
    c.damps = {0.0f, 0.02f, 0.05f, 0.1f, 0.2f};
    c.nPrds = 100;
    c.title = "Data of Sd,Sv,Sa,Pssv,ttSd,ttSv,ttSa :";
    c.skipped = 3;
    // Seventeen of the 50 stations (3, 6, up to 51) get other search text and no Fourier block, so
    // one file mixes both forms.
    if (sta % 3 == 0) {
      c.search = {"Smoothed spectra", "no amplitudes", "x", "y", "z"};
      c.fourier_block = false;
    }
    channels.push_back(c);
  }
  return channels;
}

TEST(V3GeneratedTest, FiftyChannelsOfFiveDampingsConvertCompletely) {
  std::vector<V3Channel> channels = fifty_channels();
  ScratchDir dir;
  dir.write("quake.v3", crlf(v3_file(channels)) + std::string(100, '\x1a'));

  ProgramResult r = run_program(dir.path(), {"quake.v3"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.err, "");

  std::vector<std::string> log = {
      "Quintrel  quake.v3       v2.5 1/14",
      "STATION 00101 HILLSIDE RESERVOIR",
      "EARTHQUAKE OF JAN 17, 1994 04:31 RECORD 94001-A7",
  };
  for (const V3Channel& c : channels) log.push_back(text_line(c.sta, 9));
  // Copied once the log is complete: the lines added below are expected on the console but not in
  // the log.
  std::vector<std::string> screen = log;
  const char* kinds[] = {"Sa", "Sv", "Sd", "PSV"};
  for (std::string kind : kinds) {
    screen.push_back("File " + fit_name("quake." + kind) + " prepared with250 columns of " + kind +
                     " spectra data, prds in Col 1.");
  }
  screen.push_back("(Header files for each channel are in files ChnNNNv3.Hdr)");
  screen.push_back(" ");
  EXPECT_EQ(r.out, lf(screen));

  std::map<std::string, std::string> files = read_tree(dir.path());
  EXPECT_EQ(files["quintrel.log"], lf(log));
  // input, log, header files, column files, and no lock file
  EXPECT_EQ(files.size(), 1u + 1u + 50u + 4u);
  for (const V3Channel& c : channels) {
    // Pads to three digits by hand, 1 to "001" and 51 to "051", which holds only for numbers below
    // 100.
    std::string name = "Chn" + std::string(c.sta < 10 ? "00" : "0") + std::to_string(c.sta);
    EXPECT_EQ(files[name + "v3.Hdr"], lf(header_lines(c))) << name;
    // Uses count because operator[] would add an empty entry for the absent name.
    EXPECT_EQ(files.count(name + "v3.spc"), 0u) << name;
  }

  const char* pct[] = {"00", "02", "05", "10", "20"};
  const int kind_of[] = {kV3Sa, kV3Sv, kV3Sd, kV3Psv};
  // The index g picks from kinds and kind_of alike, so the two arrays must keep the same order.
  for (int g = 0; g < 4; ++g) {
    std::string kind = kinds[g];
    std::string stem = kind == "PSV" ? " Psv" : "  " + kind;
    std::string heading = "    Prd";
    // Damping is the outer loop and channel the inner: columns 1 to 50 hold damping 00, and column
    // 51 starts 02 with the first station. The rows below must nest the same way.
    for (const char* p : pct) {
      for (const V3Channel& c : channels) {
        heading += stem + p + "%Ch" + (c.sta < 10 ? "0" : "") + std::to_string(c.sta);
      }
    }
    std::vector<std::string> want = {heading};
    for (int k = 1; k <= 100; ++k) {
      std::string row = fixed(period_of(k), 7, 3);
      for (int d = 1; d <= 5; ++d) {
        for (const V3Channel& c : channels) row += " " + spectrum_value(c.sta, kind_of[g], d, k);
      }
      want.push_back(row);
    }
    std::vector<std::string> got = lines_of(files["quake." + kind]);
    // Stops on a differing line count, 101 with the heading, so that the loop below can't index
    // past the end of got.
    ASSERT_EQ(got.size(), want.size()) << kind;
    for (std::size_t i = 0; i < want.size(); ++i) {
      ASSERT_EQ(got[i], want[i]) << "quake." << kind << " line " << i + 1;
    }
  }
}

TEST(V3GeneratedTest, UnwritableColumnFileEndsTheRun) {
  V3Channel c;
  ScratchDir dir;
  dir.write("quake.v3", crlf(v3_file({c})));
  // A directory under the output's name can't be opened as a file, whatever the user's
  // permissions.
  std::filesystem::create_directory(std::filesystem::path(dir.path()) / "quake.Sa");

  ProgramResult r = run_program(dir.path(), {"quake.v3"});
  EXPECT_EQ(r.status, 1);
  // The refusal on standard error alone.
  EXPECT_EQ(r.err, "Output file \"quake.Sa\" is a directory, not a regular file; stop\n");
  EXPECT_EQ(r.out.find("quake.Sa"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("prepared"), std::string::npos) << r.out;
  EXPECT_NE(read_file(dir.path() + "/quintrel.log")
                .find("Output file \"quake.Sa\" is a directory, not a regular file; stop"),
            std::string::npos);
}

}  // namespace
}  // namespace quintrel::testing
