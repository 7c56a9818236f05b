// The --summary table of real batches: a first batch of mixed inputs, then the
// same batch again, each row derived from what the inputs hold.
#include <gtest/gtest.h>

#include <filesystem>

#include "testing/test_support.h"
#include "testing/volume_files.h"

namespace fs = std::filesystem;

namespace quintrel::testing {
namespace {

// Ends its line right after the message column, so it fits only tables read through
// summary_without_record. Rows and heading alike end in CR LF.
const std::string kHeading = "input,folder,volume,channels,rows,status,message\r\n";
// Starts with a comma and has no line end, because it is appended to the seven basic column names;
// the test that uses it adds the CR LF itself.
const std::string kRecordHeading = ",station,start time,components,units,peaks";

// Each test gets a new fixture object, so its own scratch folder and freshly written inputs. No
// test sees folders converted by another.
struct MixedBatch : ::testing::Test {
  ScratchDir dir;
  // Paths are relative to the scratch folder the program runs in, which keeps the expected rows
  // free of its name. The order here is the order of the expected rows, and in/gone.v2 is
  // deliberately never written by SetUp.
  std::vector<std::string> words = {
      "-o",         "out",          "--summary",  "table.csv",           "in/ridge.v2",
      "in/film.v1", "in/notes.txt", "in/gone.v2", "in/odd, \"name\".v2", "in/user.v2"};
  void SetUp() override {
    // Channels of 400, 390 and 405 values: the column files end with the shortest.
    dir.write("in/ridge.v2",
              volume_file({v2_channel(14, 400), v2_channel(15, 390), v2_channel(16, 405)}));
    // A film record: one pair file per channel, each as long as its channel.
    dir.write("in/film.v1", volume_file({v1_film_channel(1, 150), v1_film_channel(3, 120)}));
    // Readable text that is no volume: it gets as far as a conversion and fails there, unlike
    // in/gone.v2, which cannot be read at all.
    dir.write(
        "in/notes.txt",
        crlf(
            {"STATION LIST FOR THE CEDAR RIDGE EVENT                                           "}));
    // The comma and the quotes force CSV quoting: the table must wrap the field in quotes and
    // double those inside it, for the input and for the folder derived from it.
    dir.write("in/odd, \"name\".v2", volume_file({v2_channel(2, 64)}));
    dir.write("in/user.v2", volume_file({v2_channel(2, 64)}));
    // Makes the output folder exist beforehand without a completed conversion, so this input is
    // skipped although it is a good V2 file.
    dir.write("out/user_v2/notes.txt", "the user's own\n");
  }
};

TEST_F(MixedBatch, OneRowPerInputInCommandLineOrder) {
  ProgramResult first = run_executable(QUINTREL_BATCH_BINARY, dir.path(), words);
  EXPECT_EQ(first.status, 1) << first.out << first.err;
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(summary_without_record(dir.read("table.csv")),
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
  // The same words without --overwrite, so the folders left by the first run decide what happens
  // to each input.
  ProgramResult second = run_executable(QUINTREL_BATCH_BINARY, dir.path(), words);
  EXPECT_EQ(second.status, 1);
  // Names are padded to the longest, in/odd, "name".v2 with 17 characters, plus two spaces;
  // in/ridge.v2 has 11 and so gets 8. Quotes appear undoubled here, since this is not CSV.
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
  // in/notes.txt turns from failed to skipped and its channel count from 0 to empty, as it is not
  // converted this time. in/gone.v2 fails again, having no folder that could stop it earlier.
  EXPECT_EQ(summary_without_record(dir.read("table.csv")),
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

// Two small records in the shapes real files state their units in, every value chosen
// here: the summary's last columns follow from their text and values alone.
struct RecordFacts : ::testing::Test {
  ScratchDir dir;
  // Sets header line k, counted from 1, padded with blanks to 81 characters. The text must not be
  // longer than that: the unsigned subtraction would wrap round.
  static void line(ChannelSpec& c, int k, const std::string& text) {
    c.text[static_cast<std::size_t>(k - 1)] = text + std::string(81 - text.size(), ' ');
  }
  // Gives a data block its announcing line, padded likewise, and its values as ready-made text.
  // Each field must be 10 characters wide to agree with the 8f10.3 announced.
  static void values(BlockSpec& b, const std::string& said, std::vector<std::string> fields) {
    b.announce = said + std::string(81 - said.size(), ' ');
    b.fields = std::move(fields);
  }
  void SetUp() override {
    std::vector<ChannelSpec> v2 = {v2_channel(10, 5, 0.01), v2_channel(12, 5, 0.01)};
    const char* kinds[] = {"accel", "veloc", "displ"};
    const char* units[] = {"cm/sec2", "cm/sec", "cm"};
    // Indexed by channel, then by acceleration, velocity and displacement. The peak is the value
    // of largest magnitude with its sign, the first one on a tie: -3.250 comes before 3.250, and
    // -0.030 before 0.030. The last block is all zeros and must still give 0.000.
    const std::vector<std::vector<std::string>> fields[] = {
        {{"     1.000", "    -3.250", "     2.000", "     0.500", "     3.250"},
         {"     0.100", "     0.200", "    -0.150", "     0.050", "     0.000"},
         {"    -0.010", "    -0.020", "    -0.030", "     0.030", "     0.010"}},
        {{"     0.000", "     0.250", "    -0.125", "     0.000", "     0.000"},
         {"     0.001", "    -0.002", "     0.001", "     0.000", "     0.000"},
         {"     0.000", "     0.000", "     0.000", "     0.000", "     0.000"}}};
    for (std::size_t c = 0; c < 2; ++c) {
      line(v2[c], 5, "87-3105-C           ACCELEROGRAPH SN 2219   RECORD START 14:42:20.5");
      // The expected station is the first 24 characters, CEDAR RIDGE FIRE STATION, without the
      // comma and the site text after it.
      line(v2[c], 7, "CEDAR RIDGE FIRE STATION, GROUND LEVEL   STA 3105");
      // Channel 10 has more text after its direction, which must not reach the components column:
      // N00E alone is expected.
      line(v2[c], 8, c == 0 ? "CHANNEL 10:  N00E   PEAK VALUES IN REAL HEADER" : "CHANNEL 12:  UP");
      v2[c].ihdr[29] = 20;  // the station's name: Ihdr(30) + 4 characters
      for (std::size_t k = 0; k < 3; ++k) {
        values(v2[c].blocks[k],
               "     5 points of " + std::string(kinds[k]) +
                   " data equally spaced at  .010 sec, in " + units[k] + ". (8f10.3)",
               fields[c][k]);
      }
    }
    dir.write("in/ridge.v2", volume_file(v2));
    ChannelSpec film = v1_film_channel(1, 3);
    // The film record words its start time differently, and the zone belongs to the expected
    // value: 09:23:44.120 PST.
    line(film, 5, "TRIGGER TIME 09:23:44.120 PST    PRE-EVENT MEMORY 5.00 SEC");
    line(film, 6, "HILLCREST DAM   LOWER ABUTMENT");
    line(film, 7, "CHAN   1:  360 DEG   INSTR PERIOD = 0.042 SEC");
    line(film, 9, "UNITS OF UNCOR ACCEL ARE SEC AND G/10.");
    // By the same rule as above, 9 + 4 = 13 characters, the length of HILLCREST DAM.
    film.ihdr[29] = 9;
    // Three pairs of time and value. The values 0.500, -2.003 and 2.003 give the peak -2.003,
    // again the first of two equal magnitudes.
    film.pair_lines = {"  0.000  0.500  0.010 -2.003  0.020  2.003"};
    dir.write("in/film.v1", volume_file({film}));
  }
};

TEST_F(RecordFacts, TheSummaryEndsWithStationStartComponentsUnitsAndSignedPeaks) {
  std::vector<std::string> words = {"-o", "out", "--summary", "t.csv", "in/ridge.v2", "in/film.v1"};
  ProgramResult r = run_executable(QUINTREL_BATCH_BINARY, dir.path(), words);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string heading = "input,folder,volume,channels,rows,status,message" + kRecordHeading;
  // A list that begins with a minus would run as a formula: it gets an apostrophe.
  const std::string rows =
      "in/ridge.v2,out/ridge_v2,V2,2,5,ok,,CEDAR RIDGE FIRE STATION,14:42:20.5,N00E / UP,"
      "cm/s2; cm/s; cm,'-3.250; 0.200; -0.030 / 0.250; -0.002; 0.000\r\n"
      "in/film.v1,out/film_v1,V1,1,3,ok,,HILLCREST DAM,09:23:44.120 PST,360 DEG,g/10,"
      "-2.003\r\n";
  // Read whole, record columns included. The ridge row's peaks are a list starting with -3.250 and
  // carry the apostrophe; the film's single -2.003 stays a plain number.
  EXPECT_EQ(dir.read("t.csv"), heading + "\r\n" + rows);
  // Done earlier: the figures and facts come back from the folders' markers.
  ProgramResult again = run_executable(QUINTREL_BATCH_BINARY, dir.path(), words);
  ASSERT_EQ(again.status, 0) << again.out << again.err;
  // Only the status may differ in the second table, so its rows are made from the first ones
  // rather than written out again.
  std::string earlier = rows;
  for (std::string from : {",ok,,"}) {
    // Searching from the start each time still ends, because the replacement does not contain the
    // text searched for.
    for (std::size_t at = earlier.find(from); at != std::string::npos; at = earlier.find(from)) {
      earlier.replace(at, from.size(), ",done earlier,,");
    }
  }
  EXPECT_EQ(dir.read("t.csv"), heading + "\r\n" + earlier);
}

TEST_F(MixedBatch, AllDoneEarlierEndsWithZero) {
  // Only inputs that convert are named, since a failed one would make the status 1 in both runs.
  std::vector<std::string> good = {"-o", "out", "--summary", "t.csv", "in/ridge.v2", "in/film.v1"};
  EXPECT_EQ(run_executable(QUINTREL_BATCH_BINARY, dir.path(), good).status, 0);
  // Paths and contents under out are compared. The table t.csv lies beside that folder, so writing
  // it again does not disturb the comparison.
  std::map<std::string, std::string> made = read_tree(dir.path() + "/out");
  ProgramResult again = run_executable(QUINTREL_BATCH_BINARY, dir.path(), good);
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(read_tree(dir.path() + "/out"), made) << "nothing is written again";
}

// The conversion itself succeeds and is still reported as ok on standard output; the missing
// folder for the table shows only on standard error and in the exit status of 1.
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
