// The batch program: its command words, its summary and progress lines, the
// view of the input it gives each run, and real runs of the batch binary whose
// folders are compared, file by file, with single runs of the quintrel binary.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sstream>

#include "driver/batch_options.h"
#include "driver/batch_runner.h"
#include "driver/volume_files.h"
#include "spectra/v3_builder.h"
#include "support/memory_file_system.h"
#include "support/redirect_file_system.h"
#include "support/text.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace quintrel::testing {
namespace {

// A usage error must print this text whole after its message, while --help only has to begin with
// it.
const std::string kUsage =
    "usage: quintrel-batch [-j N] [-o DIR] [--csv] [--xlsx] [--overwrite] FILE...\n";

ProgramResult run_batch_binary(const std::string& dir, const std::vector<std::string>& words) {
  return run_executable(QUINTREL_BATCH_BINARY, dir, words);
}

// --- command words ------------------------------------------------------------

TEST(BatchOptions, ReadsWords) {
  // The values after the words are what the parser must leave behind: jobs is 0 when no -j is
  // given, and out_dir is empty without -o. A value may be joined to its letter or stand as the
  // next word. After "--" every word is a file, even "-j", and a lone "-" is a file too. With
  // --help or --version no file is required.
  struct Row {
    std::vector<std::string> words;
    int jobs;
    std::string out_dir;
    bool csv, overwrite, help, version;
    std::vector<std::string> files;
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
  };
  for (const Row& r : rows) {
    std::string row = ::testing::PrintToString(r.words);
    // Each row gets fresh options, so a flag set by one row cannot show up in the next.
    BatchOptions o;
    EXPECT_EQ(parse_batch_options(r.words, o), "") << row;
    EXPECT_EQ(o.jobs, r.jobs) << row;
    EXPECT_EQ(o.out_dir, r.out_dir) << row;
    EXPECT_EQ(o.csv, r.csv) << row;
    EXPECT_EQ(o.overwrite, r.overwrite) << row;
    EXPECT_EQ(o.help, r.help) << row;
    EXPECT_EQ(o.version, r.version) << row;
    EXPECT_EQ(o.files, r.files) << row;
    // No row above gives --xlsx, so it must stay off in all of them; the words below then set it
    // together with --csv.
    EXPECT_FALSE(o.xlsx) << row;
  }
  BatchOptions o;
  std::vector<std::string> words = {"a.v2", "--xlsx", "--csv"};
  EXPECT_EQ(parse_batch_options(words, o), "");
  EXPECT_TRUE(o.xlsx);
  EXPECT_TRUE(o.csv);
  EXPECT_EQ(o.files, std::vector<std::string>{"a.v2"});
}

TEST(BatchOptions, RefusesUnusableWords) {
  // An error comes back as text, where the empty string means success. The limits are tried from
  // both sides: 9999 is accepted in the test above and 10000 is refused here. The word after -j is
  // taken as its value even if it starts with a dash, so "-3" is reported as a bad number and not
  // as an option. For "-j4x" the message quotes just "4x".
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
  // The message is the last line that remains once blank lines, "*Terminating*" and the indented
  // detail lines are passed over, with its trailing blanks removed: "Stop - Program terminated.
  // " loses three. When nothing remains, the message is empty.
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
  // The third value is the volume and the fourth the number of channels. Volume 0 prints as "--".
  // The longest name, data/notes.txt, has 14 characters, so the volume starts after 16, and the
  // counts are right-aligned: 3 and 12 end in the same column.
  std::vector<FileReport> reports = {
      {"ridge.v2", true, 2, 3, true, "ok"},
      {"data/notes.txt", true, 0, 0, false, "Error - file not a DORVA data file; Stop"},
      {"old.v1", false, 0, 0, false, "output folder old.v1 exists (--overwrite reuses it)"},
      {"big.v3", true, 3, 12, true, "ok"},
  };
  std::vector<std::string> want = {
      "ridge.v2        V2   3 channels  ok",
      "data/notes.txt  --   0 channels  Error - file not a DORVA data file; Stop",
      "old.v1          --   0 channels  output folder old.v1 exists (--overwrite reuses it)",
      "big.v3          V3  12 channels  ok",
  };
  EXPECT_EQ(summary_lines(reports), want);
}

// --- the run's view of its folder ---------------------------------------------

struct RedirectFixture : ::testing::Test {
  // Both file systems must be declared before fs, because members are built in the order of
  // declaration and fs is given the two of them.
  MemoryFileSystem folder, source;
  // The view shows the folder's own files plus one more, Quake.V2, whose bytes come from
  // /data/Quake.V2 in the other file system.
  RedirectFileSystem fs{folder, "Quake.V2", source, "/data/Quake.V2"};
  void SetUp() override {
    source.files()["/data/Quake.V2"] = "CORRECTED\r\n";
    folder.files()["quintrel.log"] = "old\n";
  }
  // Gives the whole content, or "<error N>" with the error number when the open fails, so that one
  // string comparison covers both outcomes. The 64-byte buffer is refilled until read returns 0 or
  // less.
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
  // Sorted so that the check does not depend on the order of the listing. Capitals sort before
  // small letters, which puts Quake.V2 first.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Quake.V2", "quintrel.log"}));
  EXPECT_TRUE(fs.exists("Quake.V2"));
  EXPECT_TRUE(fs.exists("./Quake.V2"));
  EXPECT_TRUE(fs.is_regular("Quake.V2"));
  EXPECT_FALSE(fs.exists("quake.v2")) << "spelling differences are the lookup's business";
  // The lookup finds the stored spelling through the view, so the input can be named in any case
  // although exists() is exact.
  EXPECT_EQ(resolve_name(fs, "quake.v2"), "Quake.V2");
  EXPECT_EQ(read_all("Quake.V2"), "CORRECTED\r\n");
  EXPECT_EQ(read_all("./Quake.V2"), "CORRECTED\r\n");
  EXPECT_EQ(read_all("quintrel.log"), "old\n");
  // Error 2 is ENOENT, the same answer as for a file that does not exist.
  EXPECT_EQ(read_all("sub/Quake.V2"), "<error 2>") << "only the folder's top level holds it";
}

TEST_F(RedirectFixture, InputNeverWrittenNorDeleted) {
  int err = 0;
  // Both values of the second argument are tried, with and without the "./", as neither may open
  // the input for writing.
  EXPECT_EQ(fs.open_write("Quake.V2", false, err), nullptr);
  EXPECT_EQ(err, EACCES);
  EXPECT_EQ(fs.open_write("./Quake.V2", true, err), nullptr);
  EXPECT_FALSE(fs.remove("Quake.V2"));
  // Apart from the case of its letters Quake.V2 fits this pattern, so this tries the deletion by
  // pattern as well as the direct remove above.
  delete_matching(fs, "quake.??");
  EXPECT_EQ(source.files()["/data/Quake.V2"], "CORRECTED\r\n");
  EXPECT_TRUE(fs.written().empty()) << "refused opens are not counted";
}

TEST_F(RedirectFixture, OtherFilesGoToTheFolderAndAreCounted) {
  int err = 0;
  // One name is opened twice on purpose: written() keeps an entry for each successful open, in
  // order and with repeats, and is not a set of names.
  for (const char* name : {"Chn001v2.Hdr", "quake.acc", "Chn001v2.Hdr"}) {
    std::unique_ptr<ByteSink> sink = fs.open_write(name, false, err);
    ASSERT_NE(sink, nullptr) << name;
    ASSERT_TRUE(sink->write("x\n", 2));
    ASSERT_TRUE(sink->close());
  }
  EXPECT_EQ(fs.written(), (std::vector<std::string>{"Chn001v2.Hdr", "quake.acc", "Chn001v2.Hdr"}));
  EXPECT_EQ(folder.files()["quake.acc"], "x\n");
  EXPECT_TRUE(fs.remove("quake.acc"));
  EXPECT_FALSE(folder.exists("quake.acc"));
  // The input's file system still holds its single file, so neither the writes nor the removal
  // went there.
  EXPECT_EQ(source.files().size(), 1u);
}

// --- real runs ------------------------------------------------------------------

std::string v2_file(const std::vector<int>& channels, const std::vector<int>& counts) {
  // Channel i gets counts[i] values, so counts must be at least as long as channels; nothing here
  // checks it.
  std::vector<ChannelSpec> specs;
  for (std::size_t i = 0; i < channels.size(); ++i) {
    specs.push_back(v2_channel(channels[i], counts[i]));
  }
  return volume_file(specs);
}

// An old V1 file: count in Ihdr(28) with Ihdr(33) 0, padded with Ctrl-Z to 128 bytes.
std::string old_v1_file() {
  std::vector<ChannelSpec> specs;
  for (int chn : {1, 12, 13}) {
    // The three channels get 204, 215 and 216 values, so no two are equally long.
    ChannelSpec c = v1_channel(chn, 203 + chn, "(8f10.7)");
    // The arrays count from 0, so ihdr[27] is Ihdr(28) and ihdr[32] is Ihdr(33). The copy has to
    // come before the zero below, or the count would be lost.
    c.ihdr[27] = c.ihdr[32];
    c.ihdr[32] = 0;
    specs.push_back(c);
  }
  std::string bytes = volume_file(specs);
  // Adds from 1 to 128 characters: a file of 300 bytes gets 128 - 300 % 128 = 84 and ends at 384,
  // while one that already is a multiple of 128 gets a whole block more. So there is padding in
  // every case.
  bytes.append(128 - bytes.size() % 128, '\x1a');
  return bytes;
}

// Two channels, 14 and 15, of five dampings and 65 periods each. The summary expected for
// spectra.v3 counts these two.
std::string v3_example_file() {
  std::vector<V3Channel> channels;
  for (int sta : {14, 15}) {
    V3Channel c;
    c.sta = sta;
    c.damps = {0.0f, 0.02f, 0.05f, 0.1f, 0.2f};
    c.nPrds = 65;
    c.title = "Data of Sd,Sv,Sa,Pssv,ttSd,ttSv,ttSa :";
    c.skipped = 3;
    channels.push_back(c);
  }
  return crlf(v3_file(channels));
}

const std::string kNotVolume =
    crlf({"STATION LIST FOR THE CEDAR RIDGE EVENT                                           "});

// The summary of each input made here, after its name.
const std::map<std::string, std::string> kMadeHere = {
    {"ridge.v2", "V2   3 channels  ok"},
    {"CEDAR.V2", "V2  12 channels  ok"},
    {"oldrec.v1", "V1   3 channels  ok"},
    {"spectra.v3", "V3   2 channels  ok"},
    {"notes.txt", "--   0 channels  Error - file not a DORVA data file; Stop"},
    {"empty.v2", "--   0 channels  Error - file empty.v2 holds no channel; Stop"},
};

// Inputs made here, by file name; the examples are added to them.
std::map<std::string, std::string> batch_inputs() {
  // A map keeps its names sorted, capitals first, and BatchDir passes them on in that order. The
  // tests rely on it when they match summary lines with inputs. CEDAR.V2 has 12 channels whose
  // numbers leave out 11, so the count in its summary differs from its highest channel number, 13.
  std::map<std::string, std::string> inputs = {
      {"ridge.v2", v2_file({14, 15, 16}, {400, 390, 405})},
      {"CEDAR.V2", v2_file({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13}, std::vector<int>(12, 120))},
      {"oldrec.v1", old_v1_file()},
      {"spectra.v3", v3_example_file()},
      {"notes.txt", kNotVolume},
      {"empty.v2", ""},
  };
  // The examples are optional: without their folder the batch consists of the six inputs above.
  if (fs::exists(QUINTREL_EXAMPLES)) {
    for (const auto& e : fs::directory_iterator(QUINTREL_EXAMPLES)) {
      std::string name = e.path().filename().string();
      if (e.is_regular_file() && e.path().extension() != ".md") {
        // An example with the name of an input made above would take its place, while kMadeHere
        // would still expect the old summary.
        inputs[name] = read_file(e.path().string());
      }
    }
  }
  return inputs;
}

// What a single run leaves in a folder that held only the input, the input taken away.
struct SingleRun {
  // Stays -1 until single_run stores the exit status of the program.
  int status = -1;
  std::map<std::string, std::string> files;
};

// Runs the quintrel binary in a scratch folder of its own, with the input's name as first word and
// the further words after it. This is the yardstick for a batch folder: same name, same bytes, no
// batch around it.
SingleRun single_run(const std::string& name, const std::string& bytes,
                     const std::vector<std::string>& more_words = {}) {
  ScratchDir dir;
  dir.write(name, bytes);
  std::vector<std::string> words = {name};
  words.insert(words.end(), more_words.begin(), more_words.end());
  ProgramResult r = run_program(dir.path(), words);
  SingleRun s;
  s.status = r.status;
  s.files = read_tree(dir.path());
  // A batch reads the input from where it lies and does not copy it, so it has to go from the tree
  // before the two can be compared.
  s.files.erase(name);
  return s;
}

// The files of each output folder below `out`, by folder.
std::map<std::string, std::map<std::string, std::string>> folders_below(const std::string& out) {
  // Each folder is keyed by its bare name, and its files by their path inside it, which makes an
  // entry directly comparable with SingleRun::files.
  std::map<std::string, std::map<std::string, std::string>> folders;
  for (const auto& e : fs::directory_iterator(out)) {
    folders[e.path().filename().string()] = read_tree(e.path().string());
  }
  return folders;
}

// Writes the inputs to in/ once and remembers their names, so that one object can serve several
// batches over the same files, each with its own output folder.
struct BatchDir {
  ScratchDir dir;
  std::vector<std::string> names;
  explicit BatchDir(const std::map<std::string, std::string>& inputs) {
    for (const auto& [name, bytes] : inputs) {
      dir.write("in/" + name, bytes);
      names.push_back("in/" + name);
    }
  }
  // The words are taken by value because the file names are added behind them. Options therefore
  // always come first, and a word such as -o must bring its value along.
  ProgramResult run(std::vector<std::string> words) {
    words.insert(words.end(), names.begin(), names.end());
    return run_batch_binary(dir.path(), words);
  }
};

TEST(BatchProgram, EveryFolderHoldsWhatASingleRunWrites) {
  std::map<std::string, std::string> inputs = batch_inputs();
  BatchDir batch(inputs);
  ProgramResult r = batch.run({"-j", "4", "-o", "out"});
  EXPECT_EQ(r.err, "") << "standard error is not a terminal here";

  std::map<std::string, std::map<std::string, std::string>> got =
      folders_below(batch.dir.path() + "/out");
  // Read one line per input, in step with the loop below.
  std::istringstream summary(r.out);
  bool any_failed = false;
  for (const auto& [name, bytes] : inputs) {
    // The single run happens here, after the batch, and its exit status also says whether the
    // batch should count this input as failed.
    SingleRun want = single_run(name, bytes);
    any_failed |= want.status != 0;
    auto it = got.find(name);
    if (it == got.end()) {
      ADD_FAILURE() << "no output folder for " << name;
      continue;
    }
    // The two loops look in opposite directions: this one finds files that are missing or differ,
    // the next one files the batch has in excess. Comparing file by file names the culprit, where
    // comparing whole trees would print everything.
    for (const auto& [file, content] : want.files) {
      auto f = it->second.find(file);
      if (f == it->second.end()) {
        ADD_FAILURE() << name << ": the batch wrote no " << file;
      } else {
        EXPECT_EQ(f->second, content) << name << ": " << file << " differs from a single run's";
      }
    }
    for (const auto& [file, content] : it->second) {
      EXPECT_TRUE(want.files.count(file)) << name << ": the batch alone wrote " << file;
    }
    // Summary lines come in command-line order, which is the order of `inputs`.
    std::string line;
    ASSERT_TRUE(std::getline(summary, line)) << "no summary line for " << name;
    // The 3 is the length of "in/". The same offset below cuts the name off, and trim takes away
    // the padding, whose width depends on the longest name in the batch.
    ASSERT_EQ(line.compare(0, name.size() + 3, "in/" + name), 0) << line;
    std::string rest(trim(std::string_view(line).substr(name.size() + 3)));
    auto made = kMadeHere.find(name);
    // The exact text is known just for the inputs made here. For an example the check is that its
    // line ends in "  ok" exactly when the single run returned 0.
    if (made != kMadeHere.end()) {
      EXPECT_EQ(rest, made->second) << name;
    } else {
      EXPECT_EQ(rest.size() >= 4 && rest.compare(rest.size() - 4, 4, "  ok") == 0, want.status == 0)
          << name << " ran with status " << want.status << ", summary: " << line;
    }
  }
  EXPECT_EQ(got.size(), inputs.size()) << "one folder per file, nothing else";
  EXPECT_EQ(r.status, any_failed ? 1 : 0);
}

TEST(BatchProgram, OneOrFourAtOnceWriteTheSameFiles) {
  std::map<std::string, std::string> inputs = batch_inputs();
  // Six more files of equal size give the four workers more to share out, so that an order of
  // finishing that leaked into the output could show.
  for (int copy = 1; copy <= 6; ++copy) {
    inputs["copy" + std::to_string(copy) + ".v2"] = v2_file({1, 2, 3}, {300, 300, 300});
  }
  BatchDir batch(inputs);
  ProgramResult one = batch.run({"-j1", "-o", "one"});
  ProgramResult four = batch.run({"-j", "4", "-o", "four"});
  EXPECT_EQ(one.status, four.status);
  // The two batches write to different folders, so a message naming its folder would differ here;
  // for these inputs none does. What is left to compare is the order and the text of the lines.
  EXPECT_EQ(one.out, four.out);
  EXPECT_EQ(read_tree(batch.dir.path() + "/one"), read_tree(batch.dir.path() + "/four"));
}

TEST(BatchProgram, CsvWordHandedToEveryRun) {
  std::map<std::string, std::string> inputs = {
      {"ridge.v2", v2_file({14, 15, 16}, {120, 110, 130})},
      {"spectra.v3", v3_example_file()},
  };
  BatchDir batch(inputs);
  ProgramResult r = batch.run({"--csv", "-o", "out"});
  EXPECT_EQ(r.status, 0) << r.out;
  for (const auto& [name, bytes] : inputs) {
    // The batch option --csv corresponds to the plain word csv of the single program, so the trees
    // must be equal including the extra csv files.
    EXPECT_EQ(read_tree(batch.dir.path() + "/out/" + name), single_run(name, bytes, {"csv"}).files)
        << name;
  }
}

// A workbook holds its date of making, so each folder is compared with a single run
// but for it, and the workbook is checked to be whole and beside the other files.
TEST(BatchProgram, XlsxWordHandedToEveryRun) {
  std::map<std::string, std::string> inputs = {
      {"ridge.v2", v2_file({14, 15, 16}, {120, 110, 130})},
      {"spectra.v3", v3_example_file()},
  };
  BatchDir batch(inputs);
  ProgramResult r = batch.run({"--xlsx", "-j", "2", "-o", "out"});
  EXPECT_EQ(r.status, 0) << r.out;
  for (const auto& [name, bytes] : inputs) {
    // Everything before the first dot: ridge.v2 gives ridge, and the workbook is ridge.xlsx.
    std::string stem = name.substr(0, name.find('.'));
    std::map<std::string, std::string> got = read_tree(batch.dir.path() + "/out/" + name);
    std::map<std::string, std::string> want = single_run(name, bytes, {"xlsx"}).files;
    // These checks must stop the test on failure, because the [] below would otherwise quietly add
    // an empty entry under that name.
    ASSERT_TRUE(got.count(stem + ".xlsx")) << name;
    ASSERT_TRUE(want.count(stem + ".xlsx")) << name;
    // A workbook is a zip archive, and these are the four bytes a zip file's first entry starts
    // with. The length is given so that exactly four are compared.
    EXPECT_EQ(got[stem + ".xlsx"].substr(0, 4), std::string("PK\x03\x04", 4)) << name;
    // The name with .part may not remain once the run is over.
    EXPECT_FALSE(got.count(stem + ".xlsx.part")) << name;
    // Taken out of both sides, so that all the other files can be compared as whole maps.
    got.erase(stem + ".xlsx");
    want.erase(stem + ".xlsx");
    EXPECT_EQ(got, want) << name;
  }
}

TEST(BatchProgram, SummaryAndExitStatus) {
  ScratchDir dir;
  dir.write("event/ridge.v2", v2_file({1, 2, 3}, {200, 200, 200}));
  dir.write("event/notes.txt", kNotVolume);

  // The input lies in event/, one level below the working folder, so the default output folder
  // ./ridge.v2 does not collide with it.
  ProgramResult good = run_batch_binary(dir.path(), {"event/ridge.v2"});
  EXPECT_EQ(good.out, "event/ridge.v2  V2   3 channels  ok\n");
  EXPECT_EQ(good.err, "");
  EXPECT_EQ(good.status, 0);
  EXPECT_TRUE(fs::exists(dir.path() + "/ridge.v2/quintrel.log")) << "default DIR: here";

  ProgramResult mixed = run_batch_binary(
      dir.path(), {"-o", "out", "event/ridge.v2", "event/notes.txt", "event/gone.v2"});
  // One failure makes the status 1 but does not hold back the others: every input still gets its
  // line, in the order of the words.
  EXPECT_EQ(mixed.out,
            "event/ridge.v2   V2   3 channels  ok\n"
            "event/notes.txt  --   0 channels  Error - file not a DORVA data file; Stop\n"
            "event/gone.v2    --   0 channels  cannot read the input: No such file or directory\n");
  EXPECT_EQ(mixed.err, "");
  EXPECT_EQ(mixed.status, 1);
  // An input that was opened and then refused leaves a folder with its log, whereas one that could
  // not be read leaves nothing.
  EXPECT_TRUE(fs::exists(dir.path() + "/out/notes.txt/quintrel.log"));
  EXPECT_FALSE(fs::exists(dir.path() + "/out/gone.v2")) << "no folder for a missing file";

  // Started beside the input, the default folder would have the input's own path.
  ProgramResult clash = run_batch_binary(dir.path() + "/event", {"ridge.v2"});
  EXPECT_EQ(clash.out,
            "ridge.v2  --   0 channels  output folder ridge.v2 would be the input itself (name a "
            "DIR with -o)\n");
  EXPECT_EQ(clash.status, 1);
}

TEST(BatchProgram, ExistingFolderRefusedUnlessOverwrite) {
  ScratchDir dir;
  std::string v2 = v2_file({14, 15, 16}, {250, 240, 260});
  dir.write("ridge.v2", v2);
  // One file no run would write and one that every run writes: the first shows what survives, the
  // second what is replaced.
  dir.write("out/ridge.v2/keep.txt", "mine\n");
  dir.write("out/ridge.v2/quintrel.log", "an earlier log\n");

  ProgramResult refused = run_batch_binary(dir.path(), {"-o", "out", "ridge.v2"});
  EXPECT_EQ(
      refused.out,
      "ridge.v2  --   0 channels  output folder out/ridge.v2 exists (--overwrite reuses it)\n");
  EXPECT_EQ(refused.status, 1);
  // The refusal comes before anything is written, so even the old log is unchanged.
  EXPECT_EQ(read_tree(dir.path() + "/out"),
            (std::map<std::string, std::string>{{"ridge.v2/keep.txt", "mine\n"},
                                                {"ridge.v2/quintrel.log", "an earlier log\n"}}));

  // With --overwrite the run replaces the log without asking (it has no one to ask).
  ProgramResult reused = run_batch_binary(dir.path(), {"--overwrite", "-o", "out", "ridge.v2"});
  EXPECT_EQ(reused.out, "ridge.v2  V2   3 channels  ok\n");
  EXPECT_EQ(reused.status, 0);
  // The expected tree is that of a single run plus keep.txt. Equality means the old log was
  // replaced and not appended to, and that --overwrite does not empty the folder first.
  SingleRun want = single_run("ridge.v2", v2);
  want.files["keep.txt"] = "mine\n";
  EXPECT_EQ(read_tree(dir.path() + "/out/ridge.v2"), want.files);

  // And again: the folder of the first batch is now the existing one.
  ProgramResult again = run_batch_binary(dir.path(), {"-o", "out", "--overwrite", "ridge.v2"});
  // This time every output file already exists, and the result must still be the same tree.
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(read_tree(dir.path() + "/out/ridge.v2"), want.files);
}

// The folder comes from the file name without its path, so both inputs want out/ridge.v2. The one
// named first gets it, and the other is refused with a message naming the holder.
TEST(BatchProgram, TwoFilesOfOneNameShareNoFolder) {
  ScratchDir dir;
  dir.write("a/ridge.v2", v2_file({1, 2}, {100, 100}));
  dir.write("b/ridge.v2", v2_file({3, 4}, {100, 100}));
  ProgramResult r = run_batch_binary(dir.path(), {"-o", "out", "a/ridge.v2", "b/ridge.v2"});
  EXPECT_EQ(r.out,
            "a/ridge.v2  V2   2 channels  ok\n"
            "b/ridge.v2  --   0 channels  output folder out/ridge.v2 is taken by a/ridge.v2\n");
  EXPECT_EQ(r.status, 1);
  // The channel numbers tell the two apart: 1 and 2 come from a/, 3 and 4 from b/.
  EXPECT_TRUE(fs::exists(dir.path() + "/out/ridge.v2/Chn001v2.Hdr"));
  EXPECT_FALSE(fs::exists(dir.path() + "/out/ridge.v2/Chn003v2.Hdr"));
}

TEST(BatchProgram, InputFoundWithoutRegardToCaseAndNeverTouched) {
  ScratchDir dir;
  std::string v2 = v2_file({1, 2, 3}, {150, 150, 150});
  // "x_chn.abc" matches the clean-up pattern "?_chn.???" of the run itself, "help"
  // would be a help request as a first word, and "csv", "overwrite" and "ktest=x" are
  // words of the single program; none stops the batch from converting them.
  struct Row {
    // The name on disk, the name given on the command line, and a csv file that must appear. That
    // file has the name in small letters with its ending replaced: Ridge.V2 gives ridge.acc.csv,
    // and help, which has no ending, gives help.acc.csv. The stored name --csv is given as
    // ./--csv, since the bare word would be read as the option.
    std::string stored, named, twin;
  } rows[] = {
      {"x_chn.abc", "x_chn.abc", "x_chn.acc.csv"},     {"help", "help", "help.acc.csv"},
      {"Ridge.V2", "RIDGE.v2", "ridge.acc.csv"},       {"csv", "csv", "csv.acc.csv"},
      {"Overwrite", "OVERWRITE", "overwrite.acc.csv"}, {"ktest=x", "ktest=x", "ktest=x.acc.csv"},
      {"--csv", "./--csv", "--csv.acc.csv"},
  };
  for (const Row& row : rows) {
    dir.write(row.stored, v2);
    ProgramResult r = run_batch_binary(dir.path(), {"-o", "out", "--csv", row.named});
    // The summary repeats the name as typed, but the folder read below carries the stored
    // spelling: RIDGE.v2 on the line, out/Ridge.V2 on disk.
    EXPECT_EQ(r.out, row.named + "  V2   3 channels  ok\n") << row.stored;
    EXPECT_EQ(r.err, "") << row.stored << ": no word of a run is ignored";
    EXPECT_EQ(dir.read(row.stored), v2) << row.stored;
    std::map<std::string, std::string> files = read_tree(dir.path() + "/out/" + row.stored);
    EXPECT_FALSE(files.count(row.stored)) << row.stored << ": the input is not copied";
    EXPECT_TRUE(files.count("Chn003v2.Hdr")) << row.stored;
    EXPECT_TRUE(files.count(row.twin)) << row.stored << ": the csv word reached the run";
  }
}

TEST(BatchProgram, UsageErrorsWriteNothing) {
  ScratchDir dir;
  dir.write("ridge.v2", v2_file({1}, {50}));
  struct Row {
    std::vector<std::string> words;
    std::string err;
  } rows[] = {
      {{}, "quintrel-batch: no FILE to convert\n" + kUsage},
      {{"-j", "0", "ridge.v2"},
       "quintrel-batch: -j takes a number from 1 to 9999, not \"0\"\n" + kUsage},
      {{"--bogus", "ridge.v2"}, "quintrel-batch: unknown option \"--bogus\"\n" + kUsage},
  };
  for (const Row& row : rows) {
    ProgramResult r = run_batch_binary(dir.path(), row.words);
    std::string name = ::testing::PrintToString(row.words);
    // Status 2 marks a command line that cannot be used, apart from the 1 of a batch with
    // failures.
    EXPECT_EQ(r.status, 2) << name;
    EXPECT_EQ(r.out, "") << name;
    EXPECT_EQ(r.err, row.err) << name;
    // The tree still holds ridge.v2 alone: no output folder and no log.
    EXPECT_EQ(read_tree(dir.path()).size(), 1u) << name;
  }
}

TEST(BatchProgram, HelpAndVersion) {
  ScratchDir dir;
  // Both programs print the same version text after their own name, so it is put together once.
  std::string version = std::string(" ") + QUINTREL_VERSION + " (format v2.5 1/14)\n";
  ProgramResult batch = run_batch_binary(dir.path(), {"--version"});
  EXPECT_EQ(batch.out, "quintrel-batch" + version);
  EXPECT_EQ(batch.status, 0);
  ProgramResult single = run_program(dir.path(), {"--version"});
  EXPECT_EQ(single.out, "quintrel" + version);
  EXPECT_EQ(single.status, 0);
  ProgramResult help = run_batch_binary(dir.path(), {"--help"});
  EXPECT_EQ(help.out.compare(0, kUsage.size(), kUsage), 0) << help.out;
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(read_tree(dir.path()).empty()) << "neither opens anything";
}

TEST(BatchRun, ProgressLineRewrittenInPlace) {
  ScratchDir dir;
  dir.write("notes.txt", kNotVolume);
  BatchOptions opts;
  // The paths are absolute because run_batch is called within the test program, whose working
  // folder is not the scratch folder.
  opts.files = {dir.path() + "/notes.txt", dir.path() + "/gone.v2"};
  opts.out_dir = dir.path() + "/out";
  opts.jobs = 1;
  std::ostringstream out, err;
  // The last argument switches the progress line on. Both inputs fail, one by its content and one
  // by being absent, which gives the result 1.
  EXPECT_EQ(run_batch(opts, out, err, true), 1);
  std::string shown = err.str();
  // Each drawing starts at the line's start; the last one shows the end and closes the line.
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), '\r');
  // The first line end is also the last character, so there is just one, and the earlier drawings
  // were overwritten in place.
  EXPECT_EQ(shown.find('\n'), shown.size() - 1) << shown;
  std::string last = shown.substr(shown.rfind('\r') + 1);
  // The first 36 characters are fixed text. The elapsed time after them varies, so only the " s"
  // behind it is checked.
  EXPECT_EQ(last.compare(0, 36, "quintrel-batch: 2/2 done, 2 failed, "), 0) << last;
  EXPECT_EQ(last.compare(last.size() - 3, 3, " s\n"), 0) << last;

  std::ostringstream quiet_out, quiet_err;
  // A new folder is needed, as out/notes.txt now exists and would be refused, which would change
  // the summary compared below.
  opts.out_dir = dir.path() + "/quiet";
  EXPECT_EQ(run_batch(opts, quiet_out, quiet_err, false), 1);
  EXPECT_EQ(quiet_err.str(), "");
  EXPECT_EQ(quiet_out.str(), out.str());
}

}  // namespace
}  // namespace quintrel::testing
