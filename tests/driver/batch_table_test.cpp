// The --summary table of real batches: a first batch of mixed inputs, then the
// same batch again, each row derived from what the inputs hold.
#include <gtest/gtest.h>

#include <filesystem>

#include "driver/volume_files.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace quintrel::testing {
namespace {

// Every row ends with CR LF, and the message column comes last, so a row without a message ends in
// a comma.
const std::string kHeading = "input,folder,volume,channels,rows,status,message\r\n";

// The words are paths relative to the scratch folder the binary is started in. Of the six inputs,
// in/gone.v2 is the one SetUp does not write, which gives the row for an unreadable input.
struct MixedBatch : ::testing::Test {
  ScratchDir dir;
  std::vector<std::string> words = {
      "-o",         "out",          "--summary",  "table.csv",           "in/ridge.v2",
      "in/film.v1", "in/notes.txt", "in/gone.v2", "in/odd, \"name\".v2", "in/user.v2"};
  void SetUp() override {
    // Channels of 400, 390 and 405 values: the column files end with the shortest.
    dir.write("in/ridge.v2",
              volume_file({v2_channel(14, 400), v2_channel(15, 390), v2_channel(16, 405)}));
    // A film record: one pair file per channel, each as long as its channel.
    dir.write("in/film.v1", volume_file({v1_film_channel(1, 150), v1_film_channel(3, 120)}));
    // The text begins with no volume word, so the run opens it, finds no channel and fails: its
    // row carries a 0 for channels and a message.
    dir.write(
        "in/notes.txt",
        crlf(
            {"STATION LIST FOR THE CEDAR RIDGE EVENT                                           "}));
    // The comma and the quotes force quoting in the table: the field is put in quotes and each
    // inner quote is doubled.
    dir.write("in/odd, \"name\".v2", volume_file({v2_channel(2, 64)}));
    dir.write("in/user.v2", volume_file({v2_channel(2, 64)}));
    // This folder stands before the first batch and holds nothing from a conversion, so in/user.v2
    // must be skipped and the file kept.
    dir.write("out/user_v2/notes.txt", "the user's own\n");
  }
};

TEST_F(MixedBatch, OneRowPerInputInCommandLineOrder) {
  ProgramResult first = run_executable(QUINTREL_BATCH_BINARY, dir.path(), words);
  EXPECT_EQ(first.status, 1) << first.out << first.err;
  EXPECT_EQ(first.err, "");
  // Rows is the shortest channel for a column file, min(400, 390, 405) = 390, and one count per
  // channel for film, 150/120. An input that was never read leaves volume, channels and rows
  // empty, unlike the 0 of notes.txt.
  EXPECT_EQ(dir.read("table.csv"),
            kHeading +
                "in/ridge.v2,out/ridge_v2,V2,3,390,ok,\r\n"
                "in/film.v1,out/film_v1,V1,2,150/120,ok,\r\n"
                "in/notes.txt,out/notes_txt,,0,,failed,Error - file not a DORVA data file; Stop\r\n"
                "in/gone.v2,out/gone_v2,,,,failed,cannot read the input: No such file or "
                "directory\r\n"
                "\"in/odd, \"\"name\"\".v2\",\"out/odd, \"\"name\"\"_v2\",V2,1,64,ok,\r\n"
                "in/user.v2,out/user_v2,,,,skipped,output folder out/user_v2 exists and holds no "
                "completed conversion (--overwrite replaces it)\r\n");

  // Again: what was converted is skipped with its figures; the failed one's folder holds
  // its log and is left alone.
  EXPECT_TRUE(fs::exists(dir.path() + "/out/notes_txt/quintrel.log"));
  // The same words again, without --overwrite, so the folders left by the first batch decide what
  // each input gets.
  ProgramResult second = run_executable(QUINTREL_BATCH_BINARY, dir.path(), words);
  EXPECT_EQ(second.status, 1);
  // The names are padded to the longest, 17 characters, plus two blanks. They are shown as given,
  // without the doubled quotes of the table.
  EXPECT_EQ(second.out,
            "in/ridge.v2        V2   3 channels  done earlier\n"
            "in/film.v1         V1   2 channels  done earlier\n"
            "in/notes.txt       --   0 channels  output folder out/notes_txt exists and holds "
            "no completed conversion (--overwrite replaces it)\n"
            "in/gone.v2         --   0 channels  cannot read the input: No such file or "
            "directory\n"
            "in/odd, \"name\".v2  V2   1 channels  done earlier\n"
            "in/user.v2         --   0 channels  output folder out/user_v2 exists and holds no "
            "completed conversion (--overwrite replaces it)\n");
  // The notes.txt row turns from failed to skipped and loses its 0, since this time the input is
  // not read at all.
  EXPECT_EQ(dir.read("table.csv"),
            kHeading +
                "in/ridge.v2,out/ridge_v2,V2,3,390,done earlier,\r\n"
                "in/film.v1,out/film_v1,V1,2,150/120,done earlier,\r\n"
                "in/notes.txt,out/notes_txt,,,,skipped,output folder out/notes_txt exists and "
                "holds no completed conversion (--overwrite replaces it)\r\n"
                "in/gone.v2,out/gone_v2,,,,failed,cannot read the input: No such file or "
                "directory\r\n"
                "\"in/odd, \"\"name\"\".v2\",\"out/odd, \"\"name\"\"_v2\",V2,1,64,done earlier,\r\n"
                "in/user.v2,out/user_v2,,,,skipped,output folder out/user_v2 exists and holds no "
                "completed conversion (--overwrite replaces it)\r\n");
}

TEST_F(MixedBatch, AllDoneEarlierEndsWithZero) {
  std::vector<std::string> good = {"-o", "out", "--summary", "t.csv", "in/ridge.v2", "in/film.v1"};
  EXPECT_EQ(run_executable(QUINTREL_BATCH_BINARY, dir.path(), good).status, 0);
  // The snapshot is taken between the two batches, so a file added, removed or changed by the
  // second one makes the trees differ.
  std::map<std::string, std::string> made = read_tree(dir.path() + "/out");
  ProgramResult again = run_executable(QUINTREL_BATCH_BINARY, dir.path(), good);
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(read_tree(dir.path() + "/out"), made) << "nothing is written again";
}

// The conversion itself succeeds here. The missing folder no/such/dir alone turns the exit status
// into 1, and the summary line still reaches standard output.
TEST_F(MixedBatch, TableThatCannotBeWrittenIsAFailure) {
  std::vector<std::string> good = {"-o", "out", "--summary", "no/such/dir/t.csv", "in/ridge.v2"};
  ProgramResult r = run_executable(QUINTREL_BATCH_BINARY, dir.path(), good);
  EXPECT_EQ(r.out, "in/ridge.v2  V2   3 channels  ok\n");
  EXPECT_EQ(r.err,
            "quintrel-batch: cannot write the summary table no/such/dir/t.csv: No such file or "
            "directory\n");
  EXPECT_EQ(r.status, 1);
}

}  // namespace
}  // namespace quintrel::testing
