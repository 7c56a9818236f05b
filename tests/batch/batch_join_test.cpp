// quintrel-batch --join: the channel files of each station's record, among the files
// of a download folder, go to one folder per record holding what quintrel writes when
// given those files together.
#include <gtest/gtest.h>

#include <filesystem>

#include "testing/test_support.h"
#include "testing/volume_files.h"

namespace fs = std::filesystem;

namespace quintrel::testing {
namespace {

// A channel of the record of `station`: the event line (text line 3) is the same for
// every channel, the station line (text line 7) names the station.
ChannelSpec station_channel(char station, int chn, int npts, double dt = 0.005) {
  // Both replacements are exactly as long as what they overwrite, 24 and 10 characters, so the
  // text lines keep their width and the columns after them do not move.
  ChannelSpec c = v2_channel(chn, npts, dt);
  c.text[2].replace(0, 24, "QUAKE OF JUNE 3, 1991   ");
  c.text[6].replace(0, 10, std::string("STATION ") + station + " ");
  return c;
}

std::string one_channel(char station, int chn, int npts, double dt = 0.005) {
  return volume_file({station_channel(station, chn, npts, dt)});
}

ProgramResult run_batch(const ScratchDir& dir, std::vector<std::string> words) {
  return run_executable(QUINTREL_BATCH_BINARY, dir.path(), words);
}

// What quintrel leaves when given `names` (files of `bytes`) together, without them.
std::map<std::string, std::string> joined_run(const std::vector<std::string>& names,
                                              const std::map<std::string, std::string>& bytes) {
  // The files are written without their dl/ folder, and the names are passed in the order the
  // caller gives. That order has to be the one the batch used for the record.
  ScratchDir dir;
  for (const std::string& n : names) dir.write(n, bytes.at(n));
  std::vector<std::string> words = names;
  words.push_back("--inline");
  ProgramResult r = run_program(dir.path(), words);
  // This is an EXPECT because a fatal ASSERT cannot be used in a function that returns a value;
  // after a failure the files are still returned and compared.
  EXPECT_EQ(r.status, 0) << r.err;
  std::map<std::string, std::string> files = read_tree(dir.path());
  // The inputs and the lock file are taken out, so that what is left can be compared with a batch
  // folder, which holds no inputs.
  for (const std::string& n : names) files.erase(n);
  files.erase(".quintrel.lock");
  return files;
}

// Three records come from six files, one of them already whole in C.V2. Channel A_002 has 22
// points and its companions 20, and the A record is expected to have 20 rows, although the longer
// file is named first.
TEST(BatchJoin, ADownloadFolderGivesOneFolderPerStationRecord) {
  std::map<std::string, std::string> bytes = {
      {"A_001.V2", one_channel('A', 1, 20)},
      {"A_002.V2", one_channel('A', 2, 22)},
      {"A_003.V2", one_channel('A', 3, 20)},
      {"B_001.V2", one_channel('B', 1, 30)},
      {"B_004.V2", one_channel('B', 4, 30)},
      {"C.V2", volume_file({station_channel('C', 1, 16), station_channel('C', 2, 16)})},
  };
  ScratchDir dir;
  for (const auto& [name, b] : bytes) dir.write("dl/" + name, b);
  // The order is mixed on purpose. Records appear in the order of their first file, so B, A, C,
  // and within a record the files keep their command-line order: B_004 comes before B_001.
  const std::vector<std::string> order = {"B_004.V2", "A_002.V2", "A_001.V2",
                                          "C.V2",     "B_001.V2", "A_003.V2"};
  std::vector<std::string> words = {"--join", "-o", "out", "--summary", "t.csv"};
  for (const std::string& n : order) words.push_back("dl/" + n);
  ProgramResult r = run_batch(dir, words);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // A joined record is shown by its first file and the number of others, and that whole label is
  // what the column is padded to.
  EXPECT_EQ(r.out,
            "dl/B_004.V2 and 1 more  V2   2 channels  ok\n"
            "dl/A_002.V2 and 2 more  V2   3 channels  ok\n"
            "dl/C.V2                 V2   2 channels  ok\n");
  // The columns of what each record says of itself are checked in batch_table_test.
  EXPECT_EQ(summary_without_record(dir.read("t.csv")),
            "input,folder,volume,channels,rows,status,message\r\n"
            "dl/B_004.V2 + dl/B_001.V2,out/B_V2,V2,2,30,ok,\r\n"
            "dl/A_002.V2 + dl/A_001.V2 + dl/A_003.V2,out/A_V2,V2,3,20,ok,\r\n"
            "dl/C.V2,out/C_V2,V2,2,16,ok,\r\n");

  // The folder name comes from what the file names of a record share: A_001.V2 to A_003.V2 give
  // A_V2. A record of one file keeps its own name, so C.V2 gives C_V2.
  struct Folder {
    const char* name;
    std::vector<std::string> inputs;
  } folders[] = {
      {"B_V2", {"B_004.V2", "B_001.V2"}},
      {"A_V2", {"A_002.V2", "A_001.V2", "A_003.V2"}},
      {"C_V2", {"C.V2"}},
  };
  // Counting the entries of the output folder catches a stray folder, which the loop over the
  // expected names below would never look at.
  std::size_t seen = 0;
  for (const auto& e : fs::directory_iterator(dir.path() + "/out")) {
    (void)e;
    ++seen;
  }
  EXPECT_EQ(seen, 3u);
  for (const Folder& f : folders) {
    std::map<std::string, std::string> got = read_tree(dir.path() + "/out/" + f.name);
    // Erasing checks and removes in one step: the marker must be there, and as the batch alone
    // writes it, it would otherwise make the comparison fail.
    EXPECT_EQ(got.erase(".quintrel-batch-done"), 1u) << f.name;
    got.erase(".quintrel.lock");
    std::map<std::string, std::string> want = joined_run(f.inputs, bytes);
    // Two empty maps would compare equal, so this makes sure that the joined run really left files
    // to compare with.
    EXPECT_GE(want.size(), 5u) << f.name;
    EXPECT_TRUE(got == want) << f.name << " differs from quintrel given its files together";
  }
  // The A record as one file names its outputs a.*: the three channels in one column file.
  std::string acc = dir.read("out/A_V2/a.acc");
  // The columns follow the channel numbers, not the command line, which named A_002 before A_001.
  EXPECT_EQ(acc.substr(0, acc.find('\n')), "    Time    A_ch001   A_ch002   A_ch003");
}

// The two A files differ in their time step, .005 s by default against 0.01 s, so they are grouped
// by station but cannot be converted together.
TEST(BatchJoin, ARecordWhoseFilesDisagreeFailsAndTheOthersGoOn) {
  ScratchDir dir;
  dir.write("dl/A_001.V2", one_channel('A', 1, 20));
  dir.write("dl/A_002.V2", one_channel('A', 2, 20, 0.01));
  dir.write("dl/B_001.V2", one_channel('B', 1, 20));
  dir.write("dl/B_002.V2", one_channel('B', 2, 20));
  ProgramResult r = run_batch(
      dir, {"--join", "-o", "out", "dl/A_001.V2", "dl/A_002.V2", "dl/B_001.V2", "dl/B_002.V2"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "dl/A_001.V2 and 1 more  V2   0 channels  Not one record: a_002.v2 has the accel time "
            "step .010 s, a_001.v2 has .005 s; quintrel converts the channel files of one "
            "record, quintrel-batch many records\n"
            "dl/B_001.V2 and 1 more  V2   2 channels  ok\n");
  EXPECT_TRUE(fs::exists(dir.path() + "/out/B_V2/b.acc"));
  // The marker stands for a completed conversion. Were it left here, a later batch would take the
  // failed record as done earlier.
  EXPECT_FALSE(fs::exists(dir.path() + "/out/A_V2/.quintrel-batch-done"));
}

// The stations differ, so these are two records, but the file names of both reduce to CHAN_V2. The
// clash ends the batch with status 2 and an empty summary, unlike a record that fails in its run,
// which gives status 1.
TEST(BatchJoin, RecordsThatWouldShareAFolderAreRefusedBeforeAnyRun) {
  ScratchDir dir;
  dir.write("one/CHAN001.V2", one_channel('A', 1, 20));
  dir.write("one/CHAN002.V2", one_channel('A', 2, 20));
  dir.write("two/CHAN001.V2", one_channel('B', 1, 20));
  dir.write("two/CHAN003.V2", one_channel('B', 3, 20));
  ProgramResult r = run_batch(
      dir, {"--join", "one/CHAN001.V2", "one/CHAN002.V2", "two/CHAN001.V2", "two/CHAN003.V2"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "quintrel-batch: one/CHAN001.V2 and 1 more and two/CHAN001.V2 and 1 more would "
            "share the output folder CHAN_V2\n"
            "quintrel-batch: nothing converted; convert such files in batches of their own, "
            "each with its -o DIR\n");
  EXPECT_FALSE(fs::exists(dir.path() + "/CHAN_V2"));
}

// Without --join every file is a record of its own, as before.
TEST(BatchJoin, WithoutTheOptionEachFileHasItsFolder) {
  ScratchDir dir;
  dir.write("dl/A_001.V2", one_channel('A', 1, 20));
  dir.write("dl/A_002.V2", one_channel('A', 2, 20));
  // Both files belong to station A and could be joined, so separate folders show that grouping
  // needs the option. The outputs then carry the full stem, a_001.acc, not the shared a.acc.
  ProgramResult r = run_batch(dir, {"-o", "out", "dl/A_001.V2", "dl/A_002.V2"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir.path() + "/out/A_001_V2/a_001.acc"));
  EXPECT_TRUE(fs::exists(dir.path() + "/out/A_002_V2/a_002.acc"));
}

}  // namespace
}  // namespace quintrel::testing
