/*
 * Checks the facts kept about each channel (counts, times, steps and peaks), first by filling the
 * table by hand and then by running conversions on files held in memory. A conversion test builds
 * channels with chosen values, stores them as a volume file, and attaches a table to the run
 * through RunExtras before the conversion starts. The conversion fills the table as it goes, and
 * the test reads the rows after the run has finished. The table belongs to the test and outlives
 * the run's use of it.
 */
#include "columns/channel_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "driver/channel_splitter.h"
#include "driver/run_extras.h"
#include "spectra/v3_builder.h"
#include "spectra/v3_conversion.h"
#include "support/command_runner.h"
#include "support/text.h"
#include "testing/volume_files.h"

namespace quintrel {
namespace {

using testing::ChannelSpec;
using testing::MemoryRun;
using testing::v1_film_channel;
using testing::v2_channel;
using testing::volume_file;

TEST(ChannelTableTest, PeakIsTheFirstLargestAbsoluteValue) {
  // Comparisons with a NaN are false, so a NaN taken as the first peak would keep out the values
  // after it. The row with NaN at both ends expects -0.25, the one real number between them.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Taken {
    double time, value;
    const char* column;
  };
  // has_peak is needed because a peak of 0 is ambiguous: the empty row and the row with the single
  // value 0.0 both give 0, but just the latter has a peak. In the third row 1.5, -2.5 and 2.0 give
  // the size 2.5, the signed value -2.5 and its time 0.01.
  struct Case {
    std::vector<Taken> taken;
    bool has_peak;
    double peak, value, time;
    const char* column;
  } cases[] = {
      {{}, false, 0, 0, 0, ""},
      {{{0.0, 0.0, "a"}}, true, 0, 0, 0.0, "a"},
      {{{0.0, 1.5, "a"}, {0.01, -2.5, "a"}, {0.02, 2.0, "a"}}, true, 2.5, -2.5, 0.01, "a"},
      {{{0.0, -3.0, "a"}, {0.5, 3.0, "b"}}, true, 3.0, -3.0, 0.0, "a"},  // a tie keeps the first
      {{{0.0, nan, "a"}, {0.1, -0.25, "b"}, {0.2, nan, "c"}}, true, 0.25, -0.25, 0.1, "b"},
      {{{0.0, 1e-30, "a"}, {7.5, -1e30, "b"}}, true, 1e30, -1e30, 7.5, "b"},
  };
  for (const Case& c : cases) {
    KindFacts f;
    for (const Taken& t : c.taken) f.take(t.time, t.value, t.column);
    std::string row = std::to_string(c.taken.size()) + " values, peak " + std::to_string(c.peak);
    EXPECT_EQ(f.has_peak, c.has_peak) << row;
    EXPECT_EQ(f.peak, c.peak) << row;
    EXPECT_EQ(f.peak_value, c.value) << row;
    EXPECT_EQ(f.peak_time, c.time) << row;
    EXPECT_EQ(f.peak_column, c.column) << row;
  }
}

TEST(ChannelTableTest, RowsKeepTheFileOrderAndKindsTheirFirstPlace) {
  // kind() makes an entry the first time a name is asked for and returns the same entry later, so
  // the count 5 becomes 6 and the bare call for "vel" adds a second kind. find() makes nothing and
  // returns null for "dis". Rows stay in the order added, here 14 before 3, and trailing blanks of
  // the identification are dropped.
  ChannelTable t;
  t.add(14, 2, "CHAN 14: N00E   ").kind("acc").count = 5;
  t.row(0).kind("vel");
  t.row(0).kind("acc").count += 1;
  t.add(3, 3, "CHN 3").kind("Sa");
  ASSERT_EQ(t.rows().size(), 2u);
  EXPECT_EQ(t.rows()[0].identification, "CHAN 14: N00E");
  EXPECT_EQ(t.rows()[0].kinds.size(), 2u);
  EXPECT_EQ(t.rows()[0].find("acc")->count, 6);
  EXPECT_EQ(t.rows()[0].find("dis"), nullptr);
  EXPECT_EQ(t.kind_names(), (std::vector<std::string>{"acc", "vel", "Sa"}));
  EXPECT_EQ(step_source_word(StepSource::kHeader), "header");
  EXPECT_EQ(step_source_word(StepSource::kAnnouncingLine), "announcing line");
  EXPECT_EQ(step_source_word(StepSource::kNone), "");
}

// Runs the V1/V2 conversion over `file` with a channel table.
void split(MemoryRun& m, ChannelTable& table, const std::string& file) {
  // Made before the splitter so that the table is in place while the channels are read. It is
  // local and ends with this function, so callers look at their own table and not at the run.
  RunExtras extras(m.run, &table);
  m.fs.files()["quake.v2"] = file;
  ChannelSplitter splitter(m.run, "quake.v2", 0);
  splitter.split(m.open_input("quake.v2"));
  m.finish();
}

TEST(ChannelTableTest, V2ChannelsGiveEveryValueTheirPeak) {
  ChannelSpec a = v2_channel(12, 4, 0.01), b = v2_channel(13, 3, 0.01);
  // Text line 8 (nVol + 6) is a channel's identification line.
  a.text[7] = fit("CHANNEL 12:  N00E   PEAK ACCEL, VELOC, DISPL IN REAL HEADER", 81);
  b.text[7] = fit("CHANNEL 13:  UP", 81);
  // The fourth value of channel 12 is past the rows of the column files: it still counts.
  a.blocks[0].fields = {"    -2.473", "     1.370", "   -18.925", "   -30.500"};
  // Three ways to write an exponent, then a blank field: the values are 1.05, 1.234 and 0.15. The
  // blank still counts, since four velocity values are expected, and the peak is 1.234 at the
  // second time, 0.01.
  a.blocks[1].fields = {"  .105E 01", "0.1234D+01", "    1.5-01", "          "};
  // With nothing but zeros there is still a peak: 0 at the first time.
  a.blocks[2].fields = {"     0.000", "     0.000", "     0.000", "     0.000"};
  // 0.125 and -0.125 are equally large, so the first one is kept with its sign and time 0.
  b.blocks[0].fields = {"     0.125", "    -0.125", "     0.100"};
  b.blocks[1].fields = {"     1.000", "     2.000", "     3.000"};
  // The asterisks give no number but keep their place in time, so -7.250 falls at 0.01 and the
  // count stays 3. The equal 7.250 after it does not replace it.
  b.blocks[2].fields = {"  ********", "    -7.250", "     7.250"};
  for (ChannelSpec* c : {&a, &b}) {
    for (int k = 0; k < 3; ++k) {
      c->blocks[k].announce = fit(c->blocks[k].announce, 81);
    }
  }
  MemoryRun m;
  ChannelTable table;
  split(m, table, volume_file({a, b}));
  ASSERT_EQ(table.rows().size(), 2u);
  const ChannelRow& r12 = table.rows()[0];
  EXPECT_EQ(r12.station, 12);
  EXPECT_EQ(r12.volume, 2);
  EXPECT_FALSE(r12.film);
  EXPECT_EQ(r12.identification, "CHANNEL 12:  N00E   PEAK ACCEL, VELOC, DISPL IN REAL HEADER");
  ASSERT_EQ(r12.kinds.size(), 3u);
  struct Want {
    std::size_t row;
    const char* kind;
    long count;
    double last_time;
    bool has_peak;
    double peak_value, peak_time;
    const char* column;
  } wants[] = {
      {0, "acc", 4, 0.03, true, -30.5, 0.03, "A_ch012"},
      {0, "vel", 4, 0.03, true, 1.234, 0.01, "V_ch012"},  // "E 00", "D" and bare-sign exponents
      {0, "dis", 4, 0.03, true, 0.0, 0.0, "D_ch012"},
      {1, "acc", 3, 0.02, true, 0.125, 0.0, "A_ch013"},
      {1, "vel", 3, 0.02, true, 3.0, 0.02, "V_ch013"},
      {1, "dis", 3, 0.02, true, -7.25, 0.01, "D_ch013"},  // asterisks are no value
  };
  for (const Want& w : wants) {
    const KindFacts* f = table.rows()[w.row].find(w.kind);
    ASSERT_NE(f, nullptr) << w.kind;
    std::string what = std::string(w.kind) + " of row " + std::to_string(w.row);
    EXPECT_EQ(f->count, w.count) << what;
    // Steps and times are compared as floats, because .01 has no exact binary form and may have
    // passed through single precision.
    EXPECT_FLOAT_EQ(static_cast<float>(f->step), 0.01f) << what;
    EXPECT_EQ(f->step_from, StepSource::kHeader) << what;
    EXPECT_EQ(f->first_time, 0.0) << what;
    EXPECT_FLOAT_EQ(static_cast<float>(f->last_time), static_cast<float>(w.last_time)) << what;
    EXPECT_EQ(f->has_peak, w.has_peak) << what;
    // Compared exactly: the peak has to be the double nearest to the digits in the file. A detour
    // through float would alter 1.234.
    EXPECT_EQ(f->peak_value, w.peak_value) << what;
    EXPECT_EQ(f->peak, std::fabs(w.peak_value)) << what;
    EXPECT_FLOAT_EQ(static_cast<float>(f->peak_time), static_cast<float>(w.peak_time)) << what;
    EXPECT_EQ(f->peak_column, w.column) << what;
  }
}

TEST(ChannelTableTest, TheStepIsTheOneTheTimeColumnTakes) {
  // The header holds .200 for the displacement; its announcing line states .020, which the
  // time column takes. Velocity's line states what the header holds.
  ChannelSpec c = v2_channel(7, 3, 0.01);
  // This entry of the real header is the displacement's step. It is set to disagree with the
  // announcing line below, so the test can tell which of the two was taken.
  c.rhdr[74] = 0.2;
  // The line agrees with the header here, and the source is then reported as the header.
  c.blocks[1].announce =
      fit("     3 POINTS OF VELOC DATA EQUALLY SPACED AT  .010 SEC, IN CM/SEC.  (8F10.3)", 81);
  c.blocks[2].announce =
      fit("     3 POINTS OF DISPL DATA EQUALLY SPACED AT  .020 SEC, IN CM.  (8F10.3)", 81);
  // The last time is the step times the count less one: 2 x .020 = .040. With the header's .200 it
  // would have been .400. The peak, -3.000, is the last value and so has that time too.
  c.blocks[2].fields = {"     1.000", "     2.000", "    -3.000"};
  MemoryRun m;
  ChannelTable table;
  split(m, table, volume_file({c}));
  ASSERT_EQ(table.rows().size(), 1u);
  struct Want {
    const char* kind;
    float step;
    StepSource from;
    float last_time;
  } wants[] = {
      {"acc", 0.01f, StepSource::kHeader, 0.02f},
      {"vel", 0.01f, StepSource::kHeader, 0.02f},
      {"dis", 0.02f, StepSource::kAnnouncingLine, 0.04f},
  };
  for (const Want& w : wants) {
    const KindFacts* f = table.rows()[0].find(w.kind);
    ASSERT_NE(f, nullptr) << w.kind;
    EXPECT_FLOAT_EQ(static_cast<float>(f->step), w.step) << w.kind;
    EXPECT_EQ(f->step_from, w.from) << w.kind;
    EXPECT_FLOAT_EQ(static_cast<float>(f->last_time), w.last_time) << w.kind;
  }
  const KindFacts* dis = table.rows()[0].find("dis");
  EXPECT_EQ(dis->peak_value, -3.0);
  EXPECT_FLOAT_EQ(static_cast<float>(dis->peak_time), 0.04f);
  // The text keeps the digits as the file wrote them, without the blanks in front; a number
  // printed again could lose the zeros.
  EXPECT_EQ(dis->peak_text, "-3.000");
}

// No RunExtras is made here, so the run has no table, and the conversion must still write its
// column file.
TEST(ChannelTableTest, WithoutATableNothingIsReadBack) {
  MemoryRun m;
  m.fs.files()["quake.v2"] = volume_file({v2_channel(12, 4, 0.01)});
  ChannelSplitter splitter(m.run, "quake.v2", 0);
  splitter.split(m.open_input("quake.v2"));
  m.finish();
  EXPECT_EQ(m.run.news.channel_table(), nullptr);
  EXPECT_TRUE(m.fs.files().count("quake.acc"));
}

TEST(ChannelTableTest, FilmPairsGiveTheirTimesAndPeak) {
  // Pair i: time i x 0.01, acceleration ((37 i + 3) mod 200 - 100) / 100: for 7 pairs
  // -0.97 -0.60 -0.23 0.14 0.51 0.88 -0.75; the largest is -0.97 at 0.000.
  ChannelSpec c = v1_film_channel(3, 7);
  ChannelSpec d = v1_film_channel(5, 3);  // -0.95 -0.58 -0.21
  MemoryRun m;
  ChannelTable table;
  split(m, table, volume_file({c, d}));
  ASSERT_EQ(table.rows().size(), 2u);
  struct Want {
    int station;
    long count;
    double last_time, peak_value;
    const char* column;
  } wants[] = {{3, 7, 0.06, -0.97, "v1Achn003"}, {5, 3, 0.02, -0.95, "v1Achn005"}};
  for (std::size_t i = 0; i < 2; ++i) {
    const ChannelRow& r = table.rows()[i];
    EXPECT_EQ(r.station, wants[i].station);
    EXPECT_EQ(r.volume, 1);
    EXPECT_TRUE(r.film);
    const KindFacts* f = r.find("pairs");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->count, wants[i].count);
    // Film pairs carry a time with each value, so there is no step to report.
    EXPECT_EQ(f->step_from, StepSource::kNone);
    EXPECT_EQ(f->first_time, 0.0);
    EXPECT_EQ(f->last_time, wants[i].last_time);
    EXPECT_EQ(f->peak_value, wants[i].peak_value);
    EXPECT_EQ(f->peak_time, 0.0);
    EXPECT_EQ(f->peak_column, wants[i].column);
  }
}

TEST(ChannelTableTest, SpectraPeaksNameTheirDamping) {
  // Values 1.<kind+1><damping><period in 3 digits>, negative for even periods: with two
  // dampings and two periods the largest Sa is -1.32002, damping 2 (5%), period 0.080.
  testing::V3Channel one, two;
  // The station number is also the first digit of the values, which is why the second channel's Sa
  // peak is -2.32002 where the first has -1.32002.
  one.sta = 1;
  two.sta = 2;
  MemoryRun m;
  ChannelTable table;
  RunExtras extras(m.run, &table);
  m.fs.files()["quake.v3"] = testing::crlf(testing::v3_file({one, two}));
  FileDeleter runner(m.run.temporaries, m.run.outputs);
  vol3_quintrel(m.run, "quake.v3", runner, 0);
  m.finish();
  ASSERT_EQ(table.rows().size(), 2u);
  EXPECT_EQ(table.rows()[1].station, 2);
  EXPECT_EQ(table.rows()[1].volume, 3);
  EXPECT_EQ(table.rows()[1].identification, "CHN 2: 90 DEG, FREE FIELD");
  EXPECT_EQ(table.kind_names(), (std::vector<std::string>{"Sa", "Sv", "Sd", "PSV"}));
  struct Want {
    std::size_t row;
    const char* kind;
    double peak_value;
    const char* column;
  } wants[] = {
      {0, "Sa", -1.32002, "Sa05%Ch01"}, {0, "Sv", -1.22002, "Sv05%Ch01"},
      {0, "Sd", -1.12002, "Sd05%Ch01"}, {0, "PSV", -1.42002, "Psv05%Ch01"},
      {1, "Sa", -2.32002, "Sa05%Ch02"},
  };
  for (const Want& w : wants) {
    const KindFacts* f = table.rows()[w.row].find(w.kind);
    ASSERT_NE(f, nullptr) << w.kind;
    // The count is the number of periods, not of values: two dampings at two periods make four
    // values of Sa, yet 2 is expected.
    EXPECT_EQ(f->count, 2) << w.kind;
    EXPECT_EQ(f->step_from, StepSource::kNone) << w.kind;
    // For spectra the time members hold periods, here .04 to .08.
    EXPECT_FLOAT_EQ(static_cast<float>(f->first_time), 0.04f) << w.kind;
    EXPECT_FLOAT_EQ(static_cast<float>(f->last_time), 0.08f) << w.kind;
    EXPECT_EQ(f->peak_value, w.peak_value) << w.kind;
    EXPECT_FLOAT_EQ(static_cast<float>(f->peak_time), 0.08f) << w.kind;
    EXPECT_EQ(f->peak_column, w.column) << w.kind;
  }
}

}  // namespace
}  // namespace quintrel
