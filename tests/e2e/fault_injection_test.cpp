// Every file operation of a conversion is made to fail in turn (each open,
// write and close of the log, temporary, header, column, pair and spectra
// files, and each open and read of the input and temporary files). Every such
// run must end with exit status 1 and a message naming the file, must never
// report a file as written that is not complete, and must not crash.
#include <gtest/gtest.h>

#include <cerrno>

#include "testing/in_process.h"
#include "testing/test_support.h"

namespace quintrel::testing {
namespace {

const std::vector<std::string> kWords = {"quake.v0", "overwrite"};

// A file that is no volume file: start-up only (log and input opened, one line read).
const std::string kNotVolume =
    crlf({"NOT A VOLUME FILE                                                               "});

struct Case {
  std::string label;
  std::string input;
};

std::vector<Case> cases() {
  std::vector<Case> all = {{"not a volume file", kNotVolume}};
  for (const auto& [name, bytes] : example_files()) all.push_back({name, bytes});
  return all;
}

// The error number each kind of operation fails with.
int error_for(FileOp op) {
  switch (op) {
    case FileOp::kOpenWrite:
      return EACCES;
    case FileOp::kWrite:
      return ENOSPC;
    case FileOp::kClose:
      return EIO;
    case FileOp::kOpenRead:
      return EACCES;
    case FileOp::kRead:
      return EIO;
  }
  return EIO;
}

std::string describe(const Case& c, const FileOpRecord& op) {
  return c.label + ": " + file_op_name(op.op) + " #" + std::to_string(op.nth) + " (" + op.path +
         ")";
}

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

// The checks every broken run must pass; `clean` is the same conversion without faults.
void check_broken_run(const Case& c, const FileOpRecord& op, const FaultyRun& clean,
                      const FaultyRun& broken) {
  const std::string what = describe(c, op);
  ASSERT_FALSE(broken.failures.empty()) << what << ": the fault was never reached";
  const std::string& failed = broken.failures.front().path;
  EXPECT_EQ(broken.result.status, 1) << what << "\n" << broken.result.console;
  EXPECT_FALSE(contains_nocase(broken.result.console, "internal error")) << what;

  // The lines the fault brought must name the file; a log file that cannot be
  // opened is named in the fallback file, as the log is not there to hold it.
  std::string added = joined(new_lines(clean.result.console, broken.result.console));
  bool named = contains_nocase(added, failed);
  if (!named && failed == "quintrel.log" && broken.files.count("_error.msg")) {
    named = contains_nocase(broken.files.at("_error.msg"), failed);
  }
  EXPECT_TRUE(named) << what << ": no message names " << failed << "; the run added:\n" << added;

  // A file reported as written is complete: exactly what the run without faults wrote.
  for (const std::string& name : reported_files(broken.result.console)) {
    EXPECT_FALSE(contains_nocase(name, failed) && name.size() == failed.size())
        << what << ": " << name << " is reported as written although its " << file_op_name(op.op)
        << " failed";
    auto got = broken.files.find(name);
    auto want = clean.files.find(name);
    ASSERT_NE(want, clean.files.end()) << what << ": " << name << " is not a file of the run";
    ASSERT_NE(got, broken.files.end()) << what << ": " << name << " is reported but missing";
    EXPECT_EQ(got->second, want->second) << what << ": " << name << " is reported but incomplete";
  }
}

TEST(FaultInjection, EveryFailingOperationEndsTheRunWithAMessageNamingTheFile) {
  for (const Case& c : cases()) {
    FaultyRun clean = run_with_faults(c.input, kWords);
    ASSERT_FALSE(clean.trace.empty()) << c.label;
    for (const FileOpRecord& op : clean.trace) {
      FaultyRun broken = run_with_faults(c.input, kWords, [&](FaultyFileSystem& fs) {
        fs.fail_once(op.op, op.nth, error_for(op.op));
      });
      check_broken_run(c, op, clean, broken);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

TEST(FaultInjection, AFullDiskFromAnyWriteOnEndsTheRunTheSameWay) {
  for (const Case& c : cases()) {
    FaultyRun clean = run_with_faults(c.input, kWords);
    for (const FileOpRecord& op : clean.trace) {
      if (op.op != FileOp::kWrite) continue;
      FaultyRun broken = run_with_faults(c.input, kWords, [&](FaultyFileSystem& fs) {
        fs.fail_from(FileOp::kWrite, op.nth, ENOSPC);
      });
      check_broken_run(c, op, clean, broken);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

TEST(FaultInjection, TheCleanRunsSucceedWhereTheInputIsAVolumeFile) {
  for (const Case& c : cases()) {
    FaultyRun clean = run_with_faults(c.input, kWords);
    EXPECT_EQ(clean.result.status, c.input == kNotVolume ? 1 : 0) << c.label << "\n"
                                                                  << clean.result.console;
    EXPECT_TRUE(clean.failures.empty()) << c.label;
  }
}

}  // namespace
}  // namespace quintrel::testing
