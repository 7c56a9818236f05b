// A program built without the workbook library: the xlsx word, in any of its
// spellings and places, ends the run before it writes anything, and
// quintrel-batch refuses --xlsx before it touches a folder.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "testing/test_support.h"

namespace quintrel::testing {
namespace {

// Checks that programs built without workbook support refuse the request before they change
// anything. Each refusal test fills a fresh folder, runs a program with several word lists, and
// compares the status, both streams and the whole folder with what is expected. Between them a
// control run converts the same input without the word, which shows that the word alone causes the
// refusal. The tests skip themselves where kWritesWorkbooks is true.
const std::string kRefused =
    "The xlsx word needs libxlsxwriter, which this program was built without; stop\n";
const std::string kBatchRefused =
    "quintrel-batch: --xlsx needs libxlsxwriter, which this program was built without; stop\n";

std::string example(const std::string& name) {
  return read_file(std::string(QUINTREL_EXAMPLES) + "/" + name);
}

TEST(WorkbookRefused, TheWordEndsTheRunBeforeAnythingIsWritten) {
  if (kWritesWorkbooks) GTEST_SKIP() << "these programs write workbooks";
  const std::vector<std::vector<std::string>> cases = {
      {"quake_v2.v2", "xlsx"},
      {"--XLSX", "quake_v2.v2", "overwrite"},
      {"quake_v2.v2", "csv", "Xlsx"},
  };
  const std::string v2 = example("quake_v2.v2");
  for (const std::vector<std::string>& words : cases) {
    // The label joins the first two words, so each case needs at least two.
    const std::string label = words[0] + " " + words[1];
    ScratchDir dir;
    dir.write("quake_v2.v2", v2);
    // What an earlier run left stays as it was: not even the log is begun.
    dir.write("quintrel.log", "an earlier log");
    // The control test below shows that a conversion of this input writes this very name, so the
    // old text surviving means that no columns were written.
    dir.write("quake_v2.acc", "earlier columns");
    ProgramResult r = run_program(dir.path(), words);
    EXPECT_EQ(r.status, 1) << label;
    EXPECT_EQ(r.err, kRefused) << label;
    EXPECT_EQ(r.out, "") << label;
    std::map<std::string, std::string> left = read_tree(dir.path());
    const std::map<std::string, std::string> before = {{"quake_v2.v2", v2},
                                                       {"quintrel.log", "an earlier log"},
                                                       {"quake_v2.acc", "earlier columns"}};
    // Comparing whole maps catches a changed file, a lost one and an added one alike.
    EXPECT_EQ(left, before) << label;
  }
}

TEST(WorkbookRefused, TheSameRunWithoutTheWordConverts) {
  if (kWritesWorkbooks) GTEST_SKIP() << "these programs write workbooks";
  ScratchDir dir;
  dir.write("quake_v2.v2", example("quake_v2.v2"));
  ProgramResult r = run_program(dir.path(), {"quake_v2.v2", "csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Non-empty text here shows that the input is convertible and that csv still works in such a
  // build.
  EXPECT_NE(dir.read("quake_v2.acc"), "");
  EXPECT_NE(dir.read("quake_v2.acc.csv"), "");
}

TEST(WorkbookRefused, TheBatchRefusesTheOptionBeforeTouchingAFolder) {
  if (kWritesWorkbooks) GTEST_SKIP() << "these programs write workbooks";
  // The option comes once before the input, with an output folder named, and once after it, behind
  // another option.
  const std::vector<std::vector<std::string>> cases = {
      {"--xlsx", "-o", "out", "quake_v2.v2"},
      {"quake_v2.v2", "--csv", "--xlsx"},
  };
  const std::string v2 = example("quake_v2.v2");
  for (const std::vector<std::string>& words : cases) {
    const std::string label = words[0] + " " + words[1];
    ScratchDir dir;
    dir.write("quake_v2.v2", v2);
    ProgramResult r = run_executable(QUINTREL_BATCH_BINARY, dir.path(), words);
    EXPECT_EQ(r.status, 1) << label;
    EXPECT_EQ(r.err, kBatchRefused) << label;
    EXPECT_EQ(r.out, "") << label;
    // With the input as the only entry, neither a log nor a file under "out" may appear.
    const std::map<std::string, std::string> only_input = {{"quake_v2.v2", v2}};
    EXPECT_EQ(read_tree(dir.path()), only_input) << label;
  }
}

}  // namespace
}  // namespace quintrel::testing
