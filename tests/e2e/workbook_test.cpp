// The real program's workbook on a real disk: where it goes, what the log says,
// and that it never stands half-written under its own name, whatever fails.
// Its cells are checked by the spreadsheet tests, which read it as a user's
// spreadsheet program does.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "doubles/memory_file_system.h"
#include "driver/quintrel_run.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "testing/e2e_case.h"
#include "testing/test_support.h"

namespace fs = std::filesystem;

namespace quintrel::testing {
namespace {

const std::string kZipStart("PK\x03\x04", 4);

std::string example(const std::string& name) {
  return read_file(std::string(QUINTREL_EXAMPLES) + "/" + name);
}

std::vector<std::string> log_lines(const ScratchDir& dir) {
  std::vector<std::string> lines;
  std::string text = dir.read("quintrel.log");
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

TEST(WorkbookRun, IsTheLastFileOfEveryKindOfRecord) {
  QUINTREL_SKIP_WITHOUT_WORKBOOKS();
  struct Case {
    const char* input;
    const char* workbook;
    const char* last_lines[2];
  } cases[] = {
      {"quake_v2.v2",
       "quake_v2.xlsx",
       {"Headers for each channel are in file ChnNNNv2.hdr",
        "File quake_v2.xlsx written as a workbook of 5 sheets."}},
      {"quake_v1.v1",
       "quake_v1.xlsx",
       {"Headers for each channel are in file ChnNNNv1.hdr",
        "File quake_v1.xlsx written as a workbook of 3 sheets."}},
      {"film_v1.v1",
       "film_v1.xlsx",
       {"Headers for each channel are in file ChnNNNv1.hdr",
        "File film_v1.xlsx written as a workbook of 4 sheets."}},
      {"quake_v3.v3",
       "quake_v3.xlsx",
       {"(Header files for each channel are in files ChnNNNv3.Hdr)",
        "File quake_v3.xlsx written as a workbook of 6 sheets."}},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.write(c.input, example(c.input));
    ProgramResult r = run_program(dir.path(), {c.input, "--xlsx"});
    EXPECT_EQ(r.status, 0) << c.input << r.out;
    EXPECT_EQ(r.err, "") << c.input;
    EXPECT_EQ(dir.read(c.workbook).substr(0, 4), kZipStart) << c.input;
    EXPECT_FALSE(fs::exists(dir.path() + "/" + c.workbook + ".part")) << c.input;
    std::vector<std::string> log = log_lines(dir);
    ASSERT_FALSE(log.empty()) << c.input;
    EXPECT_EQ(log.back(), c.last_lines[1]) << c.input;
    EXPECT_NE(r.out.find(std::string(c.last_lines[0]) + "\n" + c.last_lines[1] + "\n"),
              std::string::npos)
        << c.input << r.out;
  }
}

TEST(WorkbookRun, BesideTheColumnFilesAndNotWithoutTheWord) {
  QUINTREL_SKIP_WITHOUT_WORKBOOKS();
  ScratchDir dir;
  dir.write("data/quake_v2.v2", example("quake_v2.v2"));
  ProgramResult r = run_program(dir.path(), {"xlsx", "data/quake_v2.v2", "overwrite"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // Every output goes to the current directory, the workbook too.
  EXPECT_TRUE(fs::exists(dir.path() + "/quake_v2.acc"));
  EXPECT_EQ(dir.read("quake_v2.xlsx").substr(0, 4), kZipStart);
  EXPECT_FALSE(fs::exists(dir.path() + "/data/quake_v2.xlsx"));

  ScratchDir plain;
  plain.write("quake_v2.v2", example("quake_v2.v2"));
  EXPECT_EQ(run_program(plain.path(), {"quake_v2.v2"}).status, 0);
  for (const auto& [name, bytes] : read_tree(plain.path())) {
    EXPECT_EQ(name.find("xlsx"), std::string::npos) << name;
  }
}

TEST(WorkbookRun, AStoppedRunLeavesTheEarlierWorkbookAsItWas) {
  QUINTREL_SKIP_WITHOUT_WORKBOOKS();
  ScratchDir dir;
  std::string v2 = example("quake_v2.v2");
  dir.write("quake_v2.xlsx", "an earlier workbook");
  // Cut inside the last channel's blocks: the run ends before the column files.
  dir.write("quake_v2.v2", v2.substr(0, v2.size() - 3000));
  ProgramResult r = run_program(dir.path(), {"quake_v2.v2", "xlsx"});
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(dir.read("quake_v2.xlsx"), "an earlier workbook");
  EXPECT_FALSE(fs::exists(dir.path() + "/quake_v2.xlsx.part"));
  EXPECT_EQ((r.out + r.err).find("workbook"), std::string::npos) << r.out << r.err;
}

// A name the rule for outputs refuses, under either of the workbook's names: the run ends
// with the message every output gives, before anything is converted.
TEST(WorkbookRun, AWorkbookThatCannotBeWrittenEndsTheRunNamingIt) {
  QUINTREL_SKIP_WITHOUT_WORKBOOKS();
  for (const char* blocker : {"quake_v2.xlsx.part", "quake_v2.xlsx"}) {
    const std::string message =
        "Output file \"" + std::string(blocker) + "\" is a directory, not a regular file; stop";
    ScratchDir dir;
    dir.write("quake_v2.v2", example("quake_v2.v2"));
    fs::create_directory(dir.path() + "/" + blocker);
    ProgramResult r = run_program(dir.path(), {"quake_v2.v2", "xlsx"});
    EXPECT_EQ(r.status, 1) << blocker;
    std::vector<std::string> log = log_lines(dir);
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.back(), message) << blocker;
    // A failure goes to standard error, as every stop does.
    EXPECT_NE(r.err.find(message + "\n"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_directory(dir.path() + "/" + blocker)) << blocker;
    EXPECT_FALSE(fs::exists(dir.path() + "/quake_v2.acc")) << blocker << ": it converted";
    // Nothing of the workbook is left under either name.
    for (const char* name : {"quake_v2.xlsx", "quake_v2.xlsx.part"}) {
      EXPECT_TRUE(std::string(name) == blocker || !fs::exists(dir.path() + "/" + name))
          << blocker << ": " << name;
    }
  }
}

// The checks come before anything is converted: the folder holds the log and no output.
TEST(WorkbookRun, AnInputNamedAsTheWorkbookIsNeverReplaced) {
  QUINTREL_SKIP_WITHOUT_WORKBOOKS();
  ScratchDir dir;
  const std::string v2 = example("quake_v2.v2");
  dir.write("quake.xlsx", v2);
  ProgramResult r = run_program(dir.path(), {"quake.xlsx", "xlsx"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Output file \"quake.xlsx\" is the input file itself; stop\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(dir.read("quake.xlsx"), v2);
  std::map<std::string, std::string> left = read_tree(dir.path());
  EXPECT_EQ(left.size(), 2u);  // the input and the log
}

// A link at either name is refused as at every other output, never written through
// nor replaced.
TEST(WorkbookRun, LinksAreRefusedNotWrittenThrough) {
  QUINTREL_SKIP_WITHOUT_WORKBOOKS();
  for (const char* link : {"quake_v2.xlsx", "quake_v2.xlsx.part"}) {
    ScratchDir dir;
    dir.write("quake_v2.v2", example("quake_v2.v2"));
    dir.write("elsewhere/precious", "keep me");
    fs::create_symlink(dir.path() + "/elsewhere/precious", dir.path() + "/" + link);
    ProgramResult r = run_program(dir.path(), {"quake_v2.v2", "xlsx"});
    EXPECT_EQ(r.status, 1) << link << r.out;
    EXPECT_NE(r.err.find("Output file \"" + std::string(link) +
                         "\" is a symbolic link, not a regular file; stop\n"),
              std::string::npos)
        << link << "\n"
        << r.err;
    EXPECT_EQ(dir.read("elsewhere/precious"), "keep me") << link;
    EXPECT_TRUE(fs::is_symlink(dir.path() + "/" + link)) << link;
    for (const char* name : {"quake_v2.xlsx", "quake_v2.xlsx.part"}) {
      EXPECT_TRUE(std::string(name) == link || !fs::exists(dir.path() + "/" + name)) << link;
    }
  }
}

// A run whose files are in memory has no disk for the library to write the workbook on:
// it ends with the message before it converts anything.
TEST(WorkbookRun, FilesInMemoryGiveTheMessage) {
  QUINTREL_SKIP_WITHOUT_WORKBOOKS();
  MemoryFileSystem mem;
  mem.files()["quake_v2.v2"] = example("quake_v2.v2");
  std::ostringstream out;
  std::istringstream in;
  Console console(out, in);
  FixedClock clock(DateTime{2024, 1, 2, 3, 4, 5});
  std::vector<std::string> words = {"quake_v2.v2", "xlsx"};
  EXPECT_EQ(run_quintrel(words, console, mem, clock), 1);
  const std::string message =
      "Could not write workbook \"quake_v2.xlsx\": its folder is not on a disk the workbook "
      "library can write";
  EXPECT_NE(mem.files()["quintrel.log"].find(message + "\n*Terminating*\n"), std::string::npos)
      << mem.files()["quintrel.log"];
  EXPECT_EQ(mem.files().size(), 2u);  // the input and the log
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// The text without its workbook line; `found` counts the lines taken out.
std::string without_workbook_line(const std::string& text, int& found) {
  std::string kept;
  for (const std::string& l : lines_of(text)) {
    if (l.rfind("File ", 0) == 0 && l.find(" written as a workbook of ") != std::string::npos) {
      ++found;
      continue;
    }
    kept += l + "\n";
  }
  return kept;
}

// Every end-to-end case run once more with the word: the same console, log, files and
// exit status but for the workbook, which a completed conversion adds (and its log line).
TEST(WorkbookRun, EveryFixtureEndsAsWithoutTheWord) {
  QUINTREL_SKIP_WITHOUT_WORKBOOKS();
  int converted = 0;
  for (const std::string& name : e2e_case_names()) {
    E2eCase c = e2e_case(name);
    if (c.inputs.empty() || c.words.empty()) continue;
    ScratchDir scratch;
    for (const auto& [file, bytes] : c.inputs) scratch.write(file, bytes);
    std::vector<std::string> words = c.words;
    words.push_back("xlsx");
    ProgramResult r = run_program(scratch.path(), words, c.stdin_text);
    EXPECT_EQ(std::to_string(r.status) + "\n", c.status) << name;
    int shown = 0, logged = 0;
    EXPECT_EQ(without_workbook_line(r.out, shown), c.stdout_text) << name;
    EXPECT_EQ(r.err, c.stderr_text) << name;
    std::map<std::string, std::string> want = c.after();
    std::map<std::string, std::string> got = read_tree(scratch.path());
    std::string workbook;
    for (const auto& [file, bytes] : got) {
      if (file.size() > 5 && file.compare(file.size() - 5, 5, ".xlsx") == 0) workbook = file;
    }
    bool complete = r.status == 0 && shown == 1;
    EXPECT_EQ(shown, workbook.empty() ? 0 : 1) << name;
    if (complete) {
      ++converted;
      EXPECT_EQ(got[workbook].substr(0, 4), kZipStart) << name;
      got.erase(workbook);
    }
    if (got.count("quintrel.log"))
      got["quintrel.log"] = without_workbook_line(got["quintrel.log"], logged);
    if (got.count("_error.msg")) got["_error.msg"] = mask_dates(got["_error.msg"]);
    EXPECT_EQ(logged, complete && want.count("quintrel.log") ? 1 : 0) << name;
    EXPECT_EQ(got, want) << name;
  }
  EXPECT_GT(converted, 10);
}

}  // namespace
}  // namespace quintrel::testing
