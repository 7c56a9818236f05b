/*
 * Checks how per-channel spectra temporary files become one column file per spectrum kind. Each
 * test puts temporary files into the in-memory file map, runs the writer inside attempt(), then
 * compares the column file, the console and, for failures, the stop message and the log. The
 * values are no measurements: spectrum_value() packs channel, kind, damping and period into the
 * digits, so a value in a wrong row or column shows at once. Console checks must follow attempt(),
 * which closes the units and finishes the console.
 */
#include "spectra/spectra_file_writer.h"

#include <gtest/gtest.h>

#include <vector>

#include "spectra/v3_builder.h"
#include "testing/in_process.h"
#include "testing/run_fixture.h"

namespace quintrel {
namespace {

using testing::InProcessRun;
using testing::kV3Psv;
using testing::kV3Sa;
using testing::kV3Sd;
using testing::kV3Sv;
using testing::spectrum_value;
using testing::split_lines;

// The percent is damping x 100 + 0.4 with the fraction cut off, so a half goes down: 0.055 gives
// 5.9 and "05", while 0.056 gives 6.0 and "06". Results under 10 get a leading zero; dampings of 1
// and more simply take a third digit.
TEST(SpectraFileTest, PercentAddsFourTenthsBeforeCutting) {
  struct Case {
    float damping;
    const char* digits;
  } cases[] = {
      {0.050f, "05"}, {0.055f, "05"},  {0.056f, "06"},  {0.000f, "00"},
      {0.100f, "10"}, {0.020f, "02"},  {0.004f, "00"},  {0.006f, "01"},
      {0.994f, "99"}, {1.000f, "100"}, {2.500f, "250"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(percent_digits(c.damping), c.digits) << "damping " << c.damping;
  }
}

// The kind is right-aligned in 4 characters, so a stem with a two-digit percent is 9 long. A
// two-digit channel number brings the heading to 11, the width of a value column (one blank and 10
// characters).
TEST(SpectraFileTest, HeadingStems) {
  struct Case {
    const char* kind;
    float damping;
    const char* stem;
  } cases[] = {
      {"Sa", 0.05f, "  Sa05%Ch"},  {"Sv", 0.02f, "  Sv02%Ch"},  {"Sd", 0.10f, "  Sd10%Ch"},
      {"PSV", 0.02f, " Psv02%Ch"}, {"PSV", 0.00f, " Psv00%Ch"}, {"Sa", 1.00f, "  Sa100%Ch"},
      {"PSV", 1.2f, " Psv120%Ch"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(heading_stem(c.kind, c.damping), c.stem) << c.kind << " at " << c.damping;
  }
}

// Line k of a spectra temporary file: groups Sa, Sv, Sd, PSV of dampings 1 to nDamps.
std::string temp_line(int chn, int nDamps, int k) {
  std::string line;
  // The groups do not follow the enum, which runs Sd, Sv, Sa, PSV. Each value takes 10 characters:
  // with nDamps = 2, Sa fills columns 1-20 and Sv starts at column 21.
  for (int kind : {kV3Sa, kV3Sv, kV3Sd, kV3Psv}) {
    for (int d = 1; d <= nDamps; ++d) line += spectrum_value(chn, kind, d, k);
  }
  return line;
}

// Writes one line per period, counted from 1, with no heading and no period value in it; the
// writer gets the periods through its own argument.
void write_temp_file(InProcessRun& r, int chn, int nDamps, int nPrds) {
  std::string text;
  for (int k = 1; k <= nPrds; ++k) text += temp_line(chn, nDamps, k) + "\n";
  // Assignment replaces an earlier file of that name. The "temporary file short" case relies on
  // this to swap two periods for one.
  r.fs.files()[spectra_temp_name(chn)] = text;
}

// Three channels by two dampings make 6 value columns, and two periods make two rows. The calls
// pass these counts beside the vectors, so a change here must be carried into them.
struct Example {
  std::vector<float> damps = {0.020f, 0.050f};
  std::vector<float> prds = {0.040f, 0.080f};
  std::vector<std::int32_t> chnlist = {1, 2, 3};
};

// Columns run through the channels within each damping. In quake.Sa the second value of the first
// row is 2.31001: channel 2, digit 3 for Sa, damping 1, period 001. Even periods are negative,
// which makes a swapped row easy to see.
TEST(SpectraFileTest, WritesTheFourKindsOfTheExample) {
  InProcessRun r;
  Example e;
  for (int c : e.chnlist) write_temp_file(r, c, 2, 2);
  const char* kinds[] = {"Sa", "Sv", "Sd", "PSV"};
  r.attempt([&] {
    // One writer serves all four kinds from the same temporary files, so each call must leave them
    // ready to be read from their first line again.
    SpectraFile writer(r.run);
    for (const char* kind : kinds) {
      writer.write_spectra_file(kind, 3, 2, e.damps, 2, e.prds, e.chnlist, "quake.v3", 0);
    }
  });
  ASSERT_EQ(r.status, 0) << r.stop_message;

  struct Want {
    const char* file;
    std::vector<std::string> lines;
  } wants[] = {
      {"quake.Sa",
       {"    Prd  Sa02%Ch01  Sa02%Ch02  Sa02%Ch03  Sa05%Ch01  Sa05%Ch02  Sa05%Ch03",
        "  0.040    1.31001    2.31001    3.31001    1.32001    2.32001    3.32001",
        "  0.080   -1.31002   -2.31002   -3.31002   -1.32002   -2.32002   -3.32002"}},
      {"quake.Sv",
       {"    Prd  Sv02%Ch01  Sv02%Ch02  Sv02%Ch03  Sv05%Ch01  Sv05%Ch02  Sv05%Ch03",
        "  0.040    1.21001    2.21001    3.21001    1.22001    2.22001    3.22001",
        "  0.080   -1.21002   -2.21002   -3.21002   -1.22002   -2.22002   -3.22002"}},
      {"quake.Sd",
       {"    Prd  Sd02%Ch01  Sd02%Ch02  Sd02%Ch03  Sd05%Ch01  Sd05%Ch02  Sd05%Ch03",
        "  0.040    1.11001    2.11001    3.11001    1.12001    2.12001    3.12001",
        "  0.080   -1.11002   -2.11002   -3.11002   -1.12002   -2.12002   -3.12002"}},
      {"quake.PSV",
       {"    Prd Psv02%Ch01 Psv02%Ch02 Psv02%Ch03 Psv05%Ch01 Psv05%Ch02 Psv05%Ch03",
        "  0.040    1.41001    2.41001    3.41001    1.42001    2.42001    3.42001",
        "  0.080   -1.41002   -2.41002   -3.41002   -1.42002   -2.42002   -3.42002"}},
  };
  for (const Want& w : wants) {
    EXPECT_EQ(split_lines(r.fs.files()[w.file]), w.lines) << w.file;
  }
  std::vector<std::string> screen = {
      "File quake.Sa     prepared with  6 columns of Sa spectra data, prds in Col 1.",
      "File quake.Sv     prepared with  6 columns of Sv spectra data, prds in Col 1.",
      "File quake.Sd     prepared with  6 columns of Sd spectra data, prds in Col 1.",
      "File quake.PSV    prepared with  6 columns of PSV spectra data, prds in Col 1.",
  };
  // The whole screen is compared, so at trace level 0 a call may print its report and nothing
  // else. The file name is padded to 12 characters and the count right-aligned in 3.
  EXPECT_EQ(r.screen(), screen);
  // The temporary files stay for the caller to delete.
  EXPECT_EQ(r.fs.files().count("Chn003v3.spc"), 1u);
}

TEST(SpectraFileTest, KeepsItsUnitNumbersFromCallToCall) {
  InProcessRun r;
  Example e;
  for (int c : e.chnlist) write_temp_file(r, c, 2, 2);
  int before = 0, after = 0;
  r.attempt([&] {
    // This call uses up a number itself, the first + 1 in the sum below. With before = n the
    // writer takes n+1 to n+4 and after is n+5; fresh units in each of the four calls would give
    // n+17.
    before = r.run.nextlu();
    SpectraFile writer(r.run);
    for (int n = 0; n < 4; ++n) {
      writer.write_spectra_file("Sa", 3, 2, e.damps, 2, e.prds, e.chnlist, "quake.v3", 0);
    }
    after = r.run.nextlu();
  });
  ASSERT_EQ(r.status, 0) << r.stop_message;
  EXPECT_EQ(after, before + 1 + 1 + 3);  // the column file's unit and one per channel
}

// A percent of 100 and channel 100 make headings of 12 and 13 characters over value columns that
// stay at 11, so headings and values no longer line up. The columns keep the order of chnlist (12,
// 100, 7), unsorted.
TEST(SpectraFileTest, WideNumbersWidenTheHeadingOnly) {
  InProcessRun r;
  std::vector<float> damps = {1.0f};
  std::vector<float> prds = {0.04f};
  std::vector<std::int32_t> chnlist = {12, 100, 7};
  for (int c : chnlist) write_temp_file(r, c, 1, 1);
  r.attempt([&] {
    SpectraFile(r.run).write_spectra_file("Sa", 3, 1, damps, 1, prds, chnlist, "quake.v3", 0);
  });
  ASSERT_EQ(r.status, 0) << r.stop_message;
  std::vector<std::string> want = {
      "    Prd  Sa100%Ch12  Sa100%Ch100  Sa100%Ch07",
      "  0.040   12.31001  100.31001    7.31001",
  };
  EXPECT_EQ(split_lines(r.fs.files()["quake.Sa"]), want);
}

TEST(SpectraFileTest, FiftyChannelsOfFiveDampingsAreAllWritten) {
  InProcessRun r;
  std::vector<float> damps = {0.0f, 0.02f, 0.05f, 0.1f, 0.2f};
  const char* pct[] = {"00", "02", "05", "10", "20"};
  std::vector<float> prds;
  std::vector<std::int32_t> chnlist;
  for (int k = 1; k <= 3; ++k) prds.push_back(static_cast<float>(testing::period_of(k)));
  for (int c = 1; c <= 50; ++c) {
    chnlist.push_back(c);
    write_temp_file(r, c, 5, 3);
  }
  r.attempt([&] {
    SpectraFile(r.run).write_spectra_file("Sd", 50, 5, damps, 3, prds, chnlist, "quake.v3", 0);
  });
  ASSERT_EQ(r.status, 0) << r.stop_message;
  std::vector<std::string> lines = split_lines(r.fs.files()["quake.Sd"]);
  ASSERT_EQ(lines.size(), 4u);
  std::string heading = "    Prd";
  for (int d = 0; d < 5; ++d) {
    for (int c = 1; c <= 50; ++c)
      heading += std::string("  Sd") + pct[d] + "%Ch" + (c < 10 ? "0" : "") + std::to_string(c);
  }
  EXPECT_EQ(lines[0], heading);
  // The period heading takes 7 characters and the 250 columns 11 each, 2757 in all, so a fixed
  // line length must not cut the output.
  EXPECT_EQ(lines[0].size(), 7u + 250u * 11u);
  for (int k = 1; k <= 3; ++k) {
    std::string row = testing::fixed(testing::period_of(k), 7, 3);
    for (int d = 1; d <= 5; ++d) {
      for (int c = 1; c <= 50; ++c) row += " " + spectrum_value(c, kV3Sd, d, k);
    }
    EXPECT_EQ(lines[static_cast<std::size_t>(k)], row) << "period " << k;
  }
  // A count of 250 fills its 3-character field, which leaves no blank after "with".
  EXPECT_EQ(r.screen(), std::vector<std::string>{"File quake.Sd     prepared with250 columns of Sd "
                                                 "spectra data, prds in Col 1."});
}

TEST(SpectraFileTest, MissingFieldsOfAShortLineAreBlanks) {
  InProcessRun r;
  std::vector<float> damps = {0.02f, 0.05f};
  std::vector<float> prds = {0.04f, 0.08f};
  std::vector<std::int32_t> chnlist = {1};
  // Line 1 holds the Sa group only, line 2 ends inside the Sv group.
  r.fs.files()["Chn001v3.spc"] = spectrum_value(1, kV3Sa, 1, 1) + spectrum_value(1, kV3Sa, 2, 1) +
                                 "\n" + temp_line(1, 2, 2).substr(0, 30) + "\n";
  r.attempt([&] {
    SpectraFile(r.run).write_spectra_file("Sv", 1, 2, damps, 2, prds, chnlist, "quake.v3", 0);
  });
  ASSERT_EQ(r.status, 0) << r.stop_message;
  std::vector<std::string> want = {
      "    Prd  Sv02%Ch01  Sv05%Ch01",
      "  0.040" + std::string(22, ' '),
      "  0.080   -1.21002" + std::string(11, ' '),
  };
  EXPECT_EQ(split_lines(r.fs.files()["quake.Sv"]), want);
}

// The directory goes first, then everything from the first dot on. The order matters: in
// data/sub.d/quake.v3 the dot of sub.d must not cut the name, and a.b.c becomes a. A name longer
// than 12 characters pushes "prepared" to the right.
TEST(SpectraFileTest, NamesComeFromTheInputName) {
  struct Case {
    const char* infile;
    const char* file;
    const char* shown;
  } cases[] = {
      {"quake.v3", "quake.Sa", "File quake.Sa     prepared with"},
      {"quake", "quake.Sa", "File quake.Sa     prepared with"},
      {"a.b.c", "a.Sa", "File a.Sa         prepared with"},
      {"data/quake.v3", "quake.Sa", "File quake.Sa     prepared with"},
      {"data/sub.d/quake.v3", "quake.Sa", "File quake.Sa     prepared with"},
      {"northridge94.v3", "northridge94.Sa", "File northridge94.Sa prepared with"},
  };
  for (const Case& c : cases) {
    InProcessRun r;
    r.fs.files()["data/quake.v3"] = "";
    write_temp_file(r, 1, 1, 1);
    std::vector<float> damps = {0.05f}, prds = {0.1f};
    std::vector<std::int32_t> chnlist = {1};
    r.attempt([&] {
      SpectraFile(r.run).write_spectra_file("Sa", 1, 1, damps, 1, prds, chnlist, c.infile, 0);
    });
    ASSERT_EQ(r.status, 0) << c.infile << ": " << r.stop_message;
    EXPECT_EQ(split_lines(r.fs.files()[c.file]).size(), 2u) << c.infile;
    EXPECT_EQ(r.screen(),
              std::vector<std::string>{std::string(c.shown) +
                                       "  1 columns of Sa spectra data, prds in Col 1."})
        << c.infile;
  }
}

TEST(SpectraFileTest, ReplacesAnExistingFileWithoutAsking) {
  InProcessRun r;
  write_temp_file(r, 1, 1, 1);
  r.fs.files()["quake.Sa"] = "old content\n";
  std::vector<float> damps = {0.05f}, prds = {0.1f};
  std::vector<std::int32_t> chnlist = {1};
  r.attempt([&] {
    SpectraFile(r.run).write_spectra_file("Sa", 1, 1, damps, 1, prds, chnlist, "quake.v3", 0);
  });
  ASSERT_EQ(r.status, 0) << r.stop_message;
  // The full text is compared, so neither a rest of the old content nor a missing last line end
  // can pass.
  EXPECT_EQ(r.fs.files()["quake.Sa"], "    Prd  Sa05%Ch01\n  0.100    1.31001\n");
  EXPECT_EQ(r.screen().size(), 1u);
}

TEST(SpectraFileTest, FailedOpensEndTheRunNamingTheFile) {
  struct Case {
    const char* name;
    // Called after both temporary files are written, since the cases erase or replace what is
    // there. A plain function pointer takes only lambdas without captures.
    void (*spoil)(InProcessRun&);
    std::vector<std::int32_t> chnlist;
    const char* opnfil_line;  // what the file opening logged
    const char* stop;
  } cases[] = {
      {"column file unwritable",
       [](InProcessRun& r) { r.fs.unwritable().insert("quake.Sa"); },
       {1, 2},
       "*Opnfil: Error opening for write: quake.Sa",
       "*Couldnt open file to write spectra file quake.Sa"},
      {"temporary file missing",
       [](InProcessRun& r) { r.fs.files().erase("Chn002v3.spc"); },
       {1, 2},
       "Opnfil: File to be opened not found: Chn002v3.spc",
       "*Couldnt open spectra temp file Chn002v3.spc to read"},
      {"channel twice",
       [](InProcessRun&) {},
       {1, 1},
       "*Opnfil: Error - File already open: Chn001v3.spc",
       "*Couldnt open spectra temp file Chn001v3.spc to read"},
      {"temporary file short",
       [](InProcessRun& r) { write_temp_file(r, 2, 1, 1); },
       {1, 2},
       nullptr,
       "*Spectra temp file Chn002v3.spc ends before period 2"},
  };
  for (const Case& c : cases) {
    InProcessRun r;
    write_temp_file(r, 1, 1, 2);
    write_temp_file(r, 2, 1, 2);
    c.spoil(r);
    std::vector<float> damps = {0.05f}, prds = {0.1f, 0.2f};
    r.attempt([&] {
      SpectraFile(r.run).write_spectra_file("Sa", 2, 1, damps, 2, prds, c.chnlist, "quake.v3", 0);
    });
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.stop_message, c.stop) << c.name;
    // Null marks the case where every open succeeds and the run stops later, on reading period 2
    // of a one-line file.
    if (c.opnfil_line) {
      ASSERT_FALSE(r.log().empty()) << c.name;
      EXPECT_EQ(r.log().front(), c.opnfil_line) << c.name;
    }
    // The report belongs to a finished column file, so a run that stopped must not show one.
    for (const std::string& line : r.screen()) {
      EXPECT_EQ(line.find("prepared"), std::string::npos) << c.name << ": " << line;
    }
  }
}

// The trace lines wrap the normal report: entry, one line per damping with its heading stem, the
// report, then exit. At level 0 the report stands alone.
TEST(SpectraFileTest, TraceLinesAtLevelOne) {
  for (int ktest : {0, 1}) {
    InProcessRun r;
    write_temp_file(r, 1, 2, 1);
    std::vector<float> damps = {0.02f, 0.05f}, prds = {0.1f};
    std::vector<std::int32_t> chnlist = {1};
    r.attempt([&] {
      SpectraFile(r.run).write_spectra_file("PSV", 1, 2, damps, 1, prds, chnlist, "quake.v3",
                                            ktest);
    });
    ASSERT_EQ(r.status, 0) << r.stop_message;
    std::vector<std::string> want;
    if (ktest) {
      want = {">>In write_spectra_file, for PSV", "idmp,colHdr= 1  Psv02%Ch",
              "idmp,colHdr= 2  Psv05%Ch"};
    }
    want.push_back(
        "File quake.PSV    prepared with  2 columns of PSV spectra data, prds in Col 1.");
    if (ktest) want.push_back("<<Lv write_spectra_file for PSV");
    EXPECT_EQ(r.screen(), want) << "ktest " << ktest;
  }
}

}  // namespace
}  // namespace quintrel
