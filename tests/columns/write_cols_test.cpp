/*
 * Checks how ColumnFileWriter joins one temporary file per channel into a single file with a time
 * column in front. A test puts files such as "A_chn.001" into the in-memory file system, calls
 * write_cols() with the channels, row count, time step and field widths, and reads the result
 * after finish() or drop_all(). Other tests cover the names, the summaries, the reuse of units and
 * the stops on missing or short input. The last one fills many channels in parallel groups and
 * demands the same bytes and the same error whichever way the groups are run.
 */
#include "columns/write_cols.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "driver/run_extras.h"
#include "platform/shared_work.h"
#include "platform/stop.h"
#include "testing/volume_files.h"

namespace quintrel {
namespace {

using testing::lf;
using testing::MemoryRun;

// "A1" has an extension of its own, and the unlisted kind "X" falls back to ".acc". The heading
// opens with nine characters for the time; a channel then adds nine for "A1" or ten for a
// one-letter kind, whatever the widths of the data are. With no channels the nine characters stand
// alone.
TEST(WriteColsTest, ExtensionAndHeadingByKind) {
  struct Case {
    const char* avd;
    std::vector<int> chns;
    const char* ext;
    const char* heading;
  } cases[] = {
      {"A1", {1, 2, 3}, ".ac1", "    Time  A1_ch001 A1_ch002 A1_ch003"},
      {"V", {1, 2}, ".vel", "    Time    V_ch001   V_ch002"},
      {"A", {12}, ".acc", "    Time    A_ch012"},
      {"D", {14, 15, 16}, ".dis", "    Time    D_ch014   D_ch015   D_ch016"},
      {"X", {7}, ".acc", "    Time    X_ch007"},
      {"A", {}, ".acc", "    Time "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(column_extension(c.avd), c.ext) << c.avd;
    EXPECT_EQ(column_heading(c.avd, c.chns), c.heading) << c.avd;
  }
}

// Temporary files of kind `letter` for channels 1, 2, 3 of `n` lines each.
void put_tmpfiles(MemoryRun& m, char letter, int n, int width) {
  for (int chn = 1; chn <= 3; ++chn) {
    std::vector<std::string> lines;
    // Channel 2 holds 2000, 2001 and so on, so a value tells both its channel and its line.
    for (int i = 0; i < n; ++i) lines.push_back(testing::field_text(width, chn * 1000 + i));
    m.fs.files()[std::string(1, letter) + "_chn.00" + std::to_string(chn)] = lf(lines);
  }
}

TEST(WriteColsTest, JoinsChannelsRowByRow) {
  MemoryRun m;
  // Column ruler:  123456789012345678901234567890
  m.fs.files()["A_chn.001"] = lf({"  -123.456", "     0.001", "-10.468224", "  surplus"});
  m.fs.files()["A_chn.002"] = lf({"     0.456", "-5.2205551", "  1000.000"});
  m.fs.files()["quake.acc"] = "an old file\n";
  ColumnFileWriter w(m.run);
  // Fields are joined by width with no separator, so a value that fills its ten characters, like
  // -5.2205551, touches the one before it.
  const int chns[] = {1, 2}, widths[] = {10, 10};
  // The last argument turns the trace on. The trace lines show up in the console text but not in
  // the log.
  w.write_cols("quake.v2", "A", 2, chns, 3, 0.005f, widths, 1);
  EXPECT_EQ(m.finish(),
            " >>In write_cols, avd = A\n"
            "File quake.acc written with  2 columns of accel data, and time in Col 1.\n"
            " <<Leaving write_cols\n");
  EXPECT_EQ(m.file("quake.acc"),
            lf({"    Time    A_ch001   A_ch002", "   0.000   -123.456     0.456",
                "   0.005      0.001-5.2205551", "   0.010 -10.468224  1000.000"}));
  EXPECT_EQ(m.file("quintrel.log"),
            "File quake.acc written with  2 columns of accel data, and time in Col 1.\n");
  // The temporary files stay for the clean-up at the end of the run.
  EXPECT_NE(m.file("A_chn.002"), "");
}

TEST(WriteColsTest, NamesAndSummariesByKind) {
  // The output name drops the folder and everything from the first dot of the file name on:
  // "data/quake.v2.bak" gives "quake.vel".
  struct Case {
    const char* infile;
    const char* avd;
    const char* name;
    const char* heading;
    const char* summary;
  } cases[] = {
      {"quake.v2", "V", "quake.vel", "    Time    V_ch001   V_ch002   V_ch003",
       "File quake.vel written with  3 columns of veloc data, and time in Col 1."},
      {"quake.v2", "D", "quake.dis", "    Time    D_ch001   D_ch002   D_ch003",
       "File quake.dis written with  3 columns of displ data, and time in Col 1."},
      {"quake.v1", "A1", "quake.ac1", "    Time  A1_ch001 A1_ch002 A1_ch003",
       "File quake.ac1 written with  3 columns of accel data, and time in Col 1."},
      {"quake", "A", "quake.acc", "    Time    A_ch001   A_ch002   A_ch003",
       "File quake.acc written with  3 columns of accel data, and time in Col 1."},
      {"data/quake.v2.bak", "V", "quake.vel", "    Time    V_ch001   V_ch002   V_ch003",
       "File quake.vel written with  3 columns of veloc data, and time in Col 1."},
  };
  for (const Case& c : cases) {
    MemoryRun m;
    m.fs.files()["data/quake.v2.bak"] = "";
    // The temporary files are named by the first letter alone, so "A1" and "A" both read "A_chn"
    // files.
    put_tmpfiles(m, c.avd[0], 2, 10);
    ColumnFileWriter w(m.run);
    const int chns[] = {1, 2, 3}, widths[] = {10, 10, 10};
    w.write_cols(c.infile, c.avd, 3, chns, 2, 0.01f, widths, 0);
    EXPECT_EQ(m.finish(), std::string(c.summary) + "\n") << c.name;
    std::string file = m.file(c.name);
    EXPECT_EQ(file.substr(0, file.find('\n')), c.heading) << c.name;
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 3) << c.name;
  }
}

TEST(WriteColsTest, ValuesLeftOutAreLoggedAfterTheSummary) {
  MemoryRun m;
  RunExtras extras(m.run);
  // Asking for CSV twins puts a third message in the log, which fixes the order: summary, left-out
  // values, twin.
  extras.take_words(true, "", "", 0);
  put_tmpfiles(m, 'A', 5, 10);
  ColumnFileWriter w(m.run);
  // counts says how many values a channel has. Three rows are written, so channel 2 with 5 loses
  // values 4 and 5, and channel 3 with 4 loses value 4. The temporary files hold five lines each,
  // so the numbers in the message can't come from their length.
  const int chns[] = {1, 2, 3}, widths[] = {10, 10, 10}, counts[] = {3, 5, 4};
  w.write_cols("quake.v2", "A", 3, chns, 3, 0.01f, widths, 0, counts);
  m.finish();
  EXPECT_EQ(
      m.file("quintrel.log"),
      "File quake.acc written with  3 columns of accel data, and time in Col 1.\n"
      "quake.acc ends at row 3 with the shortest channel: values 4 to 5 of Chn 2, and value 4 "
      "of Chn 3 are not in it\n"
      "File quake.acc.csv written as the CSV twin of quake.acc (3 rows).\n");
  // The column file itself still ends with the shortest channel.
  std::string file = m.file("quake.acc");
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 4);
}

TEST(WriteColsTest, TimeColumn) {
  // The time of a row is (row - 1) * dt: row 2001 at 0.005 gives 10.000. At 5000 the third row
  // reaches 10000.000, nine characters, and the row grows by one instead of losing a digit.
  struct Case {
    float dt;
    int row;
    const char* time;
  } cases[] = {
      {0.005f, 1, "   0.000"},
      {0.005f, 2, "   0.005"},
      {0.005f, 3, "   0.010"},
      {0.005f, 2001, "  10.000"},
      {0.01f, 1001, "  10.000"},
      {0.02f, 4, "   0.060"},
      // A time too wide for 8 characters is written in full.
      {5000.0f, 2, "5000.000"},
      {5000.0f, 3, "10000.000"},
      {2.5f, 40001, "100000.000"},
  };
  for (const Case& c : cases) {
    MemoryRun m;
    std::string lines;
    for (int i = 0; i < c.row; ++i) lines += "   1.0\n";
    m.fs.files()["A_chn.001"] = lines;
    ColumnFileWriter w(m.run);
    const int chns[] = {1}, widths[] = {6};
    w.write_cols("q.v1", "A1", 1, chns, c.row, c.dt, widths, 0);
    m.finish();
    std::string file = m.file("q.ac1");
    // Starting the search at size - 2 steps over the final line end and finds the one before the
    // last row; for row 1 that is the end of the heading.
    std::size_t last = file.rfind('\n', file.size() - 2);
    // A blank separates the time from the first field; with the three blanks inside the
    // six-character field it makes the four seen here.
    EXPECT_EQ(file.substr(last + 1), std::string(c.time) + "    1.0\n")
        << "dt " << c.dt << " row " << c.row;
  }
}

TEST(WriteColsTest, EachChannelKeepsItsOwnWidth) {
  MemoryRun m;
  m.fs.files()["D_chn.001"] = lf({"  -123.456", "     1.000"});
  m.fs.files()["D_chn.002"] = lf({" -12.345", "   0.001"});
  // The first value is 19 characters and a blank. That blank belongs to the field of 20 and must
  // be kept, or the row would come out short.
  m.fs.files()["D_chn.003"] = lf({"-1234567.8901234567 ", "12345678901234567890"});
  ColumnFileWriter w(m.run);
  const int chns[] = {1, 2, 3}, widths[] = {10, 8, 20};
  w.write_cols("quake.v2", "D", 3, chns, 2, 0.005f, widths, 0);
  m.finish();
  EXPECT_EQ(m.file("quake.dis"), lf({"    Time    D_ch001   D_ch002   D_ch003",
                                     "   0.000   -123.456 -12.345-1234567.8901234567 ",
                                     "   0.005      1.000   0.00112345678901234567890"}));
}

TEST(WriteColsTest, ShortLinesReadAsBlankFilled) {
  MemoryRun m;
  // The field is eight wide: "  1.5" gets three blanks at its end and the empty line becomes eight
  // blanks. A line that is there but short is thus no error, unlike a line that is missing.
  m.fs.files()["A_chn.001"] = lf({"  1.5", ""});
  ColumnFileWriter w(m.run);
  const int chns[] = {1}, widths[] = {8};
  w.write_cols("q.v1", "A1", 1, chns, 2, 0.5f, widths, 0);
  m.finish();
  EXPECT_EQ(m.file("q.ac1"), lf({"    Time  A1_ch001", "   0.000   1.5   ", "   0.500         "}));
}

TEST(WriteColsTest, NoRowsWithoutValues) {
  MemoryRun m;
  ColumnFileWriter w(m.run);
  // With no channels no temporary file is needed, so none is put in place; the heading is still
  // written.
  w.write_cols("e.v2", "V", 0, {}, 0, 0.0f, {}, 0);
  EXPECT_EQ(m.finish(), "File e.vel written with  0 columns of veloc data, and time in Col 1.\n");
  EXPECT_EQ(m.file("e.vel"), "    Time \n");
}

TEST(WriteColsTest, UnitsAreTakenOnceForTheRun) {
  MemoryRun m;
  for (char k : {'A', 'V', 'D'}) put_tmpfiles(m, k, 4, 10);
  ColumnFileWriter w(m.run);
  const int chns[] = {1, 2, 3}, widths[] = {10, 10, 10};
  for (const char* avd : {"A", "V", "D"}) w.write_cols("q.v2", avd, 3, chns, 4, 0.1f, widths, 0);
  // Log (14), then the column file and three channel slots (15 to 18).
  EXPECT_EQ(m.run.nextlu(), 19);
  for (int lu = 15; lu <= 18; ++lu) EXPECT_FALSE(m.run.units.is_open(lu)) << lu;
}

TEST(WriteColsTest, MissingTemporaryFileStops) {
  MemoryRun m;
  m.fs.files()["A_chn.001"] = lf({"  1.0"});
  // Channel 2 has no temporary file. The heading needs just the list of channels and is written
  // before the stop, so it names both.
  ColumnFileWriter w(m.run);
  const int chns[] = {1, 2}, widths[] = {5, 5};
  try {
    w.write_cols("q.v1", "A1", 2, chns, 1, 0.1f, widths, 0);
    FAIL() << "no stop";
  } catch (const Stop& s) {
    EXPECT_EQ(std::string(s.what()), "Couldnt open input chn-column file");
    // The kind of the stop is checked too, as this message differs from the fatal ones: no
    // "*Terminating*" line follows it in the output.
    EXPECT_EQ(s.kind(), StopKind::kConsole);
  }
  EXPECT_EQ(m.finish(), "Opnfil: File to be opened not found: A_Chn.002\n");
  // The heading written so far stays.
  EXPECT_EQ(m.file("q.ac1"), "    Time  A1_ch001 A1_ch002\n");
}

TEST(WriteColsTest, UnwritableColumnFileIsFatal) {
  MemoryRun m;
  m.fs.unwritable().insert("q.vel");
  ColumnFileWriter w(m.run);
  // With no channels the column file is the one file to open, so the stop can't come from a
  // temporary file.
  EXPECT_THROW(w.write_cols("q.v2", "V", 0, {}, 0, 0.1f, {}, 0), Stop);
  std::string out = m.finish();
  EXPECT_NE(out.find("Could not open column file \"q.vel\" for writing\n*Terminating*\n"),
            std::string::npos)
      << out;
}

TEST(WriteColsTest, TemporaryFileEndingEarlyStops) {
  MemoryRun m;
  m.fs.files()["A_chn.001"] = lf({"  1.0"});
  ColumnFileWriter w(m.run);
  const int chns[] = {1}, widths[] = {5};
  try {
    w.write_cols("q.v1", "A1", 1, chns, 2, 0.1f, widths, 0);
    FAIL() << "no stop";
  } catch (const Stop& s) {
    EXPECT_EQ(std::string(s.what()), "Error reading file \"A_chn.001\" at line 2: end of file");
  }
}

// Many channels are filled in groups side by side; a file that ends early must still
// stop the run at the first missing field in row order, keeping what comes before it,
// whichever group meets it and in whatever order the groups are done.
TEST(WriteColsTest, ManyChannelsStopAtTheFirstMissingFieldInRowOrder) {
  // Twelve channels divide evenly into four groups but not into five, so groups of unequal size
  // are tried as well.
  constexpr int kChns = 12, kRows = 300;
  auto field = [](int chn, int row) {
    char f[16];
    std::snprintf(f, sizeof f, "%10d", chn * 1000 + row);
    return std::string(f);
  };
  auto time = [](int row) {
    char t[16];
    // The product is taken in float and widened afterwards. Doing it in double could round some
    // times to another last digit and the comparison of bytes would fail.
    std::snprintf(t, sizeof t, "%8.3f ", static_cast<double>(0.01f * static_cast<float>(row - 1)));
    return std::string(t);
  };
  // The first gap is the one with the lowest row, and within a row the one with the lowest
  // channel. With channel 10 ending after 200 lines and channel 3 after 250, row 201 of channel 10
  // is named although channel 3 stands before it. When both end after 200, channel 3 is named. A
  // file with no lines is missing from row 1 on.
  struct Case {
    std::vector<std::pair<int, int>> short_files;  // channel, lines it holds
    int chn, row;                                  // the field named; 0 when none is missing
  } cases[] = {
      {{}, 0, 0},
      {{{10, 200}, {3, 250}}, 10, 201},
      {{{3, 200}, {10, 200}}, 3, 201},
      {{{1, 5}, {12, 0}}, 12, 1},
      {{{5, 299}, {6, 299}, {11, 100}}, 11, 101},
  };
  // Declared before the ways because the last of them holds a reference to it.
  SharedWork helpers;
  helpers.set_helpers(3);
  // The first entry is the default and sets no way at all. The next two run the groups on this
  // thread, in reverse and in order, which makes the effect of the order repeatable; the last
  // hands them to real helper threads.
  const FillWays ways[] = {
      {},
      {4,
       [](std::size_t n, const std::function<void(std::size_t)>& part) {
         for (std::size_t g = n; g-- > 0;) part(g);  // the last group first
       }},
      {5,
       [](std::size_t n, const std::function<void(std::size_t)>& part) {
         for (std::size_t g = 0; g < n; ++g) part(g);
       }},
      {helpers.threads(),
       [&helpers](std::size_t n, const std::function<void(std::size_t)>& part) {
         helpers.run(n, part);
       }},
  };
  for (const FillWays& way : ways)
    for (const Case& c : cases) {
      MemoryRun m;
      std::vector<int> chns, widths(kChns, 10);
      std::string want = "    Time ";
      for (int chn = 1; chn <= kChns; ++chn) {
        chns.push_back(chn);
        want += "   A_ch0" + std::string(chn < 10 ? "0" : "") + std::to_string(chn);
        int lines = kRows;
        for (auto [short_chn, n] : c.short_files) {
          if (short_chn == chn) lines = n;
        }
        std::string tmp;
        for (int row = 1; row <= lines; ++row) tmp += field(chn, row) + "\n";
        m.fs.files()["A_chn.0" + std::string(chn < 10 ? "0" : "") + std::to_string(chn)] = tmp;
      }
      want += "\n";
      // The first row that is not whole, or one past the end when nothing is missing, so the loop
      // below builds just the whole rows.
      int last = c.row ? c.row : kRows + 1;
      for (int row = 1; row < last; ++row) {
        want += time(row);
        for (int chn = 1; chn <= kChns; ++chn) want += field(chn, row);
        want += "\n";
      }
      // The broken row is kept up to the gap: for channel 10 at row 201 that is 200 whole rows,
      // then the time 2.000 and the fields of channels 1 to 9, with no line end.
      if (c.row) {
        want += time(c.row);
        for (int chn = 1; chn < c.chn; ++chn) want += field(chn, c.row);
      }
      ColumnFileWriter w(m.run);
      // The way has to be set before write_cols(), which does the filling.
      w.fill_side_by_side(way);
      std::string what;
      try {
        w.write_cols("q.v2", "A", kChns, chns, kRows, 0.01f, widths, 0);
      } catch (const Stop& s) {
        what = s.what();
      }
      m.run.units.drop_all();
      std::string named = c.row ? "Error reading file \"A_chn.0" +
                                      std::string(c.chn < 10 ? "0" : "") + std::to_string(c.chn) +
                                      "\" at line " + std::to_string(c.row) + ": end of file"
                                : "";
      EXPECT_EQ(what, named) << way.ways << " ways";
      EXPECT_EQ(m.file("q.acc"), want) << named << ", " << way.ways << " ways";
    }
}

}  // namespace
}  // namespace quintrel
