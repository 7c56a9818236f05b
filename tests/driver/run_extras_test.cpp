#include "driver/run_extras.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/in_process.h"
#include "testing/volume_files.h"

namespace quintrel::testing {
namespace {

long reads_of(const FaultyRun& run, const std::string& path) {
  long n = 0;
  for (const FileOpRecord& op : run.trace) n += op.op == FileOp::kOpenRead && op.path == path;
  return n;
}

// A finished file is read back once for the CSV twin and the channel table's peaks;
// the page's panel reads it on its own, once for its time axis and once for its traces.
TEST(RunExtrasTest, AFinishedFileIsReadBackOnceBetweenTheExtras) {
  // A pair file gives the channel table its peaks (a digital channel's come from its
  // temporary file); the page reads each file twice.
  struct Case {
    const char* input;
    std::vector<std::string> words;
    const char* written;
    long reads;
  } cases[] = {
      {"film.v1", {}, "film.003", 0},           {"film.v1", {"csv"}, "film.003", 1},
      {"film.v1", {"plot"}, "film.003", 1 + 2}, {"film.v1", {"csv", "plot"}, "film.003", 1 + 2},
      {"quake.v1", {}, "quake.ac1", 0},         {"quake.v1", {"csv"}, "quake.ac1", 1},
      {"quake.v1", {"plot"}, "quake.ac1", 2},   {"quake.v1", {"csv", "plot"}, "quake.ac1", 1 + 2},
  };
  for (const Case& c : cases) {
    std::string input(c.input);
    ChannelSpec channel = input == "film.v1" ? v1_film_channel(3, 7) : v1_channel(5, 16);
    std::vector<std::string> words = {input};
    words.insert(words.end(), c.words.begin(), c.words.end());
    std::string label;
    for (const std::string& w : words) label += w + " ";
    FaultyRun run = run_with_faults(volume_file({channel}), words);
    ASSERT_EQ(run.result.status, 0) << label << "\n" << run.result.console;
    EXPECT_EQ(reads_of(run, c.written), c.reads) << label;
  }
}

TEST(RunExtrasTest, APairFileGivesItsChannelsPeaksFromTheSameReading) {
  MemoryRun m;
  ChannelTable table;
  RunExtras extras(m.run, &table);
  extras.take_words(true, "", false, 0);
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
