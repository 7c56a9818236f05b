// The batch's "--plot": the word handed to every run, and the index page that
// links each record's page with its status.
#include "driver/batch_index.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "driver/batch_options.h"
#include "driver/batch_runner.h"
#include "driver/volume_files.h"
#include "support/memory_file_system.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace quintrel::testing {
namespace {

// Checks the batch index at widening range: the HTML built from hand-made reports, its writing
// through an in-memory file system, the parsing of the option, and at last the built batch program
// run in a scratch directory. The early tests need no real files and pin down exact rows and error
// texts. The last one compares real output with that of a single run, so it depends on both
// programs being built.
TEST(BatchIndex, OneRowPerFileLinkingThePagesOfTheRecordsThatConverted) {
  std::vector<FileReport> reports = {
      {"event/ridge.v2", true, 2, 3, true, "ok"},
      {"notes.txt", true, 0, 0, false, "Error - file not a DORVA data file; Stop"},
      {"a <b>.v1", true, 1, 1, true, "ok"},
  };
  // Links go by position, one for each report. The empty one stands beside the file that did not
  // convert, whose row shows its name without an anchor.
  std::string html = batch_index_html(reports, {"ridge.v2/ridge.html", "", "a <b>.v1/a <b>.html"});
  EXPECT_NE(html.find("<p>2 of 3 converted.</p>"), std::string::npos);
  EXPECT_NE(html.find("<tr class=\"ok\"><td><a href=\"ridge.v2/ridge.html\">event/ridge.v2</a>"
                      "</td><td>V2</td><td class=\"n\">3</td><td>ok</td></tr>\n"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("<tr class=\"failed\"><td>notes.txt</td><td>--</td><td class=\"n\">0</td>"
                      "<td>Error - file not a DORVA data file; Stop</td></tr>\n"),
            std::string::npos)
      << html;
  // The same name is escaped in two ways: percent codes in the address, where the slash stays as
  // it is, and HTML entities in the visible text, where the space stays.
  EXPECT_NE(html.find("<a href=\"a%20%3Cb%3E.v1/a%20%3Cb%3E.html\">a &lt;b&gt;.v1</a>"),
            std::string::npos)
      << html;
  EXPECT_EQ(html.find("<script"), std::string::npos);
}

TEST(BatchIndex, WrittenUnderATemporaryNameThenRenamed) {
  MemoryFileSystem dir;
  std::vector<FileReport> reports = {{"a.v2", true, 2, 1, true, "ok"}};
  EXPECT_EQ(write_batch_index(dir, reports, {"a.v2/a.html"}), "");
  EXPECT_EQ(dir.files().at("index.html"), batch_index_html(reports, {"a.v2/a.html"}));
  EXPECT_EQ(dir.files().count("index.html.part"), 0u);

  MemoryFileSystem refused;
  // Refuses the final name only, not index.html.part. The empty map expected below therefore also
  // demands that no temporary file is left behind.
  refused.unwritable().insert("index.html");
  EXPECT_EQ(write_batch_index(refused, reports, {""}), "Permission denied");
  EXPECT_TRUE(refused.files().empty());
}

TEST(BatchOptions, PlotWord) {
  BatchOptions o;
  EXPECT_EQ(parse_batch_options(std::vector<std::string>{"a.v2", "--plot"}, o), "");
  EXPECT_TRUE(o.plot);
  // A second object, because the first already has plot set and could not show the default.
  BatchOptions none;
  EXPECT_EQ(parse_batch_options(std::vector<std::string>{"a.v2"}, none), "");
  EXPECT_FALSE(none.plot);
}

TEST(BatchProgram, PlotWordHandedToEveryRunAndTheIndexLinksThePages) {
  ScratchDir dir;
  // Kept in a variable because the same bytes go to the batch and to the single run, whose pages
  // must match exactly.
  std::string ridge = volume_file({v2_channel(1, 40, 0.01), v2_channel(2, 40, 0.01)});
  dir.write("event/Ridge.V2", ridge);
  dir.write(
      "event/notes.txt",
      crlf({"NOT A VOLUME FILE                                                               "}));
  ProgramResult r = run_executable(QUINTREL_BATCH_BINARY, dir.path(),
                                   {"--plot", "-o", "out", "event/Ridge.V2", "event/notes.txt"});
  // One file of the two fails, which is enough for status 1, yet the other is still converted and
  // the index still written.
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(r.err, "");

  // The record's page is the one a single run with the word writes.
  ScratchDir single;
  single.write("Ridge.V2", ridge);
  ProgramResult s = run_program(single.path(), {"Ridge.V2", "plot"});
  // Stops here on failure, since comparing pages means nothing if the single run did not succeed.
  ASSERT_EQ(s.status, 0) << s.out;
  EXPECT_EQ(read_file(dir.path() + "/out/Ridge.V2/ridge.html"),
            read_file(single.path() + "/ridge.html"));
  EXPECT_FALSE(fs::exists(dir.path() + "/out/notes.txt/notes.html"));

  std::string index = read_file(dir.path() + "/out/index.html");
  // The address is relative to the output folder that holds the index, so it lacks "event/", while
  // the visible text keeps the path as given.
  EXPECT_NE(index.find("<a href=\"Ridge.V2/ridge.html\">event/Ridge.V2</a></td><td>V2</td>"),
            std::string::npos)
      << index;
  EXPECT_NE(index.find("<tr class=\"failed\"><td>event/notes.txt</td><td>--</td>"
                       "<td class=\"n\">0</td><td>Error - file not a DORVA data file; Stop</td>"),
            std::string::npos)
      << index;
  EXPECT_FALSE(fs::exists(dir.path() + "/out/index.html.part"));

  // Without the word, no page and no index.
  ProgramResult plain =
      run_executable(QUINTREL_BATCH_BINARY, dir.path(), {"-o", "plain", "event/Ridge.V2"});
  EXPECT_EQ(plain.status, 0) << plain.out;
  // This run has its own output folder, so the index and page left in "out" by the first run
  // cannot affect these checks.
  EXPECT_FALSE(fs::exists(dir.path() + "/plain/index.html"));
  EXPECT_FALSE(fs::exists(dir.path() + "/plain/Ridge.V2/ridge.html"));
}

}  // namespace
}  // namespace quintrel::testing
