/*
 * Runs the whole conversion on V3 files made by the builder and checks all it leaves behind:
 * column files, header and temporary files, log, console and stop state. Most tests change a few
 * fields of a V3Channel or cut and replace lines, then convert in memory and compare text exactly.
 * Many expected messages give line and column numbers that follow from the builder's layout, so a
 * change of that layout moves them. The values name their own channel, kind, damping and period,
 * which lets a test show that each one reached its place.
 */
#include "spectra/v3_conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "spectra/v3_builder.h"
#include "support/command_runner.h"
#include "testing/in_process.h"
#include "testing/run_fixture.h"
#include "testing/test_support.h"
#include "testing/volume_files.h"

namespace quintrel {
namespace {

using testing::InProcessRun;
using testing::kV3Psv;
using testing::kV3Sa;
using testing::kV3Sd;
using testing::kV3Sv;
using testing::lf;
using testing::spectrum_value;
using testing::split_lines;
using testing::V3Channel;

// Converts the file `text` saved as `name`; the run's outcome stays in `r`.
void convert_text(InProcessRun& r, const std::string& text, int ktest = 0,
                  const std::string& name = "quake.v3") {
  r.fs.files()[name] = text;
  r.attempt([&] {
    FileDeleter runner(r.run.temporaries, r.run.outputs);
    // This check is reached when the conversion returns. A Stop leaves through attempt() instead,
    // so callers must look at status to tell the two apart.
    EXPECT_EQ(vol3_quintrel(r.run, name, runner, ktest), 0);
  });
}

// The lines get CRLF ends as in real files, while the expected outputs are compared with plain
// line feeds.
void convert(InProcessRun& r, const std::vector<V3Channel>& channels, int ktest = 0) {
  convert_text(r, testing::crlf(testing::v3_file(channels)), ktest);
}

// The set gives the names in sorted order, and the test of the title line compares them with
// sorted lists: "quake.PSV" stands before "quake.Sa" because P sorts before S.
std::set<std::string> file_names(InProcessRun& r) {
  std::set<std::string> names;
  for (const auto& [name, _] : r.fs.files()) names.insert(name);
  return names;
}

// Compares whole lines, blanks included; a line that merely contains the text does not count.
bool has_line(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The other fields keep the builder's defaults: dampings 0.02 and 0.05, two periods, the four
// kinds and a Fourier block. Two such channels therefore give 4 columns per kind.
V3Channel channel(int sta) {
  V3Channel c;
  c.sta = sta;
  return c;
}

TEST(Vol3QuintrelTest, ConvertsASmallFile) {
  InProcessRun r;
  convert(r, {channel(1), channel(12)});
  ASSERT_EQ(r.status, 0) << r.stop_message;

  // The station and earthquake lines are logged once for the file, the CHN line once for each
  // channel.
  std::vector<std::string> messages = {
      "STATION 00101 HILLSIDE RESERVOIR",
      "EARTHQUAKE OF JAN 17, 1994 04:31 RECORD 94001-A7",
      "CHN 1: 90 DEG, FREE FIELD",
      "CHN 12: 90 DEG, FREE FIELD",
  };
  EXPECT_EQ(r.log(), messages);
  std::vector<std::string> screen = messages;
  // Padding to 6 after "quake." gives the 12-character name field of the report. Each entry ends
  // in at least one blank, so the search for a blank below finds the end of the kind.
  for (const char* kind : {"Sa    ", "Sv    ", "Sd    ", "PSV   "}) {
    std::string k(kind);
    screen.push_back("File quake." + k + " prepared with  4 columns of " +
                     k.substr(0, k.find(' ')) + " spectra data, prds in Col 1.");
  }
  screen.push_back("(Header files for each channel are in files ChnNNNv3.Hdr)");
  EXPECT_EQ(r.screen(), screen);

  // The set is compared as a whole, so a temporary file left behind or an unexpected output fails
  // here too.
  std::set<std::string> want_files = {"quake.v3", "quintrel.log", "Chn001v3.Hdr", "Chn012v3.Hdr",
                                      "quake.Sa", "quake.Sv",     "quake.Sd",     "quake.PSV"};
  EXPECT_EQ(file_names(r), want_files);
  EXPECT_EQ(split_lines(r.fs.files()["quake.Sa"]),
            (std::vector<std::string>{
                "    Prd  Sa02%Ch01  Sa02%Ch12  Sa05%Ch01  Sa05%Ch12",
                "  0.040    1.31001   12.31001    1.32001   12.32001",
                "  0.080   -1.31002  -12.31002   -1.32002  -12.32002",
            }));
  EXPECT_EQ(split_lines(r.fs.files()["quake.Sd"]),
            (std::vector<std::string>{
                "    Prd  Sd02%Ch01  Sd02%Ch12  Sd05%Ch01  Sd05%Ch12",
                "  0.040    1.11001   12.11001    1.12001   12.12001",
                "  0.080   -1.11002  -12.11002   -1.12002  -12.12002",
            }));
  EXPECT_EQ(split_lines(r.fs.files()["quake.PSV"]),
            (std::vector<std::string>{
                "    Prd Psv02%Ch01 Psv02%Ch12 Psv05%Ch01 Psv05%Ch12",
                "  0.040    1.41001   12.41001    1.42001   12.42001",
                "  0.080   -1.41002  -12.41002   -1.42002  -12.42002",
            }));
  // The header file holds the 50 header lines with text lines of 80 characters, although the input
  // has them at 81 with a trailing blank.
  EXPECT_EQ(r.fs.files()["Chn012v3.Hdr"], lf(testing::header_lines(channel(12))));
}

// The input blocks stand as Sd, Sv, Sa, PSV (digits 1, 2, 3, 4), but the file must hold them as 3,
// 2, 1, 4, the order the column writer reads. Trace level 1 keeps the file for inspection.
TEST(Vol3QuintrelTest, TemporaryFilesHoldSaSvSdPsvGroups) {
  InProcessRun r;
  V3Channel c = channel(3);
  c.damps = {0.05f};
  convert(r, {c}, 1);
  ASSERT_EQ(r.status, 0) << r.stop_message;
  EXPECT_EQ(r.fs.files()["Chn003v3.spc"],
            "   3.31001   3.21001   3.11001   3.41001\n"
            "  -3.31002  -3.21002  -3.11002  -3.41002\n");
}

TEST(Vol3QuintrelTest, ThreeChannelsOfFiveDampingsAndAHundredPeriods) {
  InProcessRun r;
  std::vector<V3Channel> channels;
  for (int sta : {1, 2, 3}) {
    V3Channel c = channel(sta);
    c.damps = {0.0f, 0.02f, 0.05f, 0.1f, 0.2f};
    c.nPrds = 100;
    c.title = "Data of Sd,Sv,Sa,Pssv,ttSd,ttSv,ttSa :";
    // The three extra blocks are built with kind 9, so their values look like 1.101001. None
    // equals a value of the four kinds, and a block read out of step would show in the comparison.
    c.skipped = 3;
    channels.push_back(c);
  }
  convert(r, channels, 1);
  ASSERT_EQ(r.status, 0) << r.stop_message;
  const int order[] = {kV3Sa, kV3Sv, kV3Sd, kV3Psv};
  for (int sta : {1, 2, 3}) {
    std::string name = "Chn00" + std::to_string(sta) + "v3.spc";
    std::vector<std::string> lines = split_lines(r.fs.files()[name]);
    ASSERT_EQ(lines.size(), 100u) << name;
    for (int k = 1; k <= 100; ++k) {
      std::string want;
      for (int kind : order) {
        for (int d = 1; d <= 5; ++d) want += spectrum_value(sta, kind, d, k);
      }
      // Periods count from 1 and lines from 0. Each line holds 4 kinds x 5 dampings = 20 values of
      // 10 characters.
      EXPECT_EQ(lines[static_cast<std::size_t>(k - 1)], want) << name << " line " << k;
    }
    std::string hdr = "Chn00" + std::to_string(sta) + "v3.Hdr";
    EXPECT_EQ(split_lines(r.fs.files()[hdr]).size(), 50u) << hdr;
  }
  for (const char* file : {"quake.Sa", "quake.Sv", "quake.Sd", "quake.PSV"}) {
    std::vector<std::string> lines = split_lines(r.fs.files()[file]);
    ASSERT_EQ(lines.size(), 101u) << file;
    EXPECT_EQ(lines[100].size(), 7u + 15u * 11u) << file;
    EXPECT_EQ(lines[100].substr(0, 7), "  4.000") << file;
  }
}

TEST(Vol3QuintrelTest, TemporaryFilesGoUnlessTracing) {
  for (int ktest : {0, 1, 9}) {
    InProcessRun r;
    // This name fits the pattern of the temporary files once case is ignored. Deletion by a
    // wildcard could take it, deletion by the run's own list cannot.
    r.fs.files()["CHN999V3.SPC"] = "left over\n";
    convert(r, {channel(1), channel(2)}, ktest);
    ASSERT_EQ(r.status, 0) << r.stop_message;
    std::set<std::string> names = file_names(r);
    for (const char* temp : {"Chn001v3.spc", "Chn002v3.spc"}) {
      EXPECT_EQ(names.count(temp), ktest == 0 ? 0u : 1u) << temp << " at ktest " << ktest;
    }
    // Not made by this run: it stays, whatever it matches.
    EXPECT_EQ(r.fs.files()["CHN999V3.SPC"], "left over\n") << "ktest " << ktest;
    // Header files are results, not temporaries, so they stay at each trace level.
    EXPECT_EQ(names.count("Chn002v3.Hdr"), 1u) << "ktest " << ktest;
  }
}

// Kinds are whole words of the title, in either case, parted by blanks, commas, colons or
// semicolons. So ttSd does not count as Sd, and SDX and PSSVY name nothing; PSEUDO-VELOCITY counts
// as PSV. A kind not named gets no column file.
TEST(Vol3QuintrelTest, KindsComeFromTheFirstTitleLine) {
  struct Case {
    const char* title;
    // These must agree with the title, because the title tells the reader which blocks follow. A
    // block too many or too few would put the reading out of step.
    std::vector<int> kinds;  // blocks the file holds
    int skipped;
    std::vector<std::string> files;
  } cases[] = {
      {"Data of Sd,Sv,Sa,Pssv,ttSd,ttSv,ttSa :",
       {kV3Sd, kV3Sv, kV3Sa, kV3Psv},
       3,
       {"quake.PSV", "quake.Sa", "quake.Sd", "quake.Sv"}},
      {"SD SV SA PSSV",
       {kV3Sd, kV3Sv, kV3Sa, kV3Psv},
       0,
       {"quake.PSV", "quake.Sa", "quake.Sd", "quake.Sv"}},
      {"Data of ttSd and Sa :", {kV3Sa}, 1, {"quake.Sa"}},
      {"Sa, Sv and PSEUDO-VELOCITY",
       {kV3Sv, kV3Sa, kV3Psv},
       0,
       {"quake.PSV", "quake.Sa", "quake.Sv"}},
      {"Sa:Sv;Sd", {kV3Sd, kV3Sv, kV3Sa}, 0, {"quake.Sa", "quake.Sd", "quake.Sv"}},
      {"SPECTRA: SDX, PSSVY", {}, 0, {}},
  };
  for (const Case& c : cases) {
    std::vector<V3Channel> channels = {channel(1), channel(2)};
    for (V3Channel& ch : channels) {
      ch.title = c.title;
      ch.kinds = c.kinds;
      ch.skipped = c.skipped;
    }
    InProcessRun r;
    convert(r, channels);
    ASSERT_EQ(r.status, 0) << c.title << ": " << r.stop_message;
    std::vector<std::string> written;
    for (const std::string& name : file_names(r)) {
      // The input shares the "quake." stem and has to be left out. The names arrive sorted, so the
      // lists in the table are sorted as well.
      if (name.rfind("quake.", 0) == 0 && name != "quake.v3") written.push_back(name);
    }
    EXPECT_EQ(written, c.files) << c.title;
    struct Column {
      const char* file;
      int kind;
    } columns[] = {
        {"quake.Sd", kV3Sd}, {"quake.Sv", kV3Sv}, {"quake.Sa", kV3Sa}, {"quake.PSV", kV3Psv}};
    for (const Column& col : columns) {
      // Kinds that the title does not name have no file to look at; the comparison above has
      // already checked that they are absent.
      if (!r.fs.files().count(col.file)) continue;
      std::vector<std::string> lines = split_lines(r.fs.files()[col.file]);
      ASSERT_EQ(lines.size(), 3u) << c.title << ": " << col.file;
      // Each kind's column carries the values of its own block.
      EXPECT_EQ(lines[2].substr(7, 11), " " + spectrum_value(1, col.kind, 1, 2))
          << c.title << ": " << col.file;
      // lines[2] is the row of period 2. Characters 7-17 hold channel 1 at damping 1 and
      // characters 18-28 channel 2 at damping 1, because channels vary fastest.
      EXPECT_EQ(lines[2].substr(18, 11), " " + spectrum_value(2, col.kind, 1, 2))
          << c.title << ": " << col.file;
    }
  }
}

// The second title names four kinds while just an Sa block follows it. If that title were obeyed,
// the reader would look for three blocks that are not there and run past the end of the file.
TEST(Vol3QuintrelTest, LaterTitleLinesChangeNoKind) {
  V3Channel first = channel(1), second = channel(2);
  first.title = "Data of Sa :";
  first.kinds = {kV3Sa};
  second.title = "Data of Sd,Sv,Sa,Pssv :";
  second.kinds = {kV3Sa};
  InProcessRun r;
  convert(r, {first, second});
  ASSERT_EQ(r.status, 0) << r.stop_message;
  EXPECT_EQ(r.fs.files().count("quake.Sa"), 1u);
  EXPECT_EQ(r.fs.files().count("quake.Sd"), 0u);
}

// The full phrase ends the search on whichever line it stands. The looser "fourier-amplitudes"
// counts on the fifth line but not on the first: there the search goes on to "e", which announces
// nothing.
TEST(Vol3QuintrelTest, FourierSearch) {
  struct Case {
    std::vector<std::string> search;
    bool block;
    bool none_logged;
  } cases[] = {
      {{"Fourier amplitude spectra :"}, true, false},
      {{"Smoothed", "velocity", "FOURIER AMPLITUDE SPECTRA"}, true, false},
      {{"a", "b", "c", "d", "e"}, false, true},
      // The search runs through all five lines; the fifth still announces the block.
      {{"a", "b", "c", "d", "fourier-amplitudes"}, true, false},
      {{"fourier-amplitudes", "b", "c", "d", "e"}, false, true},
  };
  for (const Case& c : cases) {
    std::vector<V3Channel> channels = {channel(1), channel(2)};
    for (V3Channel& ch : channels) {
      ch.search = c.search;
      ch.fourier_block = c.block;
    }
    InProcessRun r;
    convert(r, channels);
    std::string row = c.search.front() + " ...";
    ASSERT_EQ(r.status, 0) << row << ": " << r.stop_message;
    std::vector<std::string> log = r.log();
    // Both channels lack the block, yet the message is expected once for the file, not once per
    // channel.
    EXPECT_EQ(std::count(log.begin(), log.end(), "No Fourier spectra in V3 file"),
              c.none_logged ? 1 : 0)
        << row;
    // Correct values from both channels show that the reader was in step after the search: one
    // line or one block misjudged would shift all that follows.
    EXPECT_EQ(split_lines(r.fs.files()["quake.Sa"])[1],
              "  0.040    1.31001    2.31001    1.32001    2.32001")
        << row;
  }
}

TEST(Vol3QuintrelTest, ShortChannelEndsAtItsEndLineAndLeavesBlanks) {
  std::vector<V3Channel> channels = {channel(1), channel(2), channel(3)};
  for (V3Channel& c : channels) c.damps = {0.02f, 0.05f, 0.1f};
  // The header still promises 3 dampings, but the end line stands where the title of damping 2 is
  // due. Text after "/&" does no harm.
  channels[1].blocks = 1;
  channels[1].end = "/&  end of channel";
  InProcessRun r;
  convert(r, channels, 1);
  ASSERT_EQ(r.status, 0) << r.stop_message;
  EXPECT_TRUE(has_line(r.screen(), "Only 1 damping(s); skip to next chn"));
  std::string blank(11, ' ');
  EXPECT_EQ(split_lines(r.fs.files()["quake.Sa"])[1],
            "  0.040    1.31001    2.31001    3.31001    1.32001" + blank +
                "    3.32001    1.33001" + blank + "    3.33001");
  // Each kind has 30 characters for 3 dampings: 10 for the value that was read and 20 blanks for
  // the two missing. Without the blanks the next group would slide left and be read as this one.
  EXPECT_EQ(split_lines(r.fs.files()["Chn002v3.spc"])[0],
            "   2.31001" + std::string(20, ' ') + "   2.21001" + std::string(20, ' ') +
                "   2.11001" + std::string(20, ' ') + "   2.41001" + std::string(20, ' '));
}

TEST(Vol3QuintrelTest, EndLineInPlaceOfTheFirstTitle) {
  std::vector<V3Channel> channels = {channel(1), channel(2), channel(3)};
  // Channel 2 goes from its Fourier block straight to the end line. Its columns stay blank, and
  // channel 3 must still be found at the right line.
  channels[1].blocks = 0;
  channels[1].end = "  end of channel /&";  // as a title line, "/&" counts anywhere
  InProcessRun r;
  convert(r, channels);
  ASSERT_EQ(r.status, 0) << r.stop_message;
  EXPECT_TRUE(has_line(r.screen(), "Only 0 damping(s); skip to next chn"));
  EXPECT_EQ(split_lines(r.fs.files()["quake.Sv"])[1], "  0.040    1.21001" + std::string(11, ' ') +
                                                          "    3.21001    1.22001" +
                                                          std::string(11, ' ') + "    3.22001");
}

TEST(Vol3QuintrelTest, NoDampings) {
  V3Channel c = channel(1);
  // The builder still writes one blank line for the damping values, so the reader has a line to
  // take even when the count is 0.
  c.damps = {};
  c.nPrds = 3;
  InProcessRun r;
  convert(r, {c}, 1);
  ASSERT_EQ(r.status, 0) << r.stop_message;
  // Three periods give three lines with no values, so the file has its full number of rows
  // although nothing was read into them.
  EXPECT_EQ(r.fs.files()["Chn001v3.spc"], "\n\n\n");
  EXPECT_EQ(r.fs.files().count("Chn001v3.Hdr"), 1u);
  EXPECT_EQ(r.fs.files().count("quake.Sa"), 0u);  // no title line, so no kind
  EXPECT_EQ(r.screen().back(), "(Header files for each channel are in files ChnNNNv3.Hdr)");
}

TEST(Vol3QuintrelTest, FiftyChannelsAreReadAndTheRestIsNot) {
  std::vector<V3Channel> channels;
  for (int sta = 1; sta <= 51; ++sta) {
    V3Channel c = channel(sta);
    c.damps = {0.05f};
    c.nPrds = 1;
    channels.push_back(c);
  }
  // The line after channel 51 would be a broken header if it were read. It sits there to show that
  // reading stops after 50 channels without an error.
  std::string text = testing::crlf(testing::v3_file(channels)) + "NOT A CHANNEL\r\n";
  InProcessRun r;
  convert_text(r, text);
  ASSERT_EQ(r.status, 0) << r.stop_message;
  std::vector<std::string> lines = split_lines(r.fs.files()["quake.Sa"]);
  ASSERT_EQ(lines.size(), 2u);
  // One damping and 50 channels give 7 + 550 = 557 characters, and the last heading names channel
  // 50, so channel 51 added no column.
  EXPECT_EQ(lines[0].size(), 7u + 50u * 11u);
  EXPECT_EQ(lines[0].substr(lines[0].size() - 11), "  Sa05%Ch50");
  EXPECT_EQ(r.fs.files().count("Chn050v3.Hdr"), 1u);
  EXPECT_EQ(r.fs.files().count("Chn051v3.Hdr"), 0u);
}

// A file that ends inside a text header normally just means that there are no more channels. It
// becomes an error when no channel came before it. Ctrl-Z counts as the end of the file, so two of
// them leave 0 lines.
TEST(Vol3QuintrelTest, FileWithoutAChannel) {
  std::vector<std::string> ten = testing::v3_channel(channel(1));
  ten.resize(10);
  struct Case {
    std::string text;
    const char* where;
  } cases[] = {
      {std::string(), "  quake.v3 ends at line 0, inside the text header of channel 1"},
      {testing::crlf(ten), "  quake.v3 ends at line 10, inside the text header of channel 1"},
      {std::string("\x1a\x1a"), "  quake.v3 ends at line 0, inside the text header of channel 1"},
  };
  for (const Case& c : cases) {
    InProcessRun r;
    convert_text(r, c.text);
    EXPECT_EQ(r.status, 1) << c.text.size() << " bytes";
    EXPECT_EQ(r.stop_message, "Stop - Program terminated.");
    // The whole log is compared: the error, then the place. The place counts the lines that were
    // read, 0 for the empty file and 10 for the cut one.
    EXPECT_EQ(r.log(), (std::vector<std::string>{"*Error - Number of chns <= 0; stop", c.where}));
  }
}

TEST(Vol3QuintrelTest, CountsThatTheTablesCannotHold) {
  // A channel of the builder takes 173 lines (50 header lines, dampings, periods, the
  // search line, 13 Fourier lines, 2 damping blocks of 53, the end line): channel 2's
  // integer header begins at line 174 + 30. Ihdr(68) and Ihdr(69) stand on its 5th line.
  struct Case {
    const char* name;
    // Changes the channels before the file is built from them. A change in channel 2 leaves the
    // lines before its header alone, so the line numbers in the table hold: 173 + 30 + 5 = 208 for
    // its counts.
    std::function<void(std::vector<V3Channel>&)> spoil;
    const char* message;
    const char* where;
  } cases[] = {
      {"six dampings", [](auto& cs) { cs[0].damps = {.01f, .02f, .03f, .04f, .05f, .06f}; },
       "*Error - chn 1 (sta chn 1): nDamps = 6 not in 0 to 5; stop",
       "  line 35 of quake.v3: 6 in columns 21-25, the number of damping values of channel 1"},
      {"negative dampings", [](auto& cs) { cs[1].nDamps = -1; },
       "*Error - chn 2 (sta chn 2): nDamps = -1 not in 0 to 5; stop",
       "  line 208 of quake.v3: -1 in columns 21-25, the number of damping values of channel 2"},
      {"101 periods", [](auto& cs) { cs[1].nPrds = 101; },
       "*Error - chn 2 (sta chn 2): nPrds = 101 not in 0 to 100; stop",
       "  line 208 of quake.v3: 101 in columns 16-20, the number of periods of channel 2"},
      {"fewer dampings later", [](auto& cs) { cs[1].damps = {0.02f}; },
       "*Error - chn 2 (sta chn 2): nDamps = 1, first chn had 2; stop",
       "  line 208 of quake.v3: 1 in columns 21-25, the number of damping values of channel 2"},
      {"more periods later", [](auto& cs) { cs[1].nPrds = 3; },
       "*Error - chn 2 (sta chn 2): nPrds = 3, first chn had 2; stop",
       "  line 208 of quake.v3: 3 in columns 16-20, the number of periods of channel 2"},
      {"station 1000", [](auto& cs) { cs[1].sta = 1000; },
       "*Error - chn 2: station chn = 1000 not in 0 to 999; stop",
       "  line 204 of quake.v3: 1000 in columns 11-15, the station channel number of channel 2"},
      {"station -1", [](auto& cs) { cs[0].sta = -1; },
       "*Error - chn 1: station chn = -1 not in 0 to 999; stop",
       "  line 31 of quake.v3: -1 in columns 11-15, the station channel number of channel 1"},
  };
  for (const Case& c : cases) {
    std::vector<V3Channel> channels = {channel(1), channel(2)};
    c.spoil(channels);
    InProcessRun r;
    convert(r, channels);
    EXPECT_EQ(r.status, 1) << c.name;
    std::vector<std::string> log = r.log();
    // Guards the indexing below: with a shorter log, size() - 3 would wrap round to a huge index.
    ASSERT_GE(log.size(), 3u) << c.name;
    EXPECT_EQ(log[log.size() - 3], c.message) << c.name;
    EXPECT_EQ(log[log.size() - 2], c.where) << c.name;
    EXPECT_EQ(log.back(), "*Terminating*") << c.name;
    // The counts are checked while channels are read, before any column file is begun, so a
    // refused file leaves none.
    EXPECT_EQ(r.fs.files().count("quake.Sa"), 0u) << c.name;
  }
}

// Two channels of one station number share a temporary file: the second is named.
TEST(Vol3QuintrelTest, TwoChannelsOfOneStationNumber) {
  InProcessRun r;
  // Writing the second channel succeeds by replacing the first one's file. The clash comes out
  // later, when the column writer wants the same file open twice.
  convert(r, {channel(7), channel(7)});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(has_line(r.log(), "*Opnfil: Error - File already open: Chn007v3.spc"));
  EXPECT_EQ(r.stop_message, "*Couldnt open spectra temp file Chn007v3.spc to read");
  EXPECT_EQ(r.stop_where,
            "  line 204 of quake.v3: 7 in columns 11-15, the station channel number of channel 2, "
            "as of channel 1");
}

// These are the two ends of the permitted range. File names use three digits (Chn000), headings at
// least two (Ch00), so 999 makes its heading one character wider than the column.
TEST(Vol3QuintrelTest, ChannelNumbersZeroAndNineNineNine) {
  InProcessRun r;
  convert(r, {channel(0), channel(999)});
  ASSERT_EQ(r.status, 0) << r.stop_message;
  EXPECT_EQ(r.fs.files().count("Chn000v3.Hdr"), 1u);
  EXPECT_EQ(r.fs.files().count("Chn999v3.Hdr"), 1u);
  EXPECT_EQ(split_lines(r.fs.files()["quake.Sa"])[0],
            "    Prd  Sa02%Ch00  Sa02%Ch999  Sa05%Ch00  Sa05%Ch999");
}

// One channel of 2 dampings, 2 periods, all seven kinds and a Fourier block:
// lines 1-30 text, 31-37 Ihdr, 38-50 Rhdr, 51 dampings, 52 periods, 53 search,
// 54-66 Fourier, then per damping a title and 7 blocks of 13 (92 lines), 251 the end.
std::vector<std::string> full_channel(int sta = 1) {
  V3Channel c = channel(sta);
  c.title = "Data of Sd,Sv,Sa,Pssv,ttSd,ttSv,ttSa :";
  // Must match the three tt names in the title. With them a damping takes 1 + 7 x 13 = 92 lines,
  // and the channel 66 + 2 x 92 + 1 = 251.
  c.skipped = 3;
  return testing::v3_channel(c);
}

TEST(Vol3QuintrelTest, EveryReadIsChecked) {
  struct Case {
    const char* name;
    std::size_t keep;  // lines kept
    int line;          // 1-based line to replace, 0: none
    const char* with;
    const char* logged;  // last log line but the one saying where; null for a plain stop
    const char* stop;
    const char* where;  // after "quake.v3 ends at line " or "line "
  } cases[] = {
      {"Ihdr cut", 33, 0, "", "v3file Ihdr read err, ioer =   -1, should be =    0", "Stopping..",
       "33, inside the integer header of channel 1"},
      {"Ihdr bad", 251, 32, "    1  x 2", "v3file Ihdr read err, ioer =    1, should be =    0",
       "Stopping..",
       "32 of quake.v3: bad value \"  x 2\" in columns 6-10, in the integer header of channel 1"},
      {"Rhdr cut", 40, 0, "", "v3file Rhdr read err, ioer =   -1, should be =    0", "Stopping..",
       "40, inside the real header of channel 1"},
      {"Rhdr bad", 251, 50, "     1.000    1.0.0",
       "v3file Rhdr read err, ioer =    1, should be =    0", "Stopping..",
       "50 of quake.v3: bad value \"    1.0.0\" in columns 11-20, in the real header of channel 1"},
      {"dampings cut", 50, 0, "", "Err reading dampings, ioer =   -1, should be =    0",
       "Stopping..", "50, inside the damping values of channel 1"},
      {"dampings bad", 251, 51, "     0.02a", "Err reading dampings, ioer =    1, should be =    0",
       "Stopping..",
       "51 of quake.v3: bad value \"     0.02a\" in columns 1-10, in the damping values of channel "
       "1"},
      {"periods cut", 51, 0, "", "Err reading Prds, ioer =   -1, should be =    0", "Stopping..",
       "51, inside the periods of channel 1"},
      {"periods bad", 251, 52, "     0.040      zero",
       "Err reading Prds, ioer =    1, should be =    0", "Stopping..",
       "52 of quake.v3: bad value \"      zero\" in columns 11-20, in the periods of channel 1"},
      {"search cut", 52, 0, "", "Read err, damp line,ioer =   -1, should be =    0", "Stopping..",
       "52, before the title line of damping 1 of channel 1"},
      {"Fourier cut", 60, 0, "", "Err reading FS, ioer =   -1, should be =    0", "Stopping..",
       "60, inside the Fourier spectra of channel 1"},
      {"title cut", 66, 0, "", "Read err, damp line,ioer =   -1, should be =    0", "Stopping..",
       "66, before the title line of damping 1 of channel 1"},
      // Every kind's block is read and its status added.
      {"Sd cut", 70, 0, "", "Err reading Sd,Sv,Sd,PSV =   -4, should be =    0", "Stopping..",
       "70, inside the spectrum values of damping 1 of channel 1"},
      {"PSV cut", 110, 0, "", "Err reading Sd,Sv,Sd,PSV =   -1, should be =    0", "Stopping..",
       "110, inside the spectrum values of damping 1 of channel 1"},
      {"ttSd cut", 120, 0, "", "Err reading ttSd, ioer =   -1, should be =    0", "Stopping..",
       "120, inside the ttSd values of damping 1 of channel 1"},
      {"ttSv cut", 140, 0, "", "Err reading ttSv, ioer =   -1, should be =    0", "Stopping..",
       "140, inside the ttSv values of damping 1 of channel 1"},
      {"ttSa cut", 150, 0, "", "Err reading ttSa, ioer =   -1, should be =    0", "Stopping..",
       "150, inside the ttSa values of damping 1 of channel 1"},
      {"second title cut", 158, 0, "", "Read err, damp line,ioer =   -1, should be =    0",
       "Stopping..", "158, before the title line of damping 2 of channel 1"},
      {"end line missing", 250, 0, "", nullptr, "Err: End-of-chn not found",
       "250, before the end-of-channel line (\"/&\") of channel 1"},
      {"end line wrong", 251, 251, "//", nullptr, "Err: End-of-chn not found",
       "251 of quake.v3: \"//\" is not the end-of-channel line (\"/&\") of channel 1"},
      {"end line indented", 251, 251, " /&", nullptr, "Err: End-of-chn not found",
       "251 of quake.v3: \" /&\" is not the end-of-channel line (\"/&\") of channel 1"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = full_channel();
    // The line numbers in the table hold for this length. If the builder's layout changes, this
    // stops the test before it reports dozens of confusing differences.
    ASSERT_EQ(lines.size(), 251u);
    // The replacement comes before the cut, while every line of the full channel still exists to
    // be indexed.
    if (c.line) lines[static_cast<std::size_t>(c.line - 1)] = c.with;
    lines.resize(c.keep);
    InProcessRun r;
    convert_text(r, testing::crlf(lines));
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.stop_message, c.stop) << c.name;
    std::vector<std::string> log = r.log();
    ASSERT_FALSE(log.empty()) << c.name;
    // Cut lines end the file: the line before the cut is its last.
    const std::string where =
        std::string(c.line && c.keep == 251 ? "  line " : "  quake.v3 ends at line ") + c.where;
    // A stop reports its place in one of two ways. Read errors write it to the log and leave
    // stop_where empty; the missing end line logs nothing and carries the place in the Stop
    // itself.
    if (c.logged) {
      ASSERT_GE(log.size(), 2u) << c.name;
      EXPECT_EQ(log[log.size() - 2], c.logged) << c.name;
      EXPECT_EQ(log.back(), where) << c.name;
      EXPECT_EQ(r.stop_where, "") << c.name;
    } else {
      EXPECT_EQ(r.stop_where, where) << c.name;
      EXPECT_EQ(log.back(), "CHN 1: 90 DEG, FREE FIELD") << c.name;
      // The channel's files are written before its end line is looked at.
      EXPECT_EQ(r.fs.files().count("Chn001v3.spc"), 1u) << c.name;
      EXPECT_EQ(r.fs.files().count("Chn001v3.Hdr"), 1u) << c.name;
    }
    EXPECT_EQ(r.fs.files().count("quake.Sa"), 0u) << c.name;
  }
}

TEST(Vol3QuintrelTest, SearchMeetingTheEndReadsBlankLines) {
  std::vector<std::string> lines = full_channel();
  // Keeps everything up to the periods, so the search starts right at the end of the file.
  lines.resize(52);
  InProcessRun r;
  convert_text(r, testing::crlf(lines));
  std::vector<std::string> log = r.log();
  ASSERT_GE(log.size(), 3u);
  // The search takes the end of the file as blank lines and finishes without an error. The failure
  // is reported by the next read, for the title line, which is why this message comes before it.
  EXPECT_EQ(log[log.size() - 3], "No Fourier spectra in V3 file");
  EXPECT_EQ(log[log.size() - 2], "Read err, damp line,ioer =   -1, should be =    0");
}

TEST(Vol3QuintrelTest, EveryTruncationStopsOrCompletes) {
  std::vector<std::string> lines = full_channel(1), two = full_channel(2);
  // Taken before the second channel is appended, so it stays the length of one channel, 251.
  std::size_t length = lines.size();
  lines.insert(lines.end(), two.begin(), two.end());
  for (std::size_t keep = 0; keep <= lines.size(); ++keep) {
    InProcessRun r;
    convert_text(r, testing::crlf(std::vector<std::string>(lines.begin(), lines.begin() + keep)));
    // A text header cut short is no channel; a cut anywhere else stops the run.
    bool complete = keep == 2 * length || (keep >= length && keep < length + 30);
    EXPECT_EQ(r.status, complete ? 0 : 1) << "keeping " << keep << " lines";
    if (!complete) {
      EXPECT_FALSE(r.stop_message.empty()) << "keeping " << keep << " lines";
      EXPECT_EQ(r.fs.files().count("quake.Sa"), 0u) << "keeping " << keep << " lines";
    }
  }
}

TEST(Vol3QuintrelTest, CtrlZPaddingEndsTheFile) {
  // The padding follows the last line end directly. It must not be taken for the start of another
  // channel or for a bad line.
  std::string text = testing::crlf(testing::v3_file({channel(1)})) + std::string(40, '\x1a');
  InProcessRun r;
  convert_text(r, text);
  EXPECT_EQ(r.status, 0) << r.stop_message;
}

TEST(Vol3QuintrelTest, FailedOpens) {
  struct Case {
    const char* name;
    // Runs between storing the input and converting it, which is why this test does not go through
    // convert(): the first case has to remove the input again.
    std::function<void(InProcessRun&)> spoil;
    const char* stop;
    const char* logged;
  } cases[] = {
      {"input missing", [](InProcessRun& r) { r.fs.files().erase("quake.v3"); }, "Stopping..",
       "V3file couldnt be opened, ier =    2, should be =    0"},
      {"temporary file", [](InProcessRun& r) { r.fs.unwritable().insert("Chn001v3.spc"); },
       "*Couldnt open file to write spectra temp file Chn001v3.spc", nullptr},
      {"header file", [](InProcessRun& r) { r.fs.unwritable().insert("Chn001v3.Hdr"); },
       "*Couldnt open file to write header", nullptr},
      {"column file", [](InProcessRun& r) { r.fs.unwritable().insert("quake.Sv"); },
       "*Couldnt open file to write spectra file quake.Sv", nullptr},
  };
  for (const Case& c : cases) {
    InProcessRun r;
    r.fs.files()["quake.v3"] = testing::crlf(testing::v3_file({channel(1)}));
    c.spoil(r);
    r.attempt([&] {
      FileDeleter runner(r.run.temporaries, r.run.outputs);
      vol3_quintrel(r.run, "quake.v3", runner, 0);
    });
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.stop_message, c.stop) << c.name;
    if (c.logged) {
      EXPECT_EQ(r.log().back(), c.logged) << c.name;
    }
    for (const std::string& line : r.screen()) {
      // The first three cases fail before the column files are begun, so no report may appear.
      if (std::string(c.name) != "column file") {
        EXPECT_EQ(line.find("prepared"), std::string::npos) << c.name << ": " << line;
      }
    }
    // The kinds are written in the order Sa, Sv, Sd, PSV. The failure at Sv therefore leaves Sa
    // finished and reported.
    if (std::string(c.name) == "column file") {
      // Sa came first and is complete; Sv is not reported.
      EXPECT_TRUE(has_line(r.screen(),
                           "File quake.Sa     prepared with  2 columns of Sa spectra "
                           "data, prds in Col 1."));
      for (const std::string& line : r.screen()) {
        EXPECT_EQ(line.find("of Sv spectra"), std::string::npos) << line;
      }
    }
  }
}

TEST(Vol3QuintrelTest, SameStationTwice) {
  std::vector<std::string> first = testing::v3_channel(channel(7));
  std::vector<std::string> second = first;
  second[8] = "SECOND CHANNEL OF STATION 7";
  std::vector<std::string> lines = first;
  lines.insert(lines.end(), second.begin(), second.end());
  InProcessRun r;
  convert_text(r, testing::crlf(lines));
  // The second channel's files replace the first's; the two columns cannot both be read.
  EXPECT_EQ(split_lines(r.fs.files()["Chn007v3.Hdr"])[8],
            std::string("SECOND CHANNEL OF STATION 7") + std::string(53, ' '));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.stop_message, "*Couldnt open spectra temp file Chn007v3.spc to read");
}

// Ihdr(29) is the length kept of the station line: 7 leaves "STATION". Of the earthquake line
// Ihdr(30) + 4 characters are kept: 6 gives the 10 of "EARTHQUAKE", and -4 gives none. Longer
// lengths stop at the 80 characters of the line, hence 36 + 44 blanks before RECORD.
TEST(Vol3QuintrelTest, IdentificationLines) {
  struct Case {
    int ihdr29, ihdr30;
    std::string first, second;
  } cases[] = {
      {32, 29, "STATION 00101 HILLSIDE RESERVOIR",
       "EARTHQUAKE OF JAN 17, 1994 04:31 RECORD 94001-A7"},
      {7, 6, "STATION", "EARTHQUAKERECORD 94001-A7"},
      {0, -4, " ", "RECORD 94001-A7"},  // an empty message is logged as one blank
      {99, 90, "STATION 00101 HILLSIDE RESERVOIR, LOWER DECK",
       "EARTHQUAKE OF JAN 17, 1994 04:31 PST" + std::string(44, ' ') + "RECORD 94001-A7"},
  };
  for (const Case& c : cases) {
    std::vector<V3Channel> channels = {channel(1), channel(2)};
    for (V3Channel& ch : channels) {
      ch.ihdr29 = c.ihdr29;
      ch.ihdr30 = c.ihdr30;
    }
    InProcessRun r;
    convert(r, channels);
    ASSERT_EQ(r.status, 0) << c.ihdr29 << ": " << r.stop_message;
    std::vector<std::string> want = {c.first, c.second, "CHN 1: 90 DEG, FREE FIELD",
                                     "CHN 2: 90 DEG, FREE FIELD"};
    EXPECT_EQ(r.log(), want) << "Ihdr(29) " << c.ihdr29 << ", Ihdr(30) " << c.ihdr30;
  }
}

TEST(Vol3QuintrelTest, OutputsOfAnInputInADirectoryGoToTheCurrentOne) {
  InProcessRun r;
  r.fs.files()["data/quake.v3"] = testing::crlf(testing::v3_file({channel(1)}));
  r.attempt([&] {
    FileDeleter runner(r.run.temporaries, r.run.outputs);
    vol3_quintrel(r.run, "data/quake.v3", runner, 0);
  });
  ASSERT_EQ(r.status, 0) << r.stop_message;
  std::set<std::string> names = file_names(r);
  for (const char* name :
       {"quake.Sa", "quake.Sv", "quake.Sd", "quake.PSV", "Chn001v3.Hdr", "data/quake.v3"}) {
    EXPECT_EQ(names.count(name), 1u) << name;
  }
  // Checks the other direction as well: apart from the input, no name may contain a slash, so an
  // output placed beside the input would be caught.
  for (const std::string& name : names) {
    EXPECT_TRUE(name == "data/quake.v3" || name.find('/') == std::string::npos)
        << name << ": nothing is written into data/";
  }
  EXPECT_TRUE(has_line(
      r.screen(), "File quake.Sa     prepared with  2 columns of Sa spectra data, prds in Col 1."));
}

// Each level adds to the one below: level 1 shows the steps, level 2 the text header and the
// counts, level 3 the integer header lines as read. The lines listed as not shown are those that
// begin one level higher.
TEST(Vol3QuintrelTest, TraceLines) {
  struct Case {
    int ktest;
    std::vector<std::string> shown, not_shown;
  } cases[] = {
      {1,
       {">>In vol3_quintrel, file= quake.v3",
        "Fourier string=fourier amplitude spectra :", "nDmp= 1, string=Data of Sd,Sv,Sa,Pssv :",
        "Have_Sd,Sv,Sa,Psv,ttSd,ttSa:  T  T  T  T  F  F  F", ">>In write_spectra_file, for Sa"},
       {"iChn= 1, Txthdr lines 1-30:"}},
      {2,
       {"iChn= 1, Txthdr lines 1-30:", " 1:RESPONSE SPECTRA: PSV, PSA & FS   CHANNEL 1",
        "30:HEADER LINE 30 OF CHN 1", "staChn,nPrds,nDamps = Ihdr(3,68,69) =   1   2   2"},
       {testing::int_line(channel(1), 0)}},
      {3, {testing::int_line(channel(1), 0), testing::int_line(channel(1), 6)}, {}},
  };
  for (const Case& c : cases) {
    InProcessRun r;
    convert(r, {channel(1)}, c.ktest);
    ASSERT_EQ(r.status, 0) << r.stop_message;
    std::vector<std::string> screen = r.screen();
    for (const std::string& line : c.shown) {
      EXPECT_TRUE(has_line(screen, line)) << "ktest " << c.ktest << ": " << line;
    }
    for (const std::string& line : c.not_shown) {
      EXPECT_FALSE(has_line(screen, line)) << "ktest " << c.ktest << ": " << line;
    }
  }
}

}  // namespace
}  // namespace quintrel
