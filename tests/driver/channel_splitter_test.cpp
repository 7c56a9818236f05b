/*
 * Runs the converter on small volume files held in memory and compares its exit status, console
 * text, log and output files with what the inputs must give. An input starts as ChannelSpec
 * values; a test edits header values, text lines or data blocks, and volume_file turns them into
 * the bytes of a file, or the finished lines are cut and altered instead. convert() puts those
 * bytes into a fresh in-memory file system, calls run_quintrel and hands everything back in a
 * ProgramRun. The header arrays count from 0 while the messages count from 1, so ihdr[32] is
 * integer header value 33. The last test calls ChannelSplitter itself to see the outcome it
 * returns.
 */
#include "driver/channel_splitter.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "driver/quintrel_run.h"
#include "support/text.h"
#include "testing/in_process.h"
#include "testing/volume_files.h"

namespace quintrel {
namespace {

using testing::ChannelSpec;
using testing::lf;
using testing::v1_channel;
using testing::v1_film_channel;
using testing::v2_channel;
using testing::volume_file;

// One run of the whole program over an in-memory directory holding `input`.
struct ProgramRun {
  // Stays -1 until convert stores the result of the run.
  int status = -1;
  std::string console;
  // Kept with the result, so a test can look at the files after the run, the input included.
  MemoryFileSystem fs;
  bool has(const std::string& name) { return fs.files().count(name) != 0; }
  int lines_of(const std::string& name) {
    std::string f = file(name);
    return static_cast<int>(std::count(f.begin(), f.end(), '\n'));
  }
  // Asks has() first, since [] on a missing name would add an empty file and spoil the tests that
  // list the directory.
  std::string file(const std::string& name) { return has(name) ? fs.files()[name] : "<none>"; }
};

// The name serves both as the file's key and as the program's first word, and the output names
// follow from it: quake.v2 gives quake.acc.
ProgramRun convert(const std::string& input, const std::string& name = "quake.v2",
                   const std::vector<std::string>& more_words = {}) {
  ProgramRun r;
  r.fs.files()[name] = input;
  std::ostringstream out;
  // Empty, so a question to the user would meet the end of the input at once instead of waiting.
  std::istringstream in;
  Console console(out, in);
  // A fixed moment keeps the run independent of the time of day.
  FixedClock clock(DateTime{2024, 1, 2, 3, 4, 5});
  std::vector<std::string> words = {name};
  words.insert(words.end(), more_words.begin(), more_words.end());
  r.status = run_quintrel(words, console, r.fs, clock);
  // The text is copied out here because the stream ends with this function.
  r.console = out.str();
  return r;
}

bool ends_with(const std::string& text, const std::string& tail) {
  // The size is compared first: the subtraction is unsigned and would wrap round if tail were the
  // longer one.
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  // The search goes on one character after each hit, so overlapping hits would count too.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Brings a text to the 81 characters of a header text line, one more than the header files keep.
std::string line81(const std::string& text) {
  return fit(text, 81);
}

// A hand-made V1 digital record: channels 14 and 15, 10 and 9 values.
std::vector<ChannelSpec> small_v1() {
  ChannelSpec a = v1_channel(14, 10), b = v1_channel(15, 9);
  // The loop goes over pointers so that the two channels themselves are changed and not copies of
  // them.
  for (ChannelSpec* c : {&a, &b}) {
    c->text[1] = line81("EARTHQUAKE OF MARCH 12, 2021  0312 UTC  MAGNITUDE 5.1");
    c->text[3] = line81("RECORD NO. 21071A  DIGITAL RECORDER 4711");
    c->text[5] = line81("STATION 125 PINE VALLEY   34.123N 117.456W");
    c->ihdr[28] = 38;  // the earthquake line's length without the magnitude
    // 21 + 4 = 25 characters are taken from the station line: the 23 of "STATION 125 PINE VALLEY"
    // and the two blanks that part it from the record number in the log.
    c->ihdr[29] = 21;  // the station name's length, less 4
  }
  a.text[6] = line81("CHAN  1: 90 DEG, ACCELERATION");
  b.text[6] = line81("CHAN  2: UP, ACCELERATION");
  a.blocks[0].announce = line81("ACCEL  10 PTS AT .005 SEC, IN CM/SEC/SEC       (8F10.3)");
  // Several of these have more than the three decimals of the announced format. They must arrive
  // in the column file exactly as written, so a value that was read as a number and printed again
  // would show.
  a.blocks[0].fields = {"-5.2205551", "-10.468224", "  0.123456", " 12.345678", "-0.0000010",
                        "  3.141593", "-99.999999", "  0.000000", "  1.000001", " -2.718282"};
  b.blocks[0].announce = line81("ACCEL   9 PTS AT .005 SEC, IN CM/SEC/SEC       (8F10.3)");
  b.blocks[0].fields = {"  1.234567", "-1.2345678", "123.456789", "   -0.0005", "  0.500000",
                        "  7.000000", " -7.000000", " 55.555555", "-44.444444"};
  return {a, b};
}

// The channels have 10 and 9 values, so the column file ends at row 9 and the log says that value
// 10 of channel 14 is left out.
TEST(ChannelSplitterTest, ConvertsAV1DigitalRecord) {
  std::vector<ChannelSpec> chans = small_v1();
  ProgramRun r = convert(volume_file(chans), "quake.v1");
  EXPECT_EQ(r.status, 0);
  const char* log =
      "Quintrel  quake.v1       v2.5 1/14\n"
      "EARTHQUAKE OF MARCH 12, 2021  0312 UTC\n"
      "STATION 125 PINE VALLEY  RECORD NO. 21071A\n"
      "CHAN  1: 90 DEG, ACCELERATION\n"
      "CHAN  2: UP, ACCELERATION\n"
      "File quake.ac1 written with  2 columns of accel data, and time in Col 1.\n"
      "quake.ac1 ends at row 9 with the shortest channel: value 10 of Chn 14 is not in it\n"
      "Headers for each channel are in file ChnNNNv1.hdr\n";
  EXPECT_EQ(r.file("quintrel.log"), log);
  // The console shows the same lines, each as far as a console line holds it.
  std::vector<std::string> shown = testing::split_lines(r.console),
                           logged = testing::split_lines(log);
  ASSERT_EQ(shown.size(), logged.size()) << r.console;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    // A console line must be the beginning of its log line.
    EXPECT_EQ(logged[i].compare(0, shown[i].size(), shown[i]), 0) << shown[i];
    // It may be cut, but not below 78 characters: the line about value 10 of channel 14 has 82.
    EXPECT_GE(shown[i].size(), std::min<std::size_t>(logged[i].size(), 78)) << shown[i];
  }
  // Eight columns of time, a blank, then fields of 10 characters with nothing between them, so
  // full-width values touch. Nine rows at 0.005 s run from 0.000 to 8 x 0.005 = 0.040.
  EXPECT_EQ(r.file("quake.ac1"),
            lf({"    Time  A1_ch014 A1_ch015", "   0.000 -5.2205551  1.234567",
                "   0.005 -10.468224-1.2345678", "   0.010   0.123456123.456789",
                "   0.015  12.345678   -0.0005", "   0.020 -0.0000010  0.500000",
                "   0.025   3.141593  7.000000", "   0.030 -99.999999 -7.000000",
                "   0.035   0.000000 55.555555", "   0.040   1.000001-44.444444"}));
  // The header file repeats the header block line for line, text lines in 80 characters.
  for (int i = 0; i < 2; ++i) {
    std::vector<std::string> lines = chans[static_cast<std::size_t>(i)].lines();
    // A V1 header block has 13 text, 7 integer and 7 real lines, 27 together.
    std::vector<std::string> want(lines.begin(), lines.begin() + 27);
    // Cuts the 81st character off the text lines; the number lines are kept as they are.
    for (int k = 0; k < 13; ++k) want[static_cast<std::size_t>(k)].resize(80);
    EXPECT_EQ(r.file(i == 0 ? "Chn014v1.Hdr" : "Chn015v1.Hdr"), lf(want)) << i;
  }
  std::vector<std::string> names;
  for (const auto& [name, _] : r.fs.files()) names.push_back(name);
  // The whole directory is compared, so a temporary column file left behind would fail here as
  // well.
  EXPECT_EQ(names, (std::vector<std::string>{"Chn014v1.Hdr", "Chn015v1.Hdr", "quake.ac1",
                                             "quake.v1", "quintrel.log"}));
}

TEST(ChannelSplitterTest, ConvertsAV2RecordWithTheSmallestCountOfEachKind) {
  std::vector<ChannelSpec> chans = {v2_channel(1, 20), v2_channel(2, 19), v2_channel(3, 21)};
  // ihdr[63] holds the number of velocity values. The block is rebuilt with 18 values in the next
  // line so that header and data agree.
  chans[2].ihdr[63] = 18;  // fewer velocity values in the third channel
  chans[2].blocks[1] = testing::make_block("VELOC", 18, 8, 10, "(8f10.3)", 77);
  ProgramRun r = convert(volume_file(chans));
  EXPECT_EQ(r.status, 0);
  struct Kind {
    const char* file;
    const char* heading;
    // The index into ChannelSpec::blocks, and the smallest count of that kind: min(20, 19, 21) =
    // 19 for accel and displ, min(20, 19, 18) = 18 for veloc. The shortest channel is found for
    // each kind separately and not once for the file.
    int block, rows;
  } kinds[] = {{"quake.acc", "    Time    A_ch001   A_ch002   A_ch003", 0, 19},
               {"quake.vel", "    Time    V_ch001   V_ch002   V_ch003", 1, 18},
               {"quake.dis", "    Time    D_ch001   D_ch002   D_ch003", 2, 19}};
  for (const Kind& k : kinds) {
    std::vector<std::string> want = {k.heading};
    for (int j = 0; j < k.rows; ++j) {
      char time[16];
      // Row j stands at j time steps, worked out in float: row 18 gives 0.090.
      std::snprintf(time, sizeof time, "%8.3f ", 0.005f * static_cast<float>(j));
      std::string row = time;
      for (const ChannelSpec& c : chans) {
        // The input's own characters are expected, joined without a separator.
        row += c.blocks[static_cast<std::size_t>(k.block)].fields[static_cast<std::size_t>(j)];
      }
      want.push_back(row);
    }
    EXPECT_EQ(r.file(k.file), lf(want)) << k.file;
  }
  // Each file names the values of the longer channels that it leaves out.
  EXPECT_TRUE(ends_with(
      r.file("quintrel.log"),
      "File quake.acc written with  3 columns of accel data, and time in Col 1.\n"
      "quake.acc ends at row 19 with the shortest channel: value 20 of Chn 1, and values 20 to "
      "21 of Chn 3 are not in it\n"
      "File quake.vel written with  3 columns of veloc data, and time in Col 1.\n"
      "quake.vel ends at row 18 with the shortest channel: values 19 to 20 of Chn 1, and value 19 "
      "of Chn 2 are not in it\n"
      "File quake.dis written with  3 columns of displ data, and time in Col 1.\n"
      "quake.dis ends at row 19 with the shortest channel: value 20 of Chn 1, and values 20 to "
      "21 of Chn 3 are not in it\n"
      "Headers for each channel are in file ChnNNNv2.hdr\n"))
      << r.file("quintrel.log");
  for (const char* h : {"Chn001v2.Hdr", "Chn002v2.Hdr", "Chn003v2.Hdr"}) {
    // The header block alone: 25 text, 7 integer and 13 real lines make 45.
    EXPECT_EQ(r.lines_of(h), 45) << h;
  }
  for (const auto& [name, _] : r.fs.files()) {
    // The columns of each channel pass through files such as A_chn.001, which must be gone once
    // the column files are written.
    EXPECT_EQ(name.find("_chn."), std::string::npos) << name << " left behind";
  }
}

TEST(ChannelSplitterTest, EachKindKeepsItsOwnWidth) {
  ChannelSpec c = v2_channel(5, 12);
  // Twelve values at 5 a line with 15 columns each, so the third line holds just two. The displ
  // block below has 10 a line with 8 columns and a second line of two, and veloc keeps the default
  // layout. A width or count carried over from one kind to the next would garble the fields.
  c.blocks[0] = testing::make_block("ACCEL", 12, 5, 15, "(5e15.7)", 1);
  c.blocks[2] = testing::make_block("DISPL", 12, 10, 8, "(10f8.3)", 2);
  ProgramRun r = convert(volume_file({c}));
  ASSERT_EQ(r.status, 0) << r.console;
  // Builds the expected row for value j of a block: 9 characters of time, the field as it stands
  // in the input, and the line end.
  auto row = [&](int block, int j) {
    char time[16];
    std::snprintf(time, sizeof time, "%8.3f ", 0.005f * static_cast<float>(j));
    return time + c.blocks[static_cast<std::size_t>(block)].fields[static_cast<std::size_t>(j)] +
           "\n";
  };
  std::string acc = r.file("quake.acc"), dis = r.file("quake.dis");
  // The first row after the heading has 9 + 15 + 1 = 25 characters; for displ below it is 9 + 8 +
  // 1 = 18.
  EXPECT_EQ(acc.substr(acc.find('\n') + 1, 25), row(0, 0));
  // Value 12 is the last one on a partly filled line, so this shows that the short line was read
  // to its end.
  EXPECT_TRUE(ends_with(acc, row(0, 11))) << acc;
  EXPECT_TRUE(ends_with(dis, row(2, 11))) << dis;
  EXPECT_EQ(dis.substr(dis.find('\n') + 1, 18), row(2, 0));
}

TEST(ChannelSplitterTest, V1FilmRecordsGetPairFiles) {
  ProgramRun r = convert(volume_file({v1_film_channel(1, 7), v1_film_channel(2, 12)}), "film.v1");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(ends_with(r.console,
                        "TEXT LINE 07 OF CHN 001\n"
                        "File film.001 written with digitized t(i),a(i) pairs for Chn  1\n"
                        "TEXT LINE 07 OF CHN 002\n"
                        "File film.002 written with digitized t(i),a(i) pairs for Chn  2\n"
                        "Headers for each channel are in file ChnNNNv1.hdr\n"))
      << r.console;
  EXPECT_EQ(r.file("film.001"),
            lf({"       Time  v1Achn001", "      0.000     -0.990", "      0.010     -0.620",
                "      0.020     -0.250", "      0.030      0.120", "      0.040      0.490",
                "      0.050      0.860", "      0.060     -0.770"}));
  // A heading and 12 pairs. Each film channel has its own file with all its pairs and is not cut
  // to the shorter one, which has 7.
  EXPECT_EQ(r.lines_of("film.002"), 13);
  // Without a digital channel there is nothing to assemble, so no column file is started.
  EXPECT_FALSE(r.has("film.ac1"));
}

TEST(ChannelSplitterTest, APairFileCutOffIsNotReported) {
  std::string whole = volume_file({v1_film_channel(1, 7)});
  // Cut inside the last pair line: its missing fields read as blanks.
  std::string cut = whole.substr(0, whole.find("/&") - 12);
  ProgramRun r = convert(cut, "film.v1");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(ends_with(r.console,
                        "TEXT LINE 07 OF CHN 001\n"
                        "Err reading chn endflag; Stop\n"
                        "  film.v1 ends at line 29, before the end-of-channel line of channel 1\n"
                        "*Terminating*\n \n"))
      << r.console;
}

TEST(ChannelSplitterTest, FilmChannelBeforeADigitalOneStopsTheAssembly) {
  // Channel 1 gives a pair file and no temporary column file. Channel 2 makes the run assemble a
  // column file, and the columns of channel 1 are then not found.
  ProgramRun r = convert(volume_file({v1_film_channel(1, 5), v1_channel(2, 8)}), "mix.v1");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(ends_with(r.console,
                        "Opnfil: File to be opened not found: A_Chn.001\n"
                        "Couldnt open input chn-column file\n"
                        "  line 1 of mix.v1: channel 1 is a film record, whose t,a pairs cannot "
                        "join the column file of digital channels\n"))
      << r.console;
  // The column file was opened and its heading written before the first channel's columns were
  // looked for, so the heading is all it holds.
  EXPECT_EQ(r.file("mix.ac1"), "    Time  A1_ch001 A1_ch002\n");
}

TEST(ChannelSplitterTest, V2FilmBlocksAreReadAsEightValuesOfTen) {
  ChannelSpec c = v2_channel(3, 9);
  // ihdr[7] = 1 marks the channel as film.
  c.ihdr[7] = 1;
  // The format named here contradicts the data, which stay at eight values of ten characters. For
  // a film channel it must have no effect.
  for (testing::BlockSpec& b : c.blocks) b.announce = line81("FILM DATA (5e15.7)");
  ProgramRun r = convert(volume_file({c}));
  ASSERT_EQ(r.status, 0) << r.console;
  std::string vel = r.file("quake.vel");
  // Nine values take two lines, so the last one, at 8 x 0.005 = 0.040, is right only if the first
  // line gave eight.
  EXPECT_TRUE(ends_with(vel, "   0.040 " + c.blocks[1].fields[8] + "\n")) << vel;
}

TEST(ChannelSplitterTest, OlderV1FilesGiveTheCountInIhdr28) {
  ChannelSpec c = v1_channel(1, 15);
  // With Ihdr(33) at 0 the count is looked for in Ihdr(28), here 15. That makes 15 rows and a
  // heading, the 16 lines checked below.
  c.ihdr[32] = 0;
  c.ihdr[27] = 15;
  ProgramRun r = convert(volume_file({c}), "old.v1");
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_EQ(r.lines_of("old.ac1"), 16);
}

TEST(ChannelSplitterTest, AcceptedVariantsOfTheLayout) {
  struct Case {
    const char* name;
    std::string input;
  } cases[] = {
      {"end line with text after the marker",
       [] {
         // Only the beginning of the line has to be the marker; the words after it are ignored.
         ChannelSpec c = v2_channel(1, 8);
         c.end_line = "/&  END OF CHANNEL 1";
         return volume_file({c});
       }()},
      {"Ctrl-Z padding after the last line", volume_file({v2_channel(1, 8)}) + "\x1a\x1a\x1a"},
      {"LF line ends",
       [] {
         std::string s = volume_file({v2_channel(1, 8)});
         // Removes each CR, which leaves bare LF line ends.
         s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
         return s;
       }()},
      {"lower-case volume word, time steps 0.0050 and 0.0055",
       [] {
         // The steps differ by 0.0005 and still count as equal, while ChecksAndStops has 0.005
         // against 0.0065 refused. The comparison therefore has some tolerance.
         ChannelSpec a = v2_channel(1, 8, 0.005), b = v2_channel(2, 8, 0.0055);
         b.text[0] = line81("corrected accelerogram");
         return volume_file({a, b});
       }()},
  };
  for (const Case& c : cases) {
    ProgramRun r = convert(c.input);
    EXPECT_EQ(r.status, 0) << c.name << "\n" << r.console;
    EXPECT_TRUE(r.has("quake.dis")) << c.name;
  }
}

TEST(ChannelSplitterTest, AFileWithoutAChannelEndsTheRun) {
  struct Case {
    const char* name;
    std::string input;
  } cases[] = {
      {"empty", ""},
      {"only Ctrl-Z padding", std::string(128, '\x1a')},
  };
  const char* log =
      "Quintrel  quake.v2       v2.5 1/14\n"
      "Error - file quake.v2 holds no channel; Stop\n"
      "  quake.v2 ends at line 0, before the first line of a channel\n";
  for (const Case& c : cases) {
    ProgramRun r = convert(c.input);
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.console, log) << c.name;
    EXPECT_EQ(r.file("quintrel.log"), log) << c.name;
    std::vector<std::string> names;
    for (const auto& [name, _] : r.fs.files()) names.push_back(name);
    // Nothing but the log is added to the input.
    EXPECT_EQ(names, (std::vector<std::string>{"quake.v2", "quintrel.log"})) << c.name;
  }
}

TEST(ChannelSplitterTest, IdentificationLines) {
  // The station line without a useful length: its 42 characters and 38 blanks make 80, and the
  // record number follows directly.
  const std::string whole_station =
      "STATION 125 PINE VALLEY   34.123N 117.456W" + std::string(38, ' ') + "RECORD NO. 21071A";
  struct Case {
    // ihdr29 is the length taken from the earthquake line and ihdr30 + 4 the length taken from the
    // station line. Lengths past the end take the whole line, and those of zero or less take
    // nothing. So -4 gives -4 + 4 = 0 and leaves just the record number, and an empty first line
    // is logged as a single blank. Ten characters of the earthquake line give "EARTHQUAKE".
    int ihdr29, ihdr30;
    std::string first, second;
  } cases[] = {
      {38, 21, "EARTHQUAKE OF MARCH 12, 2021  0312 UTC",
       "STATION 125 PINE VALLEY  RECORD NO. 21071A"},
      {200, 100, "EARTHQUAKE OF MARCH 12, 2021  0312 UTC  MAGNITUDE 5.1", whole_station},
      {0, 99999, " ", whole_station},
      {10, -4, "EARTHQUAKE", "RECORD NO. 21071A"},
      {-1, -100, " ", "RECORD NO. 21071A"},
  };
  for (const Case& c : cases) {
    std::vector<ChannelSpec> chans = small_v1();
    chans[0].ihdr[28] = c.ihdr29;
    chans[0].ihdr[29] = c.ihdr30;
    // If the second channel's line were logged as well, it would show up as a lone "E".
    chans[1].ihdr[28] = 1;  // only the first channel's lines are logged
    ProgramRun r = convert(volume_file(chans), "quake.v1");
    std::string want = "Quintrel  quake.v1       v2.5 1/14\n" + c.first + "\n" + c.second +
                       "\nCHAN  1: 90 DEG, ACCELERATION\nCHAN  2: UP, ACCELERATION\n";
    std::string log = r.file("quintrel.log");
    // Only the beginning is compared, as the lines after it do not depend on the two lengths.
    EXPECT_EQ(log.substr(0, want.size()), want) << c.ihdr29 << " " << c.ihdr30;
  }
}

// Stops and fatal errors of the channel loop: message, the line saying where it was met,
// and where the run ended.
TEST(ChannelSplitterTest, ChecksAndStops) {
  // The ending of a fatal error: the message, the indented line telling where if there is one,
  // "*Terminating*" and a line with a single blank. Cases that do not use it are stops, which end
  // without the last two lines.
  auto fatal = [](const std::string& message, const std::string& where = "") {
    return message + "\n" + (where.empty() ? "" : "  " + where + "\n") + "*Terminating*\n \n";
  };
  const std::string no_word = "does not begin with \"UNCORRECTED\", \"CORRECTED\" or \"RESPONSE\"";
  // Drops lines from the end of a V2 channel of 52 lines. Written as v2_without(52 - 40), it keeps
  // exactly 40.
  auto v2_without = [](int lines_from_end) {
    std::vector<std::string> lines = v2_channel(1, 8).lines();
    lines.resize(lines.size() - static_cast<std::size_t>(lines_from_end));
    return testing::crlf(lines);
  };
  // The line count of one V2 channel with 8 values a block: 25 + 7 + 13 + 3 x 2 + 1.
  std::vector<std::string> v2 = v2_channel(1, 8).lines();
  // The cases below compute their line numbers from this 52, so a change in the helper's layout
  // stops the test here and not in a dozen confusing messages.
  ASSERT_EQ(v2.size(), 52u);
  struct Case {
    const char* name;
    std::string input;
    std::string tail;  // the end of the console output
    // Files that may not exist after the stop. They show how far the run had come, for example
    // that a bad header was found before its header file was opened.
    std::vector<std::string> absent;
  } cases[] = {
      {"first line without a volume word",
       testing::crlf({"HELLO WORLD"}),
       fatal("Error - file not a DORVA data file; Stop",
             "line 1 of quake.dat: \"HELLO WORLD\" " + no_word),
       {"Chn001v2.Hdr"}},
      {"volume word run on",
       [] {
         ChannelSpec c = v1_channel(1, 8);
         c.text[0] = line81("UNCORRECTED-ACCELEROGRAM");
         return volume_file({c});
       }(),
       fatal("Error - file not a DORVA data file; Stop",
             "line 1 of quake.dat: \"UNCORRECTED-ACCELEROGRAM\" " + no_word),
       {}},
      {"blank line after the last channel",
       volume_file({v2_channel(1, 8)}) + "\r\n",
       fatal("Error - file not a DORVA data file; Stop", "line 53 of quake.dat: \"\" " + no_word),
       {"quake.acc"}},
      {"volume change",
       volume_file({v1_channel(1, 8), v2_channel(2, 8)}),
       // A V1 channel of 8 values takes 13 + 7 + 7 + 1 + 1 + 1 lines.
       fatal("Error: Vol change within file",
             "line 31 of quake.dat: \"CORRECTED ACCELEROGRAM DATA\" starts a V2 channel in a V1 "
             "file"),
       {"Chn002v2.Hdr"}},
      {"end of file in the text header",
       testing::crlf({v2[0], v2[1]}),
       fatal("Err: Bad header", "quake.dat ends at line 2, inside the text header of channel 1"),
       {"Chn001v2.Hdr"}},
      {"end of file in the real header",
       v2_without(52 - 40),
       fatal("Err: Bad header", "quake.dat ends at line 40, inside the real header of channel 1"),
       {}},
      {"bad integer field",
       [] {
         std::vector<std::string> l = v2_channel(1, 8).lines();
         l[26].replace(5, 5, "  x12");
         return testing::crlf(l);
       }(),
       fatal("Err: Bad header",
             "line 27 of quake.dat: bad value \"  x12\" in columns 6-10, in the integer header of "
             "channel 1"),
       {"Chn001v2.Hdr"}},
      {"bad real field",
       [] {
         std::vector<std::string> l = v2_channel(1, 8).lines();
         l[33].replace(0, 10, "  1.2.3.4 ");
         return testing::crlf(l);
       }(),
       fatal("Err: Bad header",
             "line 34 of quake.dat: bad value \"  1.2.3.4 \" in columns 1-10, in the real header "
             "of channel 1"),
       {}},
      {"no v1 announcing line",
       [] {
         std::vector<std::string> l = v1_channel(1, 8).lines();
         // 13 + 7 + 7 = 27 lines: the header is whole and the next line expected is the announcing
         // one.
         l.resize(27);
         return testing::crlf(l);
       }(),
       "Err reading v1 format line\n"
       "  quake.dat ends at line 27, before the accel format line of channel 1\n",
       {"A_chn.001"}},
      {"no accel announcing line",
       v2_without(52 - 45),
       "Err reading v2 accel format line\n"
       "  quake.dat ends at line 45, before the accel format line of channel 1\n",
       {"A_chn.001"}},
      {"no veloc announcing line",
       v2_without(52 - 47),
       "Err reading v2 veloc format line\n"
       "  quake.dat ends at line 47, before the veloc format line of channel 1\n",
       {"V_chn.001"}},
      {"no displ announcing line",
       v2_without(52 - 49),
       "Err reading v2 displ format line\n"
       "  quake.dat ends at line 49, before the displ format line of channel 1\n",
       {"D_chn.001"}},
      {"unusable descriptor",
       [] {
         ChannelSpec c = v2_channel(1, 8);
         c.blocks[1].announce = line81("VELOC (0F10.3)");
         return volume_file({c});
       }(),
       fatal("Format \"(0f10.3)\" in line 48 of quake.dat has a value count of 0"),
       {}},
      {"data block ending early",
       [] {
         std::vector<std::string> l = v2_channel(1, 16).lines();
         // Removes the end-of-channel line and the second line of displ values, so the accel and
         // veloc blocks are complete and only the last one is short.
         l.resize(l.size() - 2);
         return testing::crlf(l);
       }(),
       // Lines 47-48, 50-51 and 53-54 hold the blocks: the file ends after line 53.
       fatal("Rd err, line=   2",
             "quake.dat ends at line 53, inside the displ values of channel 1, after 1 of their 2 "
             "lines"),
       {"quake.dis"}},
      {"no end-of-channel line",
       v2_without(1),
       fatal("Err reading chn endflag; Stop",
             "quake.dat ends at line 51, before the end-of-channel line of channel 1"),
       {"quake.acc"}},
      {"end marker not in column 1",
       [] {
         ChannelSpec c = v2_channel(1, 8);
         // The marker counts only from column 1, so a leading blank is enough to refuse it.
         c.end_line = " /&";
         return volume_file({c});
       }(),
       fatal("Err: End-of-Chn flag not found",
             "line 52 of quake.dat: \" /&\" is not the end-of-channel line (\"/&\") of channel 1"),
       {}},
      {"accel time step changed",
       volume_file({v2_channel(1, 8, 0.005), v2_channel(2, 8, 0.0065)}),
       // Channel 2 begins at line 53; its real header at line 53 + 25 + 7.
       "Err - Accel dt changd in file\n"
       "  line 92 of quake.dat: 0.0065 in columns 41-50, the accel time step of channel 2; "
       "channel 1 has 0.005\n",
       {"quake.acc"}},
      {"veloc time step changed",
       [] {
         ChannelSpec a = v2_channel(1, 8), b = v2_channel(2, 8);
         b.rhdr[73] = 0.007;
         return volume_file({a, b});
       }(),
       "Err: Vel dt change in file\n"
       "  line 94 of quake.dat: 0.007 in columns 11-20, the veloc time step of channel 2; "
       "channel 1 has 0.005\n",
       {}},
      {"displ time step changed",
       [] {
         ChannelSpec a = v2_channel(1, 8), b = v2_channel(2, 8);
         // The next value on the same line, hence columns 21-30.
         b.rhdr[74] = 0.003;
         return volume_file({a, b});
       }(),
       "Err: Dsp dt changd in file\n"
       "  line 94 of quake.dat: 0.003 in columns 21-30, the displ time step of channel 2; "
       "channel 1 has 0.005\n",
       {}},
      {"v1 sampling interval changed",
       volume_file({v1_channel(1, 8, "(8f10.3)", 5.0), v1_channel(2, 8, "(8f10.3)", 6.5)}),
       // Channel 2 begins at line 31: 13 text, 7 integer lines, then Rhdr(13) on the 2nd.
       "Err - Accel dt changd in file\n"
       "  line 52 of quake.dat: 6.5 in columns 41-50, the accel time step of channel 2; "
       "channel 1 has 5\n",
       {"quake.ac1"}},
      {"station channel number above 999",
       [] {
         ChannelSpec c = v2_channel(1000, 8);
         return volume_file({v2_channel(1, 8), c});
       }(),
       fatal("Err: Chn number 1000 (channel 2 of the file) is outside 0 to 999",
             "line 78 of quake.dat: 1000 in columns 11-15, the station channel number of "
             "channel 2"),
       {"Chn1000v2.Hdr", "A_chn.1000"}},
      {"negative station channel number",
       volume_file({v2_channel(-1, 8)}),
       fatal("Err: Chn number -1 (channel 1 of the file) is outside 0 to 999",
             "line 26 of quake.dat: -1 in columns 11-15, the station channel number of "
             "channel 1"),
       {}},
      {"no v1 values",
       [] {
         ChannelSpec c = v1_channel(4, 8);
         c.ihdr[32] = 0;
         c.ihdr[27] = 0;
         return volume_file({c});
       }(),
       fatal("Err: Chn 4 has 0 accel values; at least 1 is needed",
             "line 15 of quake.dat: 0 in columns 56-60, the number of accel values of channel "
             "1, as integer header value 33 is 0"),
       {"Chn004v1.Hdr"}},
      {"no film pairs",
       [] {
         ChannelSpec c = v1_film_channel(4, 5);
         c.ihdr[32] = -5;
         return volume_file({c});
       }(),
       fatal("Err: Chn 4 has -5 t,a pairs; at least 1 is needed",
             "line 16 of quake.dat: -5 in columns 1-5, the number of t,a pairs of channel 1"),
       {"Chn004v1.Hdr", "quake.004"}},
      {"no displ values",
       [] {
         ChannelSpec c = v2_channel(6, 8);
         c.ihdr[65] = 0;
         return volume_file({c});
       }(),
       fatal("Err: Chn 6 has 0 displ values; at least 1 is needed",
             "line 30 of quake.dat: 0 in columns 6-10, the number of displ values of channel 1"),
       {"Chn006v2.Hdr", "A_chn.006"}},
  };
  for (const Case& c : cases) {
    ProgramRun r = convert(c.input, "quake.dat");
    EXPECT_EQ(r.status, 1) << c.name;
    // Only the end of the console text is compared, because the lines before it depend on how much
    // was read before the stop.
    EXPECT_TRUE(ends_with(r.console, c.tail)) << c.name << "\n" << r.console;
    for (const std::string& f : c.absent) EXPECT_FALSE(r.has(f)) << c.name << ": " << f;
  }
}

TEST(ChannelSplitterTest, TraceLinesCountTheChannels) {
  ProgramRun r =
      convert(volume_file({v2_channel(1, 8), v2_channel(2, 8)}), "quake.v2", {"ktest=2"});
  EXPECT_EQ(r.status, 0);
  // One more than the two channels: the loop starts a third time and finds the end of the file
  // there.
  EXPECT_EQ(count_of(r.console, "ichn="), 3);
  EXPECT_EQ(count_of(r.console, "nVol,Chn,film= 2 2 F\n"), 1);
  EXPECT_EQ(count_of(r.console, "No. of accel,veloc,displ pts read=      8      8      8\n"), 2);
  ProgramRun quiet = convert(volume_file({v2_channel(1, 8)}), "quake.v2", {"ktest=1"});
  // At level 1 the line for each turn of the loop is missing, while the line with volume, channel
  // and film flag is still written.
  EXPECT_EQ(count_of(quiet.console, "ichn="), 0);
  EXPECT_EQ(count_of(quiet.console, "nVol,Chn,film= 2 1 F\n"), 1);
}

TEST(ChannelSplitterTest, AResponseChannelLeavesForTheV3Conversion) {
  std::string v3_first = line81("RESPONSE SPECTRA") + "\r\n";
  testing::MemoryRun m;
  // A complete V2 channel followed by the first line of a response file, so the splitter meets the
  // new volume word after it has already done some work.
  m.fs.files()["mix.v2"] = volume_file({v2_channel(1, 8)}) + v3_first;
  int lu = m.open_input("mix.v2");
  ChannelSplitter splitter(m.run, "mix.v2", 0);
  // A response channel after a V2 channel is not the "Vol change" error that V2 after V1 is; the
  // caller is told to go on with the V3 conversion.
  EXPECT_EQ(splitter.split(lu), ChannelSplitter::Outcome::kResponse);
  // Called before the files are looked at.
  m.finish();
  EXPECT_NE(m.file("Chn001v2.Hdr"), "");
  // The V2 channel got its header file, but the columns were not assembled into a column file.
  EXPECT_EQ(m.file("mix.acc"), "");

  testing::MemoryRun first;
  first.fs.files()["r.v3"] = v3_first;
  ChannelSplitter at_first(first.run, "r.v3", 0);
  EXPECT_EQ(at_first.split(first.open_input("r.v3")), ChannelSplitter::Outcome::kResponse);
  // No V1 or V2 channel came before the response line, so the volume number is still 0.
  EXPECT_EQ(at_first.nVol(), 0);
}

}  // namespace
}  // namespace quintrel
