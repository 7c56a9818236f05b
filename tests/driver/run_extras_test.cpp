#include "driver/run_extras.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "testing/in_process.h"
#include "testing/test_support.h"
#include "testing/volume_files.h"

namespace quintrel::testing {
namespace {

// A film channel of seven pairs 0.01 s apart, the second's time replaced by `second`.
ChannelSpec film_channel(const char* second) {
  ChannelSpec c = v1_film_channel(3, 7);
  if (second) c.pair_lines[0].replace(14, 7, second);  // a pair is 14 characters
  return c;
}

// Every operation of a run on a real disk (a workbook needs one), counted.
std::vector<FileOpRecord> run_on_disk(const std::string& input, const std::string& name,
                                      const std::vector<std::string>& words, std::string& console) {
  ScratchDir dir;
  dir.write(name, input);
  RealFileSystem disk(dir.path());
  FaultyFileSystem counted(disk);
  InProcessResult r = run_in_process(counted, words);
  console = r.console;
  EXPECT_EQ(r.status, 0) << console;
  return counted.trace();
}

long reads_of(const std::vector<FileOpRecord>& trace, const std::string& path) {
  long n = 0;
  for (const FileOpRecord& op : trace) n += op.op == FileOp::kOpenRead && op.path == path;
  return n;
}

// A finished file is read back once, for the CSV twin, the workbook's sheet, the channel
// table's peaks of a film channel and the plot page's panel together; without any of
// them it is not read back (a digital channel's peaks come from its temporary file). A
// film channel whose pairs run past the times its file announces (its first and last
// row's) is read once more for its panel alone, which places its values over the axis
// they give; pairs out of order within that axis are not.
TEST(RunExtrasTest, AFinishedFileIsReadBackOnceBetweenTheExtras) {
  const std::string v2 = volume_file({v2_channel(1, 16), v2_channel(2, 16)});
  struct Case {
    std::string input, name;
    std::vector<std::string> words;
    std::vector<std::string> written;
    long reads;
  } cases[] = {
      {volume_file({film_channel(nullptr)}), "film.v1", {}, {"film.003"}, 0},
      {volume_file({film_channel(nullptr)}), "film.v1", {"csv"}, {"film.003"}, 1},
      {volume_file({film_channel(nullptr)}), "film.v1", {"plot"}, {"film.003"}, 1},
      {volume_file({film_channel(nullptr)}), "film.v1", {"csv", "plot"}, {"film.003"}, 1},
      {volume_file({film_channel(nullptr)}), "film.v1", {"csv", "xlsx", "plot"}, {"film.003"}, 1},
      {volume_file({film_channel("  0.055")}), "film.v1", {"plot"}, {"film.003"}, 1},
      {volume_file({film_channel("  0.500")}), "film.v1", {"plot"}, {"film.003"}, 2},
      {volume_file({film_channel("  0.500")}), "film.v1", {"csv", "plot"}, {"film.003"}, 2},
      {volume_file({v1_channel(5, 16)}), "quake.v1", {}, {"quake.ac1"}, 0},
      {volume_file({v1_channel(5, 16)}), "quake.v1", {"csv"}, {"quake.ac1"}, 1},
      {volume_file({v1_channel(5, 16)}), "quake.v1", {"plot"}, {"quake.ac1"}, 1},
      {volume_file({v1_channel(5, 16)}), "quake.v1", {"csv", "xlsx", "plot"}, {"quake.ac1"}, 1},
      {v2, "quake.v2", {"plot"}, {"quake.acc", "quake.vel", "quake.dis"}, 1},
      {v2, "quake.v2", {"csv", "xlsx", "plot"}, {"quake.acc", "quake.vel", "quake.dis"}, 1},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = {c.name};
    words.insert(words.end(), c.words.begin(), c.words.end());
    std::string label;
    for (const std::string& w : words) label += w + " ";
    bool workbook = std::find(words.begin(), words.end(), "xlsx") != words.end();
    if (workbook && !kWritesWorkbooks) continue;
    std::string console;
    std::vector<FileOpRecord> trace = run_on_disk(c.input, c.name, words, console);
    for (const std::string& w : c.written) EXPECT_EQ(reads_of(trace, w), c.reads) << label << w;
    bool plot = std::find(words.begin(), words.end(), "plot") != words.end();
    EXPECT_EQ(console.find(" panel") != std::string::npos, plot) << label << "\n" << console;
  }
}

// Pair files finished out of the order their channels were read (by helpers) give their
// peaks to their own channels' rows.
TEST(RunExtrasTest, APairFileFinishedLateGivesItsOwnChannelItsPeaks) {
  MemoryRun m;
  ChannelTable table;
  RunExtras extras(m.run, &table);
  extras.take_words(false, "", "", 0);
  table.add(3, 1, "CHAN 3").kind("pairs");
  table.add(5, 1, "CHAN 5").kind("pairs");
  m.fs.files()["f.005"] = lf({"       Time  v1Achn005", "      0.000      2.500"});
  m.fs.files()["f.003"] = lf({"       Time  v1Achn003", "      0.010     -1.250"});
  for (int station : {5, 3}) {
    std::string name = "f.00" + std::to_string(station);
    m.run.news.finished(FinishedFile{name, "pairs", CellLayout{{11, 11}, {11, 11}}, station});
  }
  const KindFacts& three = *table.rows()[0].find("pairs");
  const KindFacts& five = *table.rows()[1].find("pairs");
  EXPECT_NEAR(three.peak_value, -1.25, 1e-6);
  EXPECT_EQ(three.peak_column, "v1Achn003");
  EXPECT_NEAR(five.peak_value, 2.5, 1e-6);
  EXPECT_EQ(five.peak_column, "v1Achn005");
}

TEST(RunExtrasTest, APairFileGivesItsChannelsPeaksFromTheSameReading) {
  MemoryRun m;
  ChannelTable table;
  RunExtras extras(m.run, &table);
  extras.take_words(true, "", "", 0);
  table.add(3, 1, "CHAN 3").kind("pairs");
  // Column ruler:       1234567890123456789012
  m.fs.files()["f.003"] = lf({"       Time  v1Achn003", "      0.000     -0.120",
                              "      0.010     12.345", "      0.020      -13.5"});
  m.run.news.finished(FinishedFile{"f.003", "pairs", CellLayout{{11, 11}, {11, 11}}, 3});
  const KindFacts& f = *table.rows()[0].find("pairs");
  EXPECT_EQ(f.first_time, 0.0);
  EXPECT_NEAR(f.last_time, 0.02, 1e-7);
  EXPECT_NEAR(f.peak_value, -13.5, 1e-6);
  EXPECT_NEAR(f.peak_time, 0.02, 1e-7);
  EXPECT_EQ(f.peak_column, "v1Achn003");
  EXPECT_EQ(m.file("f.003.csv"),
            "Time,v1Achn003\r\n0.000,-0.120\r\n0.010,12.345\r\n0.020,-13.5\r\n");
  EXPECT_EQ(m.finish(), "File f.003.csv written as the CSV twin of f.003 (3 rows).\n");
}

}  // namespace
}  // namespace quintrel::testing
