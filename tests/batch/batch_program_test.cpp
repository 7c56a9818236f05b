// Real runs of the batch binary whose folders are compared, file by file, with
// single runs of the quintrel binary; its refusals, usage errors and progress.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sstream>

#include "batch/batch_folder.h"
#include "batch/batch_options.h"
#include "batch/batch_runner.h"
#include "spectra/v3_builder.h"
#include "support/text.h"
#include "testing/test_support.h"
#include "testing/volume_files.h"

namespace fs = std::filesystem;

namespace quintrel::testing {
namespace {

// Usage errors must end with exactly this text and the help must begin with it, so a new option
// has to be added here too.
const std::string kUsage =
    "usage: quintrel-batch [-j N] [-o DIR] [--csv] [--xlsx] [--plot] [--overwrite] "
    "[--join] [--summary FILE] FILE...\n";

ProgramResult run_batch_binary(const std::string& dir, const std::vector<std::string>& words) {
  return run_executable(QUINTREL_BATCH_BINARY, dir, words);
}

// --- real runs ------------------------------------------------------------------

std::string v2_file(const std::vector<int>& channels, const std::vector<int>& counts) {
  // The two lists run in parallel, and counts must be at least as long as channels because it is
  // indexed by the same i.
  std::vector<ChannelSpec> specs;
  for (std::size_t i = 0; i < channels.size(); ++i) {
    specs.push_back(v2_channel(channels[i], counts[i]));
  }
  return volume_file(specs);
}

// An old V1 file: count in Ihdr(28) with Ihdr(33) 0, padded with Ctrl-Z to 128 bytes.
std::string old_v1_file() {
  // The channels get 204, 215 and 216 points, so their lengths differ within one file.
  std::vector<ChannelSpec> specs;
  for (int chn : {1, 12, 13}) {
    ChannelSpec c = v1_channel(chn, 203 + chn, "(8f10.7)");
    // The count has to be copied before its old place is cleared; in the other order both would be
    // 0. The C++ indexes are one below the header numbers, so 27 is Ihdr(28).
    c.ihdr[27] = c.ihdr[32];
    c.ihdr[32] = 0;
    specs.push_back(c);
  }
  std::string bytes = volume_file(specs);
  // The padding fills the last block: 1000 bytes leave 104 over 128, so 24 are added to make 1024.
  // A size that is already a multiple gets a whole block of 128 more, so there is Ctrl-Z at the
  // end in every case.
  bytes.append(128 - bytes.size() % 128, '\x1a');
  return bytes;
}

std::string v3_example_file() {
  std::vector<V3Channel> channels;
  // Two channels with the same five dampings and 65 periods, differing only in their number.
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

// Plain text that is readable but no volume file, used wherever a run has to start and then fail.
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
  // The set mixes the three volume kinds with two inputs that fail in different ways, by wrong
  // content and by having none. Being a map, it also fixes the order in which the batch is given
  // the files.
  std::map<std::string, std::string> inputs = {
      {"ridge.v2", v2_file({14, 15, 16}, {400, 390, 405})},
      {"CEDAR.V2", v2_file({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13}, std::vector<int>(12, 120))},
      {"oldrec.v1", old_v1_file()},
      {"spectra.v3", v3_example_file()},
      {"notes.txt", kNotVolume},
      {"empty.v2", ""},
  };
  // The examples are optional, so the tests also run without that folder. Its .md and .py files
  // are passed over, and an example named like an input above would take its place.
  if (fs::exists(QUINTREL_EXAMPLES)) {
    for (const auto& e : fs::directory_iterator(QUINTREL_EXAMPLES)) {
      std::string name = e.path().filename().string();
      if (e.is_regular_file() && e.path().extension() != ".md" && e.path().extension() != ".py") {
        inputs[name] = read_file(e.path().string());
      }
    }
  }
  return inputs;
}

// What a single run leaves in a folder that held only the input, the input taken away.
struct SingleRun {
  // The status starts at -1, which keeps a result that was never filled from looking like a
  // successful run.
  int status = -1;
  std::map<std::string, std::string> files;
};

SingleRun single_run(const std::string& name, const std::string& bytes,
                     const std::vector<std::string>& more_words = {}) {
  ScratchDir dir;
  dir.write(name, bytes);
  // The input comes first and the extra words after it, as the single program is given them
  // elsewhere in these tests.
  std::vector<std::string> words = {name};
  words.insert(words.end(), more_words.begin(), more_words.end());
  ProgramResult r = run_program(dir.path(), words);
  SingleRun s;
  s.status = r.status;
  // The whole folder is read back after the run, so outputs need not be listed by name, and a
  // failed run's log is kept for comparison too.
  s.files = read_tree(dir.path());
  s.files.erase(name);
  return s;
}

// The files of each output folder below `out`, by folder.
std::map<std::string, std::map<std::string, std::string>> folders_below(const std::string& out) {
  // The iteration order of a directory is unspecified; the map sorts it. A missing `out` makes the
  // iterator throw, so the batch must have made the folder before this is called.
  std::map<std::string, std::map<std::string, std::string>> folders;
  for (const auto& e : fs::directory_iterator(out)) {
    folders[e.path().filename().string()] = read_tree(e.path().string());
  }
  return folders;
}

// A scratch folder with the inputs below in/, together with the names to pass. The names follow
// the sorted order of the map, which is what lets a test walk the map and the summary lines side
// by side.
struct BatchDir {
  ScratchDir dir;
  std::vector<std::string> names;
  explicit BatchDir(const std::map<std::string, std::string>& inputs) {
    for (const auto& [name, bytes] : inputs) {
      dir.write("in/" + name, bytes);
      names.push_back("in/" + name);
    }
  }
  // The options go before the names. The words are taken by value because the names are appended
  // to them, so one BatchDir can be run several times with different options.
  ProgramResult run(std::vector<std::string> words) {
    words.insert(words.end(), names.begin(), names.end());
    return run_batch_binary(dir.path(), words);
  }
};

// Each input is run on its own and compared with its batch folder in both directions, for missing
// or different files and for extra ones, while the summary is read along line by line.
TEST(BatchProgram, EveryFolderHoldsWhatASingleRunWrites) {
  std::map<std::string, std::string> inputs = batch_inputs();
  BatchDir batch(inputs);
  ProgramResult r = batch.run({"-j", "4", "-o", "out"});
  EXPECT_EQ(r.err, "") << "standard error is not a terminal here";

  std::map<std::string, std::map<std::string, std::string>> got =
      folders_below(batch.dir.path() + "/out");
  std::istringstream summary(r.out);
  bool any_failed = false;
  for (const auto& [name, bytes] : inputs) {
    SingleRun want = single_run(name, bytes);
    // The statuses of the single runs decide what the batch must return at the end: 1 if at least
    // one failed, otherwise 0.
    any_failed |= want.status != 0;
    auto it = got.find(folder_name(name));
    if (it == got.end()) {
      ADD_FAILURE() << "no output folder for " << name;
      continue;
    }
    // The erase returns how many entries it removed, so it checks the marker and also takes it out
    // before the reverse comparison, where it would count as a file that the batch alone wrote.
    EXPECT_EQ(it->second.erase(kDoneMarker), want.status == 0 ? 1u : 0u)
        << name << ": a completed conversion, and only one, is marked";
    for (const auto& [file, content] : want.files) {
      auto f = it->second.find(file);
      if (f == it->second.end()) {
        ADD_FAILURE() << name << ": the batch wrote no " << file;
      } else {
        EXPECT_EQ(f->second, content) << name << ": " << file << " differs from a single run's";
      }
    }
    // The loop above finds files the batch lacks; this one finds files it has in excess.
    for (const auto& [file, content] : it->second) {
      EXPECT_TRUE(want.files.count(file)) << name << ": the batch alone wrote " << file;
    }
    // Summary lines come in command-line order, which is the order of `inputs`.
    std::string line;
    ASSERT_TRUE(std::getline(summary, line)) << "no summary line for " << name;
    // The 3 is the length of "in/". The name must match before it is cut off below.
    ASSERT_EQ(line.compare(0, name.size() + 3, "in/" + name), 0) << line;
    // Trimming removes the padding that aligns the column, whose width depends on the longest
    // name: "in/ridge.v2      V2   3 channels  ok" becomes "V2   3 channels  ok".
    std::string rest(trim(std::string_view(line).substr(name.size() + 3)));
    auto made = kMadeHere.find(name);
    if (made != kMadeHere.end()) {
      EXPECT_EQ(rest, made->second) << name;
    } else {
      // No exact summary is known for the examples, so just the link between the two programs is
      // checked: the line ends in "  ok" exactly when the single run had status 0.
      EXPECT_EQ(rest.size() >= 4 && rest.compare(rest.size() - 4, 4, "  ok") == 0, want.status == 0)
          << name << " ran with status " << want.status << ", summary: " << line;
    }
  }
  EXPECT_EQ(got.size(), inputs.size()) << "one folder per file, nothing else";
  EXPECT_EQ(r.status, any_failed ? 1 : 0);
}

TEST(BatchProgram, OneOrFourAtOnceWriteTheSameFiles) {
  std::map<std::string, std::string> inputs = batch_inputs();
  // Six more files make at least twelve, well above the four slots, so a slot has to be used again
  // during the run.
  for (int copy = 1; copy <= 6; ++copy) {
    inputs["copy" + std::to_string(copy) + ".v2"] = v2_file({1, 2, 3}, {300, 300, 300});
  }
  BatchDir batch(inputs);
  // The number is given once attached to -j and once as a word of its own, so both spellings are
  // used.
  ProgramResult one = batch.run({"-j1", "-o", "one"});
  ProgramResult four = batch.run({"-j", "4", "-o", "four"});
  EXPECT_EQ(one.status, four.status);
  // The summary must follow the command line and not the order in which parallel runs finish.
  EXPECT_EQ(one.out, four.out);
  // The markers are left in this comparison, so they too must not depend on how many runs go at
  // once.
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
    std::map<std::string, std::string> files =
        read_tree(batch.dir.path() + "/out/" + folder_name(name));
    EXPECT_EQ(files.erase(kDoneMarker), 1u) << name;
    // The single program takes the word without dashes. The marker was erased above since a single
    // run does not write one.
    EXPECT_EQ(files, single_run(name, bytes, {"csv"}).files) << name;
  }
}

// A workbook holds its date of making, so each folder is compared with a single run
// but for it, and the workbook is checked to be whole and beside the other files.
TEST(BatchProgram, XlsxWordHandedToEveryRun) {
  QUINTREL_SKIP_WITHOUT_WORKBOOKS();
  std::map<std::string, std::string> inputs = {
      {"ridge.v2", v2_file({14, 15, 16}, {120, 110, 130})},
      {"spectra.v3", v3_example_file()},
  };
  BatchDir batch(inputs);
  ProgramResult r = batch.run({"--xlsx", "-j", "2", "-o", "out"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  for (const auto& [name, bytes] : inputs) {
    // The name is cut at its first dot, so ridge.v2 gives ridge.xlsx.
    std::string book = name.substr(0, name.find('.')) + ".xlsx";
    std::map<std::string, std::string> got =
        read_tree(batch.dir.path() + "/out/" + folder_name(name));
    EXPECT_EQ(got.erase(kDoneMarker), 1u) << name;
    std::map<std::string, std::string> want = single_run(name, bytes, {"xlsx"}).files;
    // These stop the test before got[book] is used, because the operator would add an empty entry
    // for a missing workbook.
    ASSERT_TRUE(got.count(book)) << name;
    ASSERT_TRUE(want.count(book)) << name;
    // A workbook is a ZIP archive and starts with that format's signature. The length 4 is given
    // so that exactly these bytes are compared.
    EXPECT_EQ(got[book].substr(0, 4), std::string("PK\x03\x04", 4)) << name;
    // A leftover .part file would mean that the workbook was not brought to its final name.
    EXPECT_FALSE(got.count(book + ".part")) << name;
    got.erase(book);
    want.erase(book);
    EXPECT_EQ(got, want) << name;
  }
}

TEST(BatchProgram, SummaryAndExitStatus) {
  ScratchDir dir;
  dir.write("event/ridge.v2", v2_file({1, 2, 3}, {200, 200, 200}));
  dir.write("event/notes.txt", kNotVolume);

  // Without -o the folder is made in the current folder, not beside the input, so event/ridge.v2
  // gives ./ridge_v2.
  ProgramResult good = run_batch_binary(dir.path(), {"event/ridge.v2"});
  EXPECT_EQ(good.out, "event/ridge.v2  V2   3 channels  ok\n");
  EXPECT_EQ(good.err, "");
  EXPECT_EQ(good.status, 0);
  EXPECT_TRUE(fs::exists(dir.path() + "/ridge_v2/quintrel.log")) << "default DIR: here";

  // One good file, one that is no volume file and one that does not exist: the failures get a line
  // each, do not stop the others and turn the status to 1.
  ProgramResult mixed = run_batch_binary(
      dir.path(), {"-o", "out", "event/ridge.v2", "event/notes.txt", "event/gone.v2"});
  EXPECT_EQ(mixed.out,
            "event/ridge.v2   V2   3 channels  ok\n"
            "event/notes.txt  --   0 channels  Error - file not a DORVA data file; Stop\n"
            "event/gone.v2    --   0 channels  cannot read the input: No such file or directory\n");
  EXPECT_EQ(mixed.err, "");
  EXPECT_EQ(mixed.status, 1);
  // A run that started and failed leaves its folder with the log, but without the marker. For a
  // missing input no run starts, so not even the folder is made.
  EXPECT_TRUE(fs::exists(dir.path() + "/out/notes_txt/quintrel.log"));
  EXPECT_FALSE(fs::exists(dir.path() + "/out/notes_txt/" + kDoneMarker));
  EXPECT_FALSE(fs::exists(dir.path() + "/out/gone_v2")) << "no folder for a missing file";

  // A name without a dot, started beside the input, would have the input's own path.
  dir.write("event/ridge", v2_file({1}, {20}));
  // The batch is started inside event/, where the folder for "ridge" is also called "ridge"
  // because there is no dot to replace. Making it would collide with the input, hence the refusal.
  ProgramResult clash = run_batch_binary(dir.path() + "/event", {"ridge"});
  EXPECT_EQ(clash.out,
            "ridge  --   0 channels  output folder ridge would be the input itself (name a DIR "
            "with -o)\n");
  EXPECT_EQ(clash.status, 1);
}

TEST(BatchProgram, ExistingFolderLeftAloneUnlessOverwrite) {
  ScratchDir dir;
  std::string v2 = v2_file({14, 15, 16}, {250, 240, 260});
  dir.write("ridge.v2", v2);
  dir.write("out/ridge_v2/keep.txt", "mine\n");
  dir.write("out/ridge_v2/quintrel.log", "an earlier log\n");
  // The keys are relative to out/, so this is the complete content expected there after the
  // refusal.
  const std::map<std::string, std::string> users = {{"ridge_v2/keep.txt", "mine\n"},
                                                    {"ridge_v2/quintrel.log", "an earlier log\n"}};

  ProgramResult refused = run_batch_binary(dir.path(), {"-o", "out", "ridge.v2"});
  // The folder holds a log but no marker, so it does not count as a completed conversion, and its
  // content might be the user's.
  EXPECT_EQ(refused.out,
            "ridge.v2  --   0 channels  output folder out/ridge_v2 exists and holds no completed "
            "conversion (--overwrite replaces it)\n");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(read_tree(dir.path() + "/out"), users);

  // With --overwrite the folder is replaced whole: what it held before is gone.
  SingleRun want = single_run("ridge.v2", v2);
  ProgramResult replaced = run_batch_binary(dir.path(), {"--overwrite", "-o", "out", "ridge.v2"});
  EXPECT_EQ(replaced.out, "ridge.v2  V2   3 channels  ok\n");
  EXPECT_EQ(replaced.status, 0);
  std::map<std::string, std::string> got = read_tree(dir.path() + "/out/ridge_v2");
  EXPECT_EQ(got.erase(kDoneMarker), 1u);
  // Equality with a single run shows that keep.txt is gone and that the old log was replaced, not
  // added to.
  EXPECT_EQ(got, want.files);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() + "/out"), fs::directory_iterator()), 1)
      << "the old folder is not kept beside the new one";

  // A completed conversion is not made again, unless --overwrite.
  std::map<std::string, std::string> done = read_tree(dir.path() + "/out");
  ProgramResult again = run_batch_binary(dir.path(), {"-o", "out", "ridge.v2"});
  // The volume and channel count are shown although nothing is converted, and a record done
  // earlier counts as a success for the status.
  EXPECT_EQ(again.out, "ridge.v2  V2   3 channels  done earlier\n");
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(read_tree(dir.path() + "/out"), done);
  ProgramResult over = run_batch_binary(dir.path(), {"-o", "out", "--overwrite", "ridge.v2"});
  EXPECT_EQ(over.out, "ridge.v2  V2   3 channels  ok\n");
  EXPECT_EQ(read_tree(dir.path() + "/out"), done);

  // A file where the folder would go is never replaced.
  dir.write("event/ridge.v2", v2);
  dir.write("ridge_v2", "a file of the user's\n");
  // The refusal has to be the same with --overwrite, which replaces folders but not a plain file.
  for (bool overwrite : {false, true}) {
    std::vector<std::string> words = {"event/ridge.v2"};
    if (overwrite) words.push_back("--overwrite");
    ProgramResult file = run_batch_binary(dir.path(), words);
    EXPECT_EQ(file.out,
              "event/ridge.v2  --   0 channels  output folder ridge_v2 exists and is not a "
              "folder\n");
    EXPECT_EQ(file.status, 1);
    EXPECT_EQ(dir.read("ridge_v2"), "a file of the user's\n");
  }
}

TEST(BatchProgram, InputsThatWouldShareAFolderAreRefusedBeforeAnyRun) {
  // Each row names the inputs and the clashes reported for them. A later file is reported against
  // the first one with the same folder, and the folder is spelled as the later file gives it,
  // hence RIDGE_V2. Naming one file twice is a clash too.
  struct Row {
    std::vector<std::string> files;
    std::string err;
  } rows[] = {
      {{"a/ridge.v2", "b/ridge.v2"},
       "quintrel-batch: a/ridge.v2 and b/ridge.v2 would share the output folder out/ridge_v2\n"},
      // Folders are told apart without regard to case, and the dot and the underscore meet.
      {{"a/ridge.v2", "b/ridge_v2", "c/RIDGE.V2"},
       "quintrel-batch: a/ridge.v2 and b/ridge_v2 would share the output folder out/ridge_v2\n"
       "quintrel-batch: a/ridge.v2 and c/RIDGE.V2 would share the output folder out/RIDGE_V2\n"},
      {{"a/ridge.v2", "b/other.v2", "a/ridge.v2"},
       "quintrel-batch: a/ridge.v2 and a/ridge.v2 would share the output folder out/ridge_v2\n"},
  };
  // Every row gets a fresh folder holding the same five files, whichever of them it names, so the
  // comparison with the state before is not affected by other rows.
  for (const Row& row : rows) {
    ScratchDir dir;
    for (const char* name :
         {"a/ridge.v2", "b/ridge.v2", "b/ridge_v2", "b/other.v2", "c/RIDGE.V2"}) {
      dir.write(name, v2_file({1, 2}, {100, 100}));
    }
    std::map<std::string, std::string> before = read_tree(dir.path());
    std::vector<std::string> words = {"-o", "out"};
    words.insert(words.end(), row.files.begin(), row.files.end());
    ProgramResult r = run_batch_binary(dir.path(), words);
    std::string name = ::testing::PrintToString(row.files);
    // Status 2 sets a batch that was refused as a whole apart from one in which some file failed,
    // which gives 1.
    EXPECT_EQ(r.status, 2) << name;
    EXPECT_EQ(r.out, "") << name;
    EXPECT_EQ(r.err, row.err +
                         "quintrel-batch: nothing converted; convert such files in batches of "
                         "their own, each with its -o DIR\n")
        << name;
    // In a refused batch even b/other.v2, which clashes with nothing, must not be converted.
    EXPECT_EQ(read_tree(dir.path()), before) << name;
    EXPECT_FALSE(fs::exists(dir.path() + "/out")) << name;
  }
}

// The extension is part of the folder name, so the V1 and V2 files of one record can go in the
// same batch: CE89146_V1 and CE89146_V2.
TEST(BatchProgram, DefaultFoldersInTheCurrentFolderOrUnderDir) {
  ScratchDir dir;
  std::string v1 = old_v1_file();
  std::string v2 = v2_file({1, 2, 3}, {90, 90, 90});
  dir.write("dl/CE89146.V1", v1);
  dir.write("dl/CE89146.V2", v2);
  dir.write("CIWLT.V2", v2);
  ProgramResult here = run_batch_binary(dir.path(), {"dl/CE89146.V1", "dl/CE89146.V2", "CIWLT.V2"});
  EXPECT_EQ(here.out,
            "dl/CE89146.V1  V1   3 channels  ok\n"
            "dl/CE89146.V2  V2   3 channels  ok\n"
            "CIWLT.V2       V2   3 channels  ok\n");
  EXPECT_EQ(here.status, 0);
  std::vector<std::string> names;
  // Directory order is unspecified, so the names are sorted before the comparison; capitals come
  // before "dl". The full list also shows that nothing else was left in the current folder.
  for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names,
            (std::vector<std::string>{"CE89146_V1", "CE89146_V2", "CIWLT.V2", "CIWLT_V2", "dl"}));
  EXPECT_TRUE(fs::exists(dir.path() + "/CE89146_V1/ce89146.ac1"));
  EXPECT_TRUE(fs::exists(dir.path() + "/CE89146_V2/ce89146.acc"));
  EXPECT_TRUE(fs::exists(dir.path() + "/CIWLT_V2/ciwlt.dis"));

  // Neither x nor x/y exists yet, so the batch has to make the nested folder itself.
  ProgramResult under = run_batch_binary(dir.path(), {"-o", "x/y", "dl/CE89146.V2"});
  EXPECT_EQ(under.status, 0);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() + "/x/y"), fs::directory_iterator()),
            1);
  // The location of the output folder must not show in what is written, not even in the log or the
  // marker.
  EXPECT_EQ(read_tree(dir.path() + "/x/y/CE89146_V2"), read_tree(dir.path() + "/CE89146_V2"));
}

TEST(BatchProgram, InputFoundWithoutRegardToCaseAndNeverTouched) {
  ScratchDir dir;
  std::string v2 = v2_file({1, 2, 3}, {150, 150, 150});
  // "x_chn.abc" matches the clean-up pattern "?_chn.???" of the run itself, "help"
  // would be a help request as a first word, and "csv", "overwrite" and "ktest=x" are
  // words of the single program; none stops the batch from converting them.
  struct Row {
    // `stored` is the name on disk and `named` the one on the command line. The folder takes the
    // spelling on disk, RIDGE.v2 giving Ridge_V2, while the files in it are in lower case. `twin`
    // is a file that appears when the csv word has reached the run.
    std::string stored, named, folder, twin;
  } rows[] = {
      {"x_chn.abc", "x_chn.abc", "x_chn_abc", "x_chn.acc.csv"},
      {"help", "help", "help", "help.acc.csv"},
      {"Ridge.V2", "RIDGE.v2", "Ridge_V2", "ridge.acc.csv"},
      {"csv", "csv", "csv", "csv.acc.csv"},
      {"Overwrite", "OVERWRITE", "Overwrite", "overwrite.acc.csv"},
      {"ktest=x", "ktest=x", "ktest=x", "ktest=x.acc.csv"},
      {"--csv", "./--csv", "--csv", "--csv.acc.csv"},
  };
  // The rows share one folder and one out/, so inputs and results pile up; this works because each
  // row leads to an output folder of its own.
  for (const Row& row : rows) {
    dir.write(row.stored, v2);
    // The input "--csv" is named as "./--csv" in its row, which keeps it from being read as the
    // option that stands just before it.
    ProgramResult r = run_batch_binary(dir.path(), {"-o", "out", "--csv", row.named});
    // The summary repeats the name as it was typed, even where the file was found under another
    // spelling.
    EXPECT_EQ(r.out, row.named + "  V2   3 channels  ok\n") << row.stored;
    EXPECT_EQ(r.err, "") << row.stored << ": no word of a run is ignored";
    // The input is compared byte for byte, since x_chn.abc fits the run's own clean-up pattern and
    // would be deleted if it lay in the folder of the run.
    EXPECT_EQ(dir.read(row.stored), v2) << row.stored;
    std::map<std::string, std::string> files = read_tree(dir.path() + "/out/" + row.folder);
    EXPECT_FALSE(files.count(row.stored)) << row.stored << ": the input is not copied";
    EXPECT_TRUE(files.count("Chn003v2.Hdr")) << row.stored;
    EXPECT_TRUE(files.count(row.twin)) << row.stored << ": the csv word reached the run";
  }
}

TEST(BatchProgram, UsageErrorsWriteNothing) {
  ScratchDir dir;
  dir.write("ridge.v2", v2_file({1}, {50}));
  // The three rows are no file at all, a value below the allowed range and an unknown option. The
  // last two name a good file, so it is the option that stops them.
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
    EXPECT_EQ(r.status, 2) << name;
    EXPECT_EQ(r.out, "") << name;
    EXPECT_EQ(r.err, row.err) << name;
    // One entry is left, the input written above, so no output folder or log was made.
    EXPECT_EQ(read_tree(dir.path()).size(), 1u) << name;
  }
}

TEST(BatchProgram, HelpAndVersion) {
  ScratchDir dir;
  // The part after the program name is the same for both binaries, so it is put together once.
  std::string version = std::string(" ") + QUINTREL_VERSION + " (format v2.5 1/14)\n";
  ProgramResult batch = run_batch_binary(dir.path(), {"--version"});
  EXPECT_EQ(batch.out, "quintrel-batch" + version);
  EXPECT_EQ(batch.status, 0);
  ProgramResult single = run_program(dir.path(), {"--version"});
  EXPECT_EQ(single.out, "quintrel" + version);
  EXPECT_EQ(single.status, 0);
  ProgramResult help = run_batch_binary(dir.path(), {"--help"});
  // Only the start is compared, so the help may go on after the usage lines.
  EXPECT_EQ(help.out.compare(0, kUsage.size(), kUsage), 0) << help.out;
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(read_tree(dir.path()).empty()) << "neither opens anything";
}

// The runner is called directly because the progress line is meant for a terminal, and a started
// binary has none here. The last argument of run_batch switches the line on, and string streams
// catch both outputs.
TEST(BatchRun, ProgressLineRewrittenInPlace) {
  ScratchDir dir;
  dir.write("notes.txt", kNotVolume);
  BatchOptions opts;
  // One file fails in its run and the other cannot be read, so both are done and both are failed:
  // the count is 2/2 and the result 1.
  opts.files = {dir.path() + "/notes.txt", dir.path() + "/gone.v2"};
  opts.out_dir = dir.path() + "/out";
  opts.jobs = 1;
  std::ostringstream out, err;
  EXPECT_EQ(run_batch(opts, out, err, true), 1);
  std::string shown = err.str();
  // Each drawing starts at the line's start; the last one shows the end and closes the line.
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), '\r');
  // The first newline is also the last character, so no earlier drawing ended its line.
  EXPECT_EQ(shown.find('\n'), shown.size() - 1) << shown;
  // What follows the last carriage return is the final drawing, the one that stays visible on a
  // terminal.
  std::string last = shown.substr(shown.rfind('\r') + 1);
  // The first 36 characters are the fixed text up to the elapsed time. The time itself varies, so
  // it is left out and only the ending " s" and the newline are checked after it.
  EXPECT_EQ(last.compare(0, 36, "quintrel-batch: 2/2 done, 2 failed, "), 0) << last;
  EXPECT_EQ(last.compare(last.size() - 3, 3, " s\n"), 0) << last;

  std::ostringstream quiet_out, quiet_err;
  // A new folder is needed: the failed notes.txt left its folder in out/ without a marker, and a
  // second batch there would be refused with another message.
  opts.out_dir = dir.path() + "/quiet";
  EXPECT_EQ(run_batch(opts, quiet_out, quiet_err, false), 1);
  EXPECT_EQ(quiet_err.str(), "");
  // The progress setting affects standard error alone; the summary must be the same with and
  // without it.
  EXPECT_EQ(quiet_out.str(), out.str());
}

}  // namespace
}  // namespace quintrel::testing
