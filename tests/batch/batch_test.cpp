// The batch program: its command words, its summary lines, and the view of the
// input it gives each run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <sstream>

#include "batch/batch_options.h"
#include "batch/batch_report.h"
#include "doubles/memory_file_system.h"
#include "platform/redirect_file_system.h"
#include "support/text.h"
#include "testing/test_support.h"

namespace quintrel::testing {
namespace {

// --- command words ------------------------------------------------------------

TEST(BatchOptions, ReadsWords) {
  // Expected values stand in the order of these members. The last one has a default, so a row that
  // ends after its files expects no summary name. A row without -j expects 0 jobs, a number that
  // -j itself refuses, so 0 can only mean that no number was given.
  struct Row {
    std::vector<std::string> words;
    int jobs;
    std::string out_dir;
    bool csv, overwrite, help, version;
    std::vector<std::string> files;
    std::string summary = "";
  } rows[] = {
      {{"a.v2"}, 0, "", false, false, false, false, {"a.v2"}},
      {{"-j", "4", "a.v2", "b.v1"}, 4, "", false, false, false, false, {"a.v2", "b.v1"}},
      {{"-j12", "a.v2"}, 12, "", false, false, false, false, {"a.v2"}},
      {{"-o", "out", "a.v2"}, 0, "out", false, false, false, false, {"a.v2"}},
      {{"-oout/x", "a.v2"}, 0, "out/x", false, false, false, false, {"a.v2"}},
      {{"a.v2", "--csv", "b.v2", "--overwrite"}, 0, "", true, true, false, false, {"a.v2", "b.v2"}},
      {{"--", "-j", "--csv"}, 0, "", false, false, false, false, {"-j", "--csv"}},
      {{"-", "a.v2"}, 0, "", false, false, false, false, {"-", "a.v2"}},
      {{"--version"}, 0, "", false, false, false, true, {}},
      {{"--help"}, 0, "", false, false, true, false, {}},
      {{"-h", "a.v2"}, 0, "", false, false, true, false, {"a.v2"}},
      {{"-j", "9999", "a.v2"}, 9999, "", false, false, false, false, {"a.v2"}},
      {{"--summary", "t.csv", "a.v2"}, 0, "", false, false, false, false, {"a.v2"}, "t.csv"},
      {{"a.v2", "--summary=out/t.csv"}, 0, "", false, false, false, false, {"a.v2"}, "out/t.csv"},
      // The table's name is the next word, whatever it looks like.
      {{"--summary", "-j", "a.v2"}, 0, "", false, false, false, false, {"a.v2"}, "-j"},
  };
  // The options object is made anew for each row, because the parser fills an object passed to it,
  // and a value left by one row could hide a member that the next row fails to set.
  for (const Row& r : rows) {
    std::string row = ::testing::PrintToString(r.words);
    BatchOptions o;
    EXPECT_EQ(parse_batch_options(r.words, o), "") << row;
    EXPECT_EQ(o.jobs, r.jobs) << row;
    EXPECT_EQ(o.out_dir, r.out_dir) << row;
    EXPECT_EQ(o.csv, r.csv) << row;
    EXPECT_EQ(o.overwrite, r.overwrite) << row;
    EXPECT_EQ(o.help, r.help) << row;
    EXPECT_EQ(o.version, r.version) << row;
    EXPECT_EQ(o.files, r.files) << row;
    EXPECT_EQ(o.summary, r.summary) << row;
    EXPECT_FALSE(o.xlsx) << row;
  }
  // The rows have no member for xlsx and the loop expects it unset, so the word that sets it is
  // tried here. Given together with --csv, both flags hold: neither cancels the other.
  BatchOptions o;
  std::vector<std::string> words = {"a.v2", "--xlsx", "--csv"};
  EXPECT_EQ(parse_batch_options(words, o), "");
  EXPECT_TRUE(o.xlsx);
  EXPECT_TRUE(o.csv);
  EXPECT_EQ(o.files, std::vector<std::string>{"a.v2"});
}

TEST(BatchOptions, RefusesUnusableWords) {
  // A refusal comes back as the returned text, where an empty string means success. -j takes the
  // next word even if that begins with a dash, so "-j", "-3" is refused as a bad number and not as
  // an unknown option. In the joined form the message quotes what follows -j: "-j4x" gives "4x".
  struct Row {
    std::vector<std::string> words;
    std::string error;
  } rows[] = {
      {{}, "no FILE to convert"},
      {{"--csv", "--overwrite"}, "no FILE to convert"},
      {{"-j", "0", "a.v2"}, "-j takes a number from 1 to 9999, not \"0\""},
      {{"-j", "x", "a.v2"}, "-j takes a number from 1 to 9999, not \"x\""},
      {{"-j", "-3", "a.v2"}, "-j takes a number from 1 to 9999, not \"-3\""},
      {{"-j", "10000", "a.v2"}, "-j takes a number from 1 to 9999, not \"10000\""},
      {{"-j4x", "a.v2"}, "-j takes a number from 1 to 9999, not \"4x\""},
      {{"a.v2", "-j"}, "-j needs a number of conversions"},
      {{"a.v2", "-o"}, "-o needs a directory"},
      {{"a.v2", "--summary"}, "--summary needs a file name"},
      {{"--summary=", "a.v2"}, "--summary needs a file name"},
      {{"--summaryx", "a.v2"}, "unknown option \"--summaryx\""},
      {{"--jobs=4", "a.v2"}, "unknown option \"--jobs=4\""},
      {{"-x", "a.v2"}, "unknown option \"-x\""},
  };
  for (const Row& r : rows) {
    BatchOptions o;
    EXPECT_EQ(parse_batch_options(r.words, o), r.error) << ::testing::PrintToString(r.words);
  }
}

// --- what a run showed, and the summary ---------------------------------------

TEST(BatchSummary, TakesTheLastStopOrFatalMessage) {
  // The message is the last line that remains once blank lines, *Terminating* and the indented
  // detail lines are passed over. Trailing blanks are dropped from it, and it is empty when no
  // line remains, as in the row that has just a blank line and *Terminating*.
  struct Row {
    std::string console, message;
  } rows[] = {
      {"Quintrel  a.v2 ...\nOpnfil: File to be opened not found: a.v2\nInput file couldnt be "
       "opened\n",
       "Input file couldnt be opened"},
      // A fatal error: its message, then "*Terminating*", then the blank stop message.
      {"Quintrel  a.v2\nError - file not a DORVA data file; Stop\n*Terminating*\n \n",
       "Error - file not a DORVA data file; Stop"},
      {"x\nStop - Program terminated.   \n\n", "Stop - Program terminated."},
      // An overprinted line shows what was written last.
      {"first\nold text\rErr: Bad header\n", "Err: Bad header"},
      {"no line end at all", "no line end at all"},
      {"", ""},
      {" \n*Terminating*\n", ""},
      // The line saying where, and the system's reason, belong to the message before.
      {"Err: Bad header\n  line 30 of a.v2: bad value \"12001 P\" in columns 41-48\n"
       "*Terminating*\n \n",
       "Err: Bad header"},
      {"*Opnfil: Error opening for write: a.acc\n  with run-time error:    13 (Permission "
       "denied)\nCould not open column file \"a.acc\" for writing\n",
       "Could not open column file \"a.acc\" for writing"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(last_console_message(r.console), r.message) << r.console;
  }
}

TEST(BatchSummary, OneLinePerFileNamesPadded) {
  using S = FileStatus;
  // After the status come the volume, the channel count and two texts, the second of which ends
  // the line. Volume 0 shows as "--" and a count of -1 shows as 0. The texts "400" and "86" have
  // no place in the expected lines.
  std::vector<FileReport> reports = {
      {"ridge.v2", "ridge_v2", S::kOk, 2, 3, "400", "ok"},
      {"data/notes.txt", "notes_txt", S::kFailed, 0, 0, "",
       "Error - file not a DORVA data file; Stop"},
      {"old.v1", "old_v1", S::kSkipped, 0, -1, "",
       "output folder old_v1 exists and is not a folder"},
      {"big.v3", "big_v3", S::kDoneEarlier, 3, 12, "86", "done earlier"},
      {"x.v1", "x_v1", S::kNotStarted, 0, -1, "", "not started"},
  };
  // The name column is as wide as the longest name, with two blanks after it: data/notes.txt has
  // 14 characters, so ridge.v2 with its 8 is followed by 8 blanks. Counts are right-aligned, which
  // puts the 3 of ridge.v2 in the same column as the 2 of 12.
  std::vector<std::string> want = {
      "ridge.v2        V2   3 channels  ok",
      "data/notes.txt  --   0 channels  Error - file not a DORVA data file; Stop",
      "old.v1          --   0 channels  output folder old_v1 exists and is not a folder",
      "big.v3          V3  12 channels  done earlier",
      "x.v1            --   0 channels  not started",
  };
  EXPECT_EQ(summary_lines(reports), want);
}

// --- the run's view of its folder ---------------------------------------------

struct RedirectFixture : ::testing::Test {
  // Folder and source are separate stores, so a test can tell which of them a call reached. Both
  // are declared before fs because members are initialised in this order and fs is constructed
  // from them.
  MemoryFileSystem folder, source;
  RedirectFileSystem fs{folder, "Quake.V2", source, "/data/Quake.V2"};
  // The folder itself holds no Quake.V2, so the input's text can come from the source alone;
  // quintrel.log is a file of the folder's own.
  void SetUp() override {
    source.files()["/data/Quake.V2"] = "CORRECTED\r\n";
    folder.files()["quintrel.log"] = "old\n";
  }
  // A failure to open comes back as text with the error number, so one string comparison covers
  // contents and errors alike.
  std::string read_all(const std::string& name) {
    int err = 0;
    std::unique_ptr<ByteSource> s = fs.open_read(name, err);
    if (!s) return "<error " + std::to_string(err) + ">";
    std::string text;
    char buf[64];
    for (long n; (n = s->read(buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    return text;
  }
};

TEST_F(RedirectFixture, InputSeenInTheFolderUnderItsName) {
  std::vector<std::string> names = fs.list_dir("");
  // Sorted so that the test does not depend on the listing's order; capital Q comes before small q
  // in byte order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Quake.V2", "quintrel.log"}));
  EXPECT_TRUE(fs.exists("Quake.V2"));
  EXPECT_TRUE(fs.exists("./Quake.V2"));
  EXPECT_TRUE(fs.is_regular("Quake.V2"));
  EXPECT_FALSE(fs.exists("quake.v2")) << "spelling differences are the lookup's business";
  // The view itself goes by exact spelling, with or without "./" in front. resolve_name starts
  // from another spelling and returns the one that the view accepts.
  EXPECT_EQ(resolve_name(fs, "quake.v2"), "Quake.V2");
  EXPECT_EQ(read_all("Quake.V2"), "CORRECTED\r\n");
  EXPECT_EQ(read_all("./Quake.V2"), "CORRECTED\r\n");
  EXPECT_EQ(read_all("quintrel.log"), "old\n");
  EXPECT_EQ(read_all("sub/Quake.V2"), "<error 2>") << "only the folder's top level holds it";
}

TEST_F(RedirectFixture, InputNeverWrittenNorDeleted) {
  int err = 0;
  EXPECT_EQ(fs.open_write("Quake.V2", false, err), nullptr);
  EXPECT_EQ(err, EACCES);
  // Neither the "./" spelling nor the other value of the flag changes the refusal.
  EXPECT_EQ(fs.open_write("./Quake.V2", true, err), nullptr);
  EXPECT_FALSE(fs.remove("Quake.V2"));
  delete_matching(fs, "quake.??");
  EXPECT_EQ(source.files()["/data/Quake.V2"], "CORRECTED\r\n");
}

TEST_F(RedirectFixture, OtherFilesGoToTheFolder) {
  int err = 0;
  // The first name comes again at the end: a file that the run has already written can be opened
  // for writing a second time.
  for (const char* name : {"Chn001v2.Hdr", "quake.acc", "Chn001v2.Hdr"}) {
    std::unique_ptr<ByteSink> sink = fs.open_write(name, false, err);
    ASSERT_NE(sink, nullptr) << name;
    ASSERT_TRUE(sink->write("x\n", 2));
    ASSERT_TRUE(sink->close());
  }
  EXPECT_EQ(folder.files()["quake.acc"], "x\n");
  EXPECT_TRUE(fs.remove("quake.acc"));
  EXPECT_FALSE(folder.exists("quake.acc"));
  // The single entry is the input itself, so none of the writes landed in the source.
  EXPECT_EQ(source.files().size(), 1u);
}

}  // namespace
}  // namespace quintrel::testing
