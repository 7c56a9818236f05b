/*
 * Runs the command-line program inside the test process and checks the exact text and exit status
 * it ends with. Each run gets a file system held in memory, string streams for the console and a
 * fixed clock. The helpers build a new console and clock per call, but the file system belongs to
 * the caller, who can fill it beforehand, inspect it afterwards or pass it to a second run. Most
 * tests go through a table of cases, and the last one compares the run's report and column files
 * with fixture trees read from disk.
 */
#include "driver/quintrel_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>

#include "doubles/memory_file_system.h"
#include "driver/command_line.h"
#include "testing/in_process.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "testing/test_support.h"

namespace quintrel {
namespace {

// Reads of "bad.v2" fail after its first line.
class FailingReads : public MemoryFileSystem {
 public:
  std::unique_ptr<ByteSource> open_read(const std::string& path, int& err) override {
    if (path != "bad.v2") return MemoryFileSystem::open_read(path, err);
    // A zero error with a source returned means the open succeeded, so the failure shows up in the
    // first read and not as a missing file.
    err = 0;
    return std::make_unique<Failing>();
  }

 private:
  struct Failing : ByteSource {
    long read(char*, std::size_t) override { return -1; }
    int error() const override { return EIO; }
  };
};

// The err field is filled by run_split alone. After run it is empty even when the program
// complained, because the complaint is then part of screen.
struct Result {
  int status;
  std::string screen;
  std::string err;  ///< what went to the error stream
};

// Both streams on one screen, as a terminal shows them.
Result run(MemoryFileSystem& fs, const std::vector<std::string>& words,
           const std::string& reply = "") {
  std::ostringstream out;
  // The reply must carry its own newline, as in "n\n"; with the default empty reply a question
  // meets the end of input.
  std::istringstream in(reply);
  Console console(out, in);
  FixedClock clock(DateTime{2014, 1, 5, 9, 7, 3});
  int status = run_quintrel(words, console, fs, clock);
  return {status, out.str(), ""};
}

// Standard output and standard error apart.
Result run_split(MemoryFileSystem& fs, const std::vector<std::string>& words) {
  std::ostringstream out, err;
  std::istringstream in;
  Console console(out, err, in);
  FixedClock clock(DateTime{2014, 1, 5, 9, 7, 3});
  int status = run_quintrel(words, console, fs, clock);
  return {status, out.str(), err.str()};
}

// Builds the expected help screen from the program's own line lists, so it checks which texts are
// shown and in what order, not their wording.
std::string usage_screen(bool full = false) {
  std::string s;
  for (const std::string& l : usage_lines()) s += l + "\n";
  if (full) {
    for (const std::string& l : full_help_lines()) s += l + "\n";
  }
  // The line about the headers closes both forms, so the full help stands between the usage text
  // and this line.
  return s + " o The original headers are saved as separate files.\n";
}

TEST(QuintrelRunTest, HelpOpensNothing) {
  const std::string no_name =
      "No file to convert: \"csv\" is one of the program's words (a file "
      "of that name is given as ./csv)\n";
  struct Case {
    std::vector<std::string> words;
    bool full;
    int status;
    std::string err;
  } cases[] = {
      {{}, false, 0, ""},
      {{"?"}, false, 0, ""},
      {{"help", "x.v2"}, false, 0, ""},
      {{"-h", "x.v2"}, true, 0, ""},
      {{"--csv", "--help"}, true, 0, ""},
      // Words, but no file name: the usage text, and a failure.
      {{"csv"}, false, 1, no_name},
      {{"csv", "overwrite", "ktest=1"}, false, 1, no_name},
  };
  for (const Case& c : cases) {
    MemoryFileSystem fs;
    // The one file present is also the one some cases name after a help word, which shows that
    // help wins over a usable input.
    fs.files()["x.v2"] = "";
    Result r = run_split(fs, c.words);
    EXPECT_EQ(r.status, c.status) << c.words.size();
    EXPECT_EQ(r.screen, usage_screen(c.full)) << c.words.size();
    EXPECT_EQ(r.err, c.err) << c.words.size();
    // A count still at 1 means that not even a log file was created, in the failing cases as well.
    EXPECT_EQ(fs.files().size(), 1u) << "nothing is opened";
  }
}

TEST(QuintrelRunTest, FullHelpNamesTheWordsAndTheVersion) {
  std::vector<std::string> lines = full_help_lines();
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  // The text is spelled out here because usage_screen takes it from the same function as the
  // program and would follow a change of wording unnoticed.
  EXPECT_EQ(text,
            " o With csv (or --csv), a CSV twin name.ext.csv of every column,\n"
            "   pair and spectra file is written too, for a spreadsheet;\n"
            "   where it writes decimal commas, use xlsx instead.\n"
            "\n"
            " o With xlsx (or --xlsx), one workbook name.xlsx is written too:\n"
            "   a sheet of every column, pair and spectra file, the channels\n"
            "   and the headers, numbers as numbers.\n"
            "\n"
            " o With plot (or --plot), a page name.html of plots of the\n"
            "   record is written too, for a browser.\n"
            "\n"
            " o Later words naming files are channel files of the same\n"
            "   record, joined into one conversion.\n"
            "\n"
            " o quintrel --version shows the version of the program.\n"
            "\n");
}

TEST(QuintrelRunTest, IgnoredWordsAreNamedOnTheErrorStream) {
  const std::string words = "the words are overwrite, ktest=x, csv, xlsx and plot";
  struct Case {
    std::vector<std::string> words;
    std::string err;
  } cases[] = {
      {{"gone.v2", "cvs"}, "word \"cvs\" ignored: " + words + "\n"},
      {{"gone.v2", "-x", "csv"}, "word \"-x\" ignored: " + words + "\n"},
      {{"gone.v2", "data"}, "word \"data\" ignored: " + words + "\n"},  // a folder
      {{"gone.v2", "missing.v2"}, "word \"missing.v2\" ignored: " + words + "\n"},
      {{"gone.v2", ""}, "word \"\" ignored: " + words + "\n"},
      {{"gone.v2", "overwrite", "--csv"}, ""},
  };
  for (const Case& c : cases) {
    MemoryFileSystem fs;
    // This file is present but no case names it, so a word such as "missing.v2" is ignored for
    // want of a file of that name.
    fs.files()["other.v2"] = "";
    fs.files()["Data/Third.v2"] = "";
    Result r = run_split(fs, c.words);
    // The run goes on as without the word: here the input is missing.
    EXPECT_EQ(r.err, c.err +
                         "Opnfil: File to be opened not found: gone.v2\n"
                         "Input file couldnt be opened\n")
        << c.words[1];
    EXPECT_EQ(r.status, 1) << c.words[1];
    // The heading alone reaches standard output. The name is padded to 15 columns: "gone.v2" has 7
    // characters and is followed by 8 blanks.
    EXPECT_EQ(r.screen, "Quintrel  gone.v2        v2.5 1/14\n") << c.words[1];
  }
}

// A later word that names a file makes it an input: files that are not channels of one
// record are refused before anything is written, with exit status 2.
TEST(QuintrelRunTest, AWordNamingAFileIsAnotherInput) {
  const std::string hint =
      "; quintrel converts the channel files of one record, quintrel-batch many records\n";
  struct Case {
    std::vector<std::string> words;
    std::string err;
  } cases[] = {
      {{"gone.v2", "Other.V2"},
       "Not one record: gone.v2 cannot be read (No such file or directory)" + hint},
      {{"other.v2", "data/third.v2", "csv"}, "Not one record: other.v2 holds no channel" + hint},
  };
  for (const Case& c : cases) {
    MemoryFileSystem fs;
    // The cases spell these names in other letter case (Other.V2, data/third.v2) and must still
    // find them; a word that found no file would be ignored instead of joined.
    fs.files()["other.v2"] = "";
    fs.files()["Data/Third.v2"] = "";
    Result r = run_split(fs, c.words);
    EXPECT_EQ(r.err, c.err) << c.words[1];
    EXPECT_EQ(r.status, 2) << c.words[1];
    // The refusal comes even before the heading is printed.
    EXPECT_EQ(r.screen, "") << c.words[1];
    EXPECT_EQ(fs.files().size(), 2u) << c.words[1];
  }
}

TEST(QuintrelRunTest, EndsBeforeTheConversion) {
  // The name appears in lower case although the case gives QUINTREL.LOG. That file is the run's
  // own log, already open when the input is opened, hence the "already open" message.
  const std::string id = "Quintrel  quintrel.log   v2.5 1/14";
  struct Case {
    const char* what;
    std::vector<std::string> words;
    std::string screen;
    std::string log;
  } cases[] = {
      {"the log file given as the input",
       {"QUINTREL.LOG"},
       id + "\n*Opnfil: Error - File already open: quintrel.log\nInput file couldnt be opened\n",
       id + "\n*Opnfil: Error - File already open: quintrel.log\n"},
      {"an empty name",
       {""},
       "Quintrel                 v2.5 1/14\nOpnfil: File to be opened not found:\n"
       "Input file couldnt be opened\n",
       "Quintrel                 v2.5 1/14\nOpnfil: File to be opened not found:\n"},
  };
  for (const Case& c : cases) {
    MemoryFileSystem fs;
    Result r = run(fs, c.words);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.screen, c.screen) << c.what;
    // The log lacks the closing "Input file couldnt be opened", which goes to the screen alone.
    EXPECT_EQ(fs.files()["quintrel.log"], c.log) << c.what;
  }
}

TEST(QuintrelRunTest, AFailedReadIsLoggedAndEndsTheRun) {
  FailingReads fs;
  // The entry makes the name exist; its contents are never used, since FailingReads hands out its
  // own source for it.
  fs.files()["bad.v2"] = "";
  Result r = run(fs, {"bad.v2"});
  // The system's text for EIO differs between platforms, so it is asked for and not written out.
  std::string failure = "Error reading file \"bad.v2\" at line 1: " + std::string(strerror(EIO));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.screen, "Quintrel  bad.v2         v2.5 1/14\n" + failure + "\n");
  EXPECT_EQ(fs.files()["quintrel.log"], "Quintrel  bad.v2         v2.5 1/14\n" + failure + "\n");
}

TEST(QuintrelRunTest, RunsInOneProcessShareNothing) {
  const std::string question = "Output file \"quintrel.log\" already exists.  Overwrite it? \n";
  MemoryFileSystem first, second;
  first.files()["quintrel.log"] = "old\n";
  second.files()["quintrel.log"] = "old\n";
  // This run must come first: if its overwrite or ktest words survived in shared state, the next
  // run would skip the question.
  Result a = run(first, {"none.v2", "overwrite", "ktest=9"});
  Result b = run(second, {"none.v2"}, "n\n");
  EXPECT_EQ(a.status, 1);
  EXPECT_EQ(b.status, 1);
  EXPECT_EQ(b.screen, question + "Aborting.\n");  // the second run asks again
  // Answering n leaves the old log as it was.
  EXPECT_EQ(second.files()["quintrel.log"], "old\n");
  // The log left by the first run now exists in this file system, so the question comes up
  // although the words of that run had suppressed it.
  Result c = run(first, {"none.v2"}, "y\n");
  EXPECT_EQ(c.screen, question + a.screen);  // the same units and messages as the first time
  // One heading and one message show that the log was replaced, not appended to.
  EXPECT_EQ(first.files()["quintrel.log"],
            "Quintrel  none.v2        v2.5 1/14\n"
            "Opnfil: File to be opened not found: none.v2\n");
}

// The report tells what the run knows of itself: the volume, the header files and the
// rows of its column, pair and spectra files (not of their CSV twins, headers or log),
// as the files the fixtures expect hold them under their heading.
TEST(QuintrelRunTest, TheReportTellsTheVolumeChannelsAndRows) {
  struct Case {
    std::string fixture;
    int volume, channels;
    std::vector<std::string> column_files;  // in the order the run writes them
  } cases[] = {
      {"v1_digital", 1, 3, {"valley.ac1"}},
      {"v1_film", 1, 2, {"filmrec.001", "filmrec.003"}},
      {"v2_multichannel", 2, 3, {"ridge.acc", "ridge.vel", "ridge.dis"}},
      {"csv_v2_touching_values", 2, 3, {"ridge.acc", "ridge.vel", "ridge.dis"}},
      {"join_v2_channel_files", 2, 3, {"chan.acc", "chan.vel", "chan.dis"}},
      {"v3_three_channels_fourier", 3, 3, {"quake.Sa", "quake.Sv", "quake.Sd", "quake.PSV"}},
  };
  for (const Case& c : cases) {
    std::string dir = std::string(QUINTREL_TEST_DATA) + "/e2e/" + c.fixture;
    MemoryFileSystem fs;
    fs.files() = testing::read_tree(dir + "/input");
    // The fixture's args file holds one command word per line.
    std::vector<std::string> words = testing::split_lines(testing::read_file(dir + "/args"));
    std::ostringstream out;
    std::istringstream in;
    Console console(out, in);
    FixedClock clock(DateTime{2014, 1, 5, 9, 7, 3});
    RunReport report = run_quintrel_report(words, console, fs, clock);
    // Stops here on failure, since the report and the files below are meaningful only after a
    // successful run.
    ASSERT_EQ(report.status, 0) << c.fixture << out.str();
    EXPECT_EQ(report.nVol, c.volume) << c.fixture;
    EXPECT_EQ(report.channels, c.channels) << c.fixture;
    std::map<std::string, std::string> expected = testing::read_tree(dir + "/expected");
    std::vector<std::string> rows;
    for (const std::string& name : c.column_files) {
      std::vector<std::string> lines = testing::split_lines(expected.at(name));
      // The heading line is not a row, hence one less than the number of lines.
      rows.push_back(std::to_string(lines.size() - 1));
      EXPECT_EQ(fs.files().at(name), expected.at(name)) << c.fixture << ": " << name;
    }
    bool same =
        std::all_of(rows.begin(), rows.end(), [&](const std::string& r) { return r == rows[0]; });
    std::string want = rows[0];
    // Equal counts are reported once, unequal ones joined by slashes in writing order: 7, 7 and 7
    // give "7", while 7 and 9 give "7/9". When same is true the loop body never runs.
    for (std::size_t i = 1; !same && i < rows.size(); ++i) want += "/" + rows[i];
    EXPECT_EQ(report.rows, want) << c.fixture;
  }
}

}  // namespace
}  // namespace quintrel
