// The batch's folders on disk and its tables: folder and temporary names, the
// removal of an earlier batch's leftovers, the marker of a completed
// conversion, the rename into place, rows of column files, the CSV table and
// the progress text.
#include "batch/batch_folder.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "batch/batch_convert.h"
#include "batch/batch_report.h"
#include "testing/test_support.h"

namespace fs = std::filesystem;

namespace quintrel::testing {
namespace {

// The pid of a process that has ended.
long ended_pid() {
  // The child leaves by _exit, which runs none of the test program's exit handlers. Waiting for it
  // matters: until it is reaped, its number still names a process and could look alive.
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

// The extension stays in the folder name, its dot turned into an underscore, so the V1 and V2
// files of one station get folders of their own.
TEST(BatchFolder, NamesFromTheInputsFileName) {
  struct Row {
    std::string file, folder;
  } rows[] = {
      {"CIWLT.V2", "CIWLT_V2"},
      {"CE89146.V1", "CE89146_V1"},
      {"ce89146.v2", "ce89146_v2"},
      {"a.b.c", "a_b_c"},
      {"help", "help"},
      {".v2", "_v2"},
      {"x_chn.abc", "x_chn_abc"},
  };
  for (const Row& r : rows) EXPECT_EQ(folder_name(r.file), r.folder) << r.file;
  // An empty parent adds no slash, which would make the name absolute, and a parent's own slash is
  // not doubled.
  EXPECT_EQ(below("", "a_v2"), "a_v2");
  EXPECT_EQ(below("out", "a_v2"), "out/a_v2");
  EXPECT_EQ(below("out/", "a_v2"), "out/a_v2");
  // The temporary folder shares the final folder's parent, as a plain rename works only within one
  // file system; the number at its end is the pid of the batch that owns it.
  EXPECT_EQ(temp_folder("out", "CIWLT_V2", 4321), "out/.CIWLT_V2.quintrel-tmp-4321");
  EXPECT_EQ(temp_folder("", "CIWLT_V2", 7), ".CIWLT_V2.quintrel-tmp-7");
}

// temp_owner gives the pid from a temporary name, or 0 when the entry is not one, so a user's
// folder is not taken for a leftover. The number must be plain decimal: 012, 12a and one of ten
// digits are turned down.
TEST(BatchFolder, TellsItsTemporaryShape) {
  struct Row {
    std::string entry;
    long pid;
  } rows[] = {
      {".CIWLT_V2.quintrel-tmp-4321", 4321},
      {".CIWLT_V2.quintrel-old-17", 17},
      {".a.b_c.quintrel-tmp-9", 9},
      {"CIWLT_V2.quintrel-tmp-4321", 0},  // no leading dot: a user's name
      {".quintrel-tmp-12", 0},            // no folder name in it
      {"..quintrel-tmp-12", 0},
      {".x.quintrel-tmp-", 0},
      {".x.quintrel-tmp-12a", 0},
      {".x.quintrel-tmp-012", 0},
      {".x.quintrel-tmp-1234567890", 0},
      {".x.quintrel-temp-12", 0},
      {".x", 0},
  };
  for (const Row& r : rows) EXPECT_EQ(temp_owner(r.entry), r.pid) << r.entry;
}

TEST(BatchFolder, RemovesOnlyTheLeftoversOfBatchesThatEnded) {
  ScratchDir dir;
  std::string dead = std::to_string(ended_pid());
  std::string alive = std::to_string(::getppid());
  std::string own = std::to_string(::getpid());
  dir.write(".a_v2.quintrel-tmp-" + dead + "/A_chn.001", "half\n");
  dir.write(".b_v2.quintrel-old-" + dead + "/quintrel.log", "old\n");
  // A folder with this process's own number is also a leftover: this process has made none itself,
  // so an earlier one must have had the number.
  dir.write(".c_v2.quintrel-tmp-" + own + "/x.acc", "taken again\n");
  dir.write(".d_v2.quintrel-tmp-" + alive + "/x.acc", "another batch's\n");
  dir.write(".e_v2.quintrel-tmp-" + dead, "a file, not a folder\n");
  dir.write("f_v2.quintrel-tmp-" + dead + "/keep", "a user's\n");
  dir.write("elsewhere/g", "linked\n");
  fs::create_directory_symlink(dir.path() + "/elsewhere",
                               dir.path() + "/.h_v2.quintrel-tmp-" + dead);

  // Gone are .a, .b and .c. The rest stay: .d has a living owner, .e is a file, f has no leading
  // dot, and .h is a link.
  EXPECT_EQ(remove_stale_temps(dir.path()), 3);
  EXPECT_EQ(read_tree(dir.path()),
            (std::map<std::string, std::string>{
                {".d_v2.quintrel-tmp-" + alive + "/x.acc", "another batch's\n"},
                {".e_v2.quintrel-tmp-" + dead, "a file, not a folder\n"},
                {"f_v2.quintrel-tmp-" + dead + "/keep", "a user's\n"},
                {"elsewhere/g", "linked\n"},
            }));
  // The tree above does not list the link, so it is looked for by itself; elsewhere/g still being
  // there shows that its target was not emptied.
  EXPECT_TRUE(fs::is_symlink(dir.path() + "/.h_v2.quintrel-tmp-" + dead));
  EXPECT_EQ(remove_stale_temps(dir.path() + "/missing"), 0);
}

// Only a folder whose marker has the right content counts as done. A log alone, a marker with
// other text or a folder in the marker's place gives kOther, and a link is no folder even when it
// leads to one.
TEST(BatchFolder, KnowsACompletedConversionByItsMarker) {
  ScratchDir dir;
  FileReport r;
  EXPECT_EQ(folder_state(dir.path() + "/absent", r), FolderState::kAbsent);
  dir.write("file", "x\n");
  EXPECT_EQ(folder_state(dir.path() + "/file", r), FolderState::kNotFolder);
  dir.write("failed/quintrel.log", "Err: Bad header\n");
  EXPECT_EQ(folder_state(dir.path() + "/failed", r), FolderState::kOther);
  dir.write("forged/.quintrel-batch-done", "done\n");
  EXPECT_EQ(folder_state(dir.path() + "/forged", r), FolderState::kOther);
  fs::create_directories(dir.path() + "/odd/.quintrel-batch-done");
  EXPECT_EQ(folder_state(dir.path() + "/odd", r), FolderState::kOther);
  fs::create_directory_symlink(dir.path() + "/failed", dir.path() + "/link");
  EXPECT_EQ(folder_state(dir.path() + "/link", r), FolderState::kNotFolder);

  fs::create_directory(dir.path() + "/done");
  FileReport made;
  made.nVol = 2;
  made.channels = 3;
  made.rows = "1000/998";
  ASSERT_TRUE(write_marker(dir.path() + "/done", made));
  EXPECT_EQ(dir.read("done/.quintrel-batch-done"),
            "quintrel-batch: conversion complete\nvolume 2\nchannels 3\nrows 1000/998\n");
  FileReport back;
  EXPECT_EQ(folder_state(dir.path() + "/done", back), FolderState::kDone);
  EXPECT_EQ(back.nVol, 2);
  EXPECT_EQ(back.channels, 3);
  EXPECT_EQ(back.rows, "1000/998");
  EXPECT_FALSE(write_marker(dir.path() + "/absent", made));
}

// place_folder returns an empty text on success and the reason otherwise; `leftover` receives the
// path of a folder it pushed aside, which the caller must remove.
TEST(BatchFolder, TakesItsFinalNameWholeOrNotAtAll) {
  ScratchDir dir;
  std::string leftover;
  dir.write("t1/a.acc", "new\n");
  EXPECT_EQ(place_folder(dir.path() + "/t1", dir.path() + "/a_v2", false, leftover), "");
  EXPECT_EQ(leftover, "");
  EXPECT_EQ(dir.read("a_v2/a.acc"), "new\n");
  EXPECT_FALSE(fs::exists(dir.path() + "/t1"));

  // Without replace an existing folder stays as it is, and so does the new one.
  dir.write("t2/a.acc", "newer\n");
  EXPECT_EQ(place_folder(dir.path() + "/t2", dir.path() + "/a_v2", false, leftover),
            "output folder " + dir.path() + "/a_v2 appeared meanwhile");
  EXPECT_EQ(dir.read("a_v2/a.acc"), "new\n");
  EXPECT_EQ(dir.read("t2/a.acc"), "newer\n");

  // With replace the new one takes the name and the old one is handed back for removal.
  dir.write("a_v2/mine.txt", "mine\n");
  // mine.txt, added to the old folder, must not mix with the new files; it moves away with that
  // folder and is lost only when `leftover` is removed.
  EXPECT_EQ(place_folder(dir.path() + "/t2", dir.path() + "/a_v2", true, leftover), "");
  EXPECT_EQ(read_tree(dir.path() + "/a_v2"),
            (std::map<std::string, std::string>{{"a.acc", "newer\n"}}));
  ASSERT_FALSE(leftover.empty());
  EXPECT_EQ(read_tree(leftover),
            (std::map<std::string, std::string>{{"a.acc", "new\n"}, {"mine.txt", "mine\n"}}));
  EXPECT_TRUE(remove_tree(leftover));
  EXPECT_FALSE(fs::exists(leftover));

  // Replace where nothing is yet is a plain move.
  dir.write("t3/b.acc", "b\n");
  EXPECT_EQ(place_folder(dir.path() + "/t3", dir.path() + "/b_v2", true, leftover), "");
  // `leftover` still held the path from the replacement above, so finding it empty shows that this
  // call cleared it.
  EXPECT_EQ(leftover, "");
  EXPECT_EQ(dir.read("b_v2/b.acc"), "b\n");
}

// A field is quoted when it has a comma, a quote or a line break character, and quotes inside it
// are doubled. The apostrophe before a leading = or - goes inside the quotes: -x,y becomes
// "'-x,y".
TEST(BatchTable, QuotesFieldsAsCsvWants) {
  struct Row {
    std::string text, field;
  } rows[] = {
      {"in/ridge.v2", "in/ridge.v2"},
      {"", ""},
      {"a,b", "\"a,b\""},
      {"say \"no\"", "\"say \"\"no\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\r", "\"cr\r\""},
      {"Error - file not a DORVA data file; Stop", "Error - file not a DORVA data file; Stop"},
      {"=cmd.v2", "'=cmd.v2"},  // no spreadsheet runs a name as a formula
      {"-x,y", "\"'-x,y\""},
      {"1000/999", "1000/999"},
      {" padded ", " padded "},
  };
  for (const Row& r : rows) EXPECT_EQ(csv_field(r.text), r.field) << r.text;
}

TEST(BatchTable, OneRowPerInput) {
  using S = FileStatus;
  // The values are input, folder, status, volume, channels, rows and message. A volume of 0 and a
  // channel count of -1 print as empty fields, and a message that only repeats the status is left
  // out of its column.
  std::vector<FileReport> reports = {
      {"in/ridge.v2", "out/ridge_v2", S::kOk, 2, 3, "400", "ok"},
      {"in/old.v1", "out/old_v1", S::kDoneEarlier, 1, 3, "1990", "done earlier"},
      {"in/bad,name.v2", "out/bad,name_v2", S::kFailed, 2, 1, "", "Err: Bad header"},
      {"in/x.v2", "out/x_v2", S::kSkipped, 0, -1, "",
       "output folder out/x_v2 exists and is not a folder"},
      {"in/gone.v2", "out/gone_v2", S::kFailed, 0, -1, "",
       "cannot read the input: No such file or directory"},
      {"in/late.v3", "out/late_v3", S::kNotStarted, 0, -1, "", "not started"},
  };
  // What the records say of themselves follows, in columns of its own.
  reports[0].record = {"CEDAR RIDGE FIRE STATION, GROUND LEVEL", "14:42:20.5", "N00E / UP / 90 Deg",
                       "cm/s2; cm/s; cm",
                       "-199.899; 14.97823; 3.6913895 / 12.5; -.2524249; .01 / 1; 2; 3"};
  reports[1].record = {"", "", "component not stated", "g/10", "-2.003 / .5"};
  // Each row has all twelve columns, empty ones included. Peaks starting with a minus get the
  // apostrophe but no quotes, as semicolons do not split a field; the station has a comma and is
  // quoted.
  EXPECT_EQ(summary_table(reports),
            "input,folder,volume,channels,rows,status,message,station,start time,components,"
            "units,peaks\r\n"
            "in/ridge.v2,out/ridge_v2,V2,3,400,ok,,\"CEDAR RIDGE FIRE STATION, GROUND LEVEL\","
            "14:42:20.5,N00E / UP / 90 Deg,cm/s2; cm/s; cm,"
            "'-199.899; 14.97823; 3.6913895 / 12.5; -.2524249; .01 / 1; 2; 3\r\n"
            "in/old.v1,out/old_v1,V1,3,1990,done earlier,,,,component not stated,g/10,"
            "'-2.003 / .5\r\n"
            "\"in/bad,name.v2\",\"out/bad,name_v2\",V2,1,,failed,Err: Bad header,,,,,\r\n"
            "in/x.v2,out/x_v2,,,,skipped,output folder out/x_v2 exists and is not a folder,,,,,\r\n"
            "in/gone.v2,out/gone_v2,,,,failed,cannot read the input: No such file or "
            "directory,,,,,\r\n"
            "in/late.v3,out/late_v3,,,,not started,,,,,,\r\n");
}

TEST(BatchTable, ChannelsEntriesAreOneWhenTheyAgree) {
  EXPECT_EQ(joined_entries({}), "");
  EXPECT_EQ(joined_entries({"g/10"}), "g/10");
  EXPECT_EQ(joined_entries({"cm/s2; cm/s; cm", "cm/s2; cm/s; cm"}), "cm/s2; cm/s; cm");
  EXPECT_EQ(joined_entries({"g/10", "g"}), "g/10 / g");
  // Once entries differ all are listed, repeats too, so the place in the list still tells the
  // channel.
  EXPECT_EQ(joined_entries({"-2.003", "-2.003", ".5"}), "-2.003 / -2.003 / .5");
}

// The estimate is seconds / converted * waiting: 12.4 / 37 * 163 gives about 55. The third row has
// 100 skipped among its 110, so 3.0 / 10 * 90 gives 27. With nothing converted or nothing waiting
// no estimate is shown.
TEST(BatchProgress, EstimatesTheRestFromTheConversionsSoFar) {
  struct Row {
    std::size_t done, total, failed;
    double seconds;
    std::size_t converted, waiting;
    std::string text;
  } rows[] = {
      {0, 200, 0, 0.04, 0, 200, "quintrel-batch: 0/200 done, 0 failed, 0.0 s"},
      {37, 200, 1, 12.4, 37, 163, "quintrel-batch: 37/200 done, 1 failed, 12.4 s, about 55 s left"},
      // Skipped inputs are done at once and take no share of the time.
      {110, 200, 0, 3.0, 10, 90, "quintrel-batch: 110/200 done, 0 failed, 3.0 s, about 27 s left"},
      {200, 200, 2, 61.25, 200, 0, "quintrel-batch: 200/200 done, 2 failed, 61.2 s"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(progress_text(r.done, r.total, r.failed, r.seconds, r.converted, r.waiting), r.text);
  }
}

}  // namespace
}  // namespace quintrel::testing
