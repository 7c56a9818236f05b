// Runs the real program on V1 and V2 files written by the tests' own builder:
// the 50-channel limit, the 51st channel that stops the run, and a large file
// that must convert in one pass without its memory growing with the values.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "testing/test_support.h"
#include "testing/volume_files.h"

namespace quintrel::testing {
namespace {

bool ends_with(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string three(int chn) {
  std::string s = std::to_string(chn);
  return std::string(3 - s.size(), '0') + s;
}

// Stations 1 to 10, then 12 on: the numbers skip as real ones do. Counts differ.
std::vector<ChannelSpec> v2_channels(int n) {
  std::vector<ChannelSpec> chans;
  for (int sta = 1; static_cast<int>(chans.size()) < n; ++sta) {
    if (sta == 11) continue;
    chans.push_back(v2_channel(sta, 20 + sta % 7, 0.01));
  }
  return chans;
}

TEST(V12GeneratedTest, FiftyChannelsConvertCompletely) {
  std::vector<ChannelSpec> chans = v2_channels(50);
  ScratchDir dir;
  dir.write("quake.v2", volume_file(chans) + std::string(60, '\x1a'));
  ProgramResult r = run_program(dir.path(), {"quake.v2"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.err, "");
  // Counts 20 + station mod 7: station 7 and every seventh after it hold the 20 values
  // each column file gets; the others' last values are named, grouped by their count,
  // on lines of at most 139 characters broken after a comma.
  const std::string dropped =
      " ends at row 20 with the shortest channel: "
      "value 21 of Chn 1, Chn 8, Chn 15, Chn 22, Chn 29, Chn 36, Chn 43 and Chn 50,\n"
      "  values 21 to 22 of Chn 2, Chn 9, Chn 16, Chn 23, Chn 30, Chn 37, Chn 44 and Chn 51, "
      "values 21 to 23 of Chn 3, Chn 10, Chn 17, Chn 24,\n"
      "  Chn 31, Chn 38 and Chn 45, values 21 to 24 of Chn 4, Chn 18, Chn 25, Chn 32, Chn 39 and "
      "Chn 46, values 21 to 25 of Chn 5, Chn 12, Chn 19,\n"
      "  Chn 26, Chn 33, Chn 40 and Chn 47, and values 21 to 26 of Chn 6, Chn 13, Chn 20, Chn 27, "
      "Chn 34, Chn 41 and Chn 48 are not in it\n";
  std::string log = read_file(dir.path() + "/quintrel.log");
  EXPECT_TRUE(
      ends_with(log,
                "TEXT LINE 08 OF CHN 051\n"
                "File quake.acc written with 50 columns of accel data, and time in Col 1.\n"
                "quake.acc" +
                    dropped +
                    "File quake.vel written with 50 columns of veloc data, and time in Col 1.\n"
                    "quake.vel" +
                    dropped +
                    "File quake.dis written with 50 columns of displ data, and time in Col 1.\n"
                    "quake.dis" +
                    dropped + "Headers for each channel are in file ChnNNNv2.hdr\n"))
      << log;

  std::map<std::string, std::string> files = read_tree(dir.path());
  EXPECT_EQ(files.size(), 50u + 3u + 2u);  // no lock file is left
  for (const ChannelSpec& c : chans) {
    EXPECT_TRUE(files.count("Chn" + three(c.ihdr[2]) + "v2.Hdr")) << c.ihdr[2];
  }
  // 20 values is the smallest count; the last row joins value 20 of every channel.
  std::string heading = "    Time ", last = "   0.190 ";
  for (const ChannelSpec& c : chans) {
    heading += "   D_ch" + three(c.ihdr[2]);
    last += c.blocks[2].fields[19];
  }
  const std::string& dis = files["quake.dis"];
  EXPECT_EQ(dis.substr(0, dis.find('\n')), heading);
  EXPECT_EQ(std::count(dis.begin(), dis.end(), '\n'), 21);
  EXPECT_TRUE(ends_with(dis, last + "\n"));
}

TEST(V12GeneratedTest, TheFiftyFirstChannelStopsTheRun) {
  std::vector<ChannelSpec> chans = v2_channels(51);
  ScratchDir dir;
  dir.write("quake.v2", volume_file(chans));
  ProgramResult r = run_program(dir.path(), {"quake.v2"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(ends_with(r.out, "TEXT LINE 08 OF CHN 051\n")) << r.out;
  // The 51st channel begins on the line after the 50 before it.
  std::string fifty = volume_file(std::vector<ChannelSpec>(chans.begin(), chans.end() - 1));
  long first = std::count(fifty.begin(), fifty.end(), '\n') + 1;
  EXPECT_EQ(r.err, "More that 50 chns - stop\n  line " + std::to_string(first) +
                       " of quake.v2: \"CORRECTED ACCELEROGRAM DATA\" begins a channel 51; 50 "
                       "are read at most\n");
  std::map<std::string, std::string> files = read_tree(dir.path());
  // Headers and temporary files of the first 50 channels stay; no column file is written.
  EXPECT_EQ(files.size(), 50u * 4u + 2u);  // and no lock file
  EXPECT_TRUE(files.count("D_chn.051"));
  EXPECT_FALSE(files.count("Chn052v2.Hdr"));
  EXPECT_FALSE(files.count("quake.acc"));
  EXPECT_EQ(files["quintrel.log"].find("Headers for each"), std::string::npos);
}

// Writes `n` channels of `npts` values a block straight to disk.
void write_large_v2(const std::string& path, int n, int npts) {
  std::ofstream out(path, std::ios::binary);
  for (int sta = 1; sta <= n; ++sta) {
    ChannelSpec c = v2_channel(sta, npts);
    c.blocks[1] = make_block("VELOC", npts, 5, 15, "(1p5e15.7)", sta + 1000);
    for (const std::string& l : c.lines()) out << l << "\r\n";
  }
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// The converter's own peak, from the last line of the measuring launcher.
long peak_kb(const ProgramResult& r) {
  std::size_t at = r.err.rfind("peak kB ");
  return at == std::string::npos ? -1 : std::stol(r.err.substr(at + 8));
}

TEST(V12GeneratedTest, LargeFilesStreamWithFlatMemory) {
  ScratchDir dir;
  const int nchn = 50, npts = 30000;
  write_large_v2(dir.path() + "/big.v2", nchn, npts);
  ProgramResult r = run_executable(QUINTREL_PEAK_MEMORY, dir.path(), {QUINTREL_BINARY, "big.v2"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::string vel = read_file(dir.path() + "/big.vel");
  EXPECT_EQ(std::count(vel.begin(), vel.end(), '\n'), npts + 1);
  EXPECT_EQ(vel.size(), 9u + 50u * 10u + 1u + npts * (9u + 50u * 15u + 1u));
  // The input is about 50 MB; the run must hold far less than that. (The
  // sanitizers' own memory says nothing about the program's.)
  long kb = peak_kb(r);
  EXPECT_GT(kb, 0) << r.err;
  if (!kSanitized) {
    EXPECT_LT(kb, 40 * 1024);
  }
}

}  // namespace
}  // namespace quintrel::testing
