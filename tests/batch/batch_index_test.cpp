// The batch's "--plot": the word handed to every run, and the index page that
// links each record's page with its status.
#include "batch/batch_index.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "batch/batch_options.h"
#include "batch/batch_report.h"
#include "doubles/memory_file_system.h"
#include "testing/test_support.h"
#include "testing/volume_files.h"

namespace fs = std::filesystem;

namespace quintrel::testing {
namespace {

// The reports cover a fresh conversion, a failure that still has a folder, a record done earlier
// and a failure with no folder. Pages are paired with reports by position, so every list here has
// to keep the order of the reports.
TEST(BatchIndex, OneRowPerFileLinkingTheRecordPagesThatExist) {
  std::vector<FileReport> reports = {
      {"event/Ridge.V2", "out/Ridge_V2", FileStatus::kOk, 2, 3, "1000", "ok"},
      {"notes.txt", "out/notes_txt", FileStatus::kFailed, 0, 0, "",
       "Error - file not a DORVA data file; Stop"},
      {"a <b>.v1", "out/a <b>_v1", FileStatus::kDoneEarlier, 1, 1, "", "done earlier"},
      {"gone.v2", "", FileStatus::kFailed, 0, -1, "", "cannot read the input"},
  };
  // The in-memory folder plays the part of the output folder, so its keys are relative to it: the
  // report's "out/Ridge_V2" is looked up as "Ridge_V2/". The page takes the input's stem in lower
  // case, so event/Ridge.V2 gives ridge.html.
  MemoryFileSystem dir;
  dir.files()["Ridge_V2/ridge.html"] = "page";
  dir.files()["a <b>_v1/a <b>.html"] = "page";
  std::vector<std::string> pages = record_pages(dir, reports);
  // A record without a page keeps an empty entry instead of being dropped. Without it, the page of
  // "a <b>.v1" would move up to the row of notes.txt.
  EXPECT_EQ(pages,
            (std::vector<std::string>{"Ridge_V2/ridge.html", "", "a <b>_v1/a <b>.html", ""}));

  std::string html = batch_index_html(reports, pages);
  // Records done earlier count as converted: one ok and one done earlier make 2 of 4, and the
  // earlier one is named again in the brackets.
  EXPECT_NE(html.find("<p>2 of 4 converted (1 earlier).</p>"), std::string::npos) << html;
  EXPECT_NE(html.find("<tr class=\"ok\"><td><a href=\"Ridge_V2/ridge.html\">event/Ridge.V2</a>"
                      "</td><td>V2</td><td class=\"n\">3</td><td>ok</td><td>ok</td></tr>\n"),
            std::string::npos)
      << html;
  // With an empty page entry the name is plain text, not a link. Volume 0 is shown as "--", while
  // a channel count of 0 is still printed as a number.
  EXPECT_NE(html.find("<tr class=\"failed\"><td>notes.txt</td><td>--</td><td class=\"n\">0</td>"
                      "<td>failed</td><td>Error - file not a DORVA data file; Stop</td></tr>\n"),
            std::string::npos)
      << html;
  // The same name is escaped in two ways. In the href, space, < and > become %20, %3C and %3E,
  // with the slash kept as a separator; in the visible text < and > become entities and the space
  // stays.
  EXPECT_NE(
      html.find("<tr class=\"done-earlier\"><td>"
                "<a href=\"a%20%3Cb%3E_v1/a%20%3Cb%3E.html\">a &lt;b&gt;.v1</a></td>"
                "<td>V1</td><td class=\"n\">1</td><td>done earlier</td><td>done earlier</td>"),
      std::string::npos)
      << html;
  // A channel count of -1 means unknown and leaves the cell empty, unlike the 0 of notes.txt
  // above.
  EXPECT_NE(html.find("<td>gone.v2</td><td>--</td><td class=\"n\"></td><td>failed</td>"),
            std::string::npos)
      << html;
  EXPECT_EQ(html.find("<script"), std::string::npos);
}

TEST(BatchIndex, WrittenUnderATemporaryNameThenRenamed) {
  std::vector<FileReport> reports = {{"a.v2", "a_v2", FileStatus::kOk, 2, 1, "5", "ok"}};
  MemoryFileSystem dir;
  dir.files()["a_v2/a.html"] = "page";
  // An empty string is the result on success; otherwise the reason comes back as text, as in the
  // refused case below.
  EXPECT_EQ(write_batch_index(dir, reports), "");
  // The writer is given no page list, so this equality also shows that it finds a_v2/a.html in the
  // folder by itself.
  EXPECT_EQ(dir.files().at("index.html"), batch_index_html(reports, {"a_v2/a.html"}));
  EXPECT_EQ(dir.files().count("index.html.part"), 0u);

  // The final name is the one that is refused. The error must come back to the caller, and neither
  // a partial index nor the temporary file may stay behind.
  MemoryFileSystem refused;
  refused.unwritable().insert("index.html");
  EXPECT_EQ(write_batch_index(refused, reports), "Permission denied");
  EXPECT_EQ(refused.files().count("index.html"), 0u);
  EXPECT_EQ(refused.files().count("index.html.part"), 0u);
}

// The option is accepted after a file name too, and it is off unless given.
TEST(BatchOptions, PlotWord) {
  BatchOptions o;
  EXPECT_EQ(parse_batch_options(std::vector<std::string>{"a.v2", "--plot"}, o), "");
  EXPECT_TRUE(o.plot);
  BatchOptions none;
  EXPECT_EQ(parse_batch_options(std::vector<std::string>{"a.v2"}, none), "");
  EXPECT_FALSE(none.plot);
}

TEST(BatchProgram, PlotWordHandedToEveryRunAndTheIndexLinksThePages) {
  ScratchDir dir;
  std::string ridge = volume_file({v2_channel(1, 40, 0.01), v2_channel(2, 40, 0.01)});
  dir.write("event/Ridge.V2", ridge);
  dir.write(
      "event/notes.txt",
      crlf({"NOT A VOLUME FILE                                                               "}));
  ProgramResult r = run_executable(QUINTREL_BATCH_BINARY, dir.path(),
                                   {"--plot", "-o", "out", "event/Ridge.V2", "event/notes.txt"});
  // One failed input is enough for status 1, yet the index is still written and is checked below.
  EXPECT_EQ(r.status, 1) << r.out << r.err;

  // The record's page is the one a single run with the word writes.
  ScratchDir single;
  single.write("Ridge.V2", ridge);
  // The single program takes the bare word "plot" where the batch takes "--plot". The file is
  // named without its folder here, which must not change a byte of the page.
  ProgramResult s = run_program(single.path(), {"Ridge.V2", "plot"});
  ASSERT_EQ(s.status, 0) << s.out << s.err;
  EXPECT_EQ(read_file(dir.path() + "/out/Ridge_V2/ridge.html"),
            read_file(single.path() + "/ridge.html"));

  std::string index = read_file(dir.path() + "/out/index.html");
  EXPECT_NE(index.find("<a href=\"Ridge_V2/ridge.html\">event/Ridge.V2</a></td><td>V2</td>"),
            std::string::npos)
      << index;
  EXPECT_NE(index.find("<tr class=\"failed\"><td>event/notes.txt</td><td>--</td>"),
            std::string::npos)
      << index;
  EXPECT_FALSE(fs::exists(dir.path() + "/out/index.html.part"));

  // Without the word, no page and no index.
  ProgramResult plain =
      run_executable(QUINTREL_BATCH_BINARY, dir.path(), {"-o", "plain", "event/Ridge.V2"});
  EXPECT_EQ(plain.status, 0) << plain.out << plain.err;
  EXPECT_FALSE(fs::exists(dir.path() + "/plain/index.html"));
  EXPECT_FALSE(fs::exists(dir.path() + "/plain/Ridge_V2/ridge.html"));
}

// The second batch names a.v2 again with the same output folder, so its finished record is taken
// over and b.v2 alone is converted.
TEST(BatchProgram, AfterAResumeTheIndexAndTheTableCountWhatIsThere) {
  ScratchDir dir;
  dir.write("a.v2", volume_file({v2_channel(1, 12, 0.01)}));
  dir.write("b.v2", volume_file({v2_channel(4, 9, 0.01)}));
  std::vector<std::string> first = {"--plot", "-o", "out", "--summary", "first.csv", "a.v2"};
  ProgramResult one = run_executable(QUINTREL_BATCH_BINARY, dir.path(), first);
  ASSERT_EQ(one.status, 0) << one.out << one.err;
  std::string index = read_file(dir.path() + "/out/index.html");
  EXPECT_NE(index.find("<p>1 of 1 converted.</p>"), std::string::npos) << index;

  // The same batch with one more file, as after an interruption.
  std::vector<std::string> again = {"--plot",    "-o",   "out", "--summary",
                                    "again.csv", "a.v2", "b.v2"};
  ProgramResult two = run_executable(QUINTREL_BATCH_BINARY, dir.path(), again);
  EXPECT_EQ(two.status, 0) << two.out << two.err;
  EXPECT_EQ(two.out,
            "a.v2  V2   1 channels  done earlier\n"
            "b.v2  V2   1 channels  ok\n");
  // The index is made anew for the whole second batch: a.v2 keeps its link, volume and channel
  // count although it was not converted again.
  index = read_file(dir.path() + "/out/index.html");
  EXPECT_NE(index.find("<p>2 of 2 converted (1 earlier).</p>"), std::string::npos) << index;
  EXPECT_NE(index.find("<tr class=\"done-earlier\"><td><a href=\"a_v2/a.html\">a.v2</a></td>"
                       "<td>V2</td><td class=\"n\">1</td><td>done earlier</td>"),
            std::string::npos)
      << index;
  EXPECT_NE(index.find("<tr class=\"ok\"><td><a href=\"b_v2/b.html\">b.v2</a></td>"),
            std::string::npos)
      << index;
  // The record's own columns are checked in batch_table_test.
  EXPECT_EQ(summary_without_record(dir.read("again.csv")),
            "input,folder,volume,channels,rows,status,message\r\n"
            "a.v2,out/a_v2,V2,1,12,done earlier,\r\n"
            "b.v2,out/b_v2,V2,1,9,ok,\r\n");
}

}  // namespace
}  // namespace quintrel::testing
