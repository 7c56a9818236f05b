// Runs the real program on every case folder below tests/data/e2e and compares
// what it leaves in its directory, what the console shows and the exit status
// with the case's expected files, byte for byte.
//
// A case folder holds:
//   args      the command words, one per line (absent: no words)
//   stdin     optional: the console input
//   input/    the files in the directory before the run
//   expected/ every file in the directory after the run (input files included)
//   stdout    what the console shows on standard output
//   stderr    optional: what it shows on standard error (absent: nothing)
//   status    the exit status
// Date stamps in "_error.msg" are compared as "<date>". A run locks its folder
// without leaving a file there: expected/ lists every file, and nothing else may be.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "e2e/in_process.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace quintrel::testing {
namespace {

std::vector<std::string> case_names() {
  std::vector<std::string> names;
  fs::path root = fs::path(QUINTREL_TEST_DATA) / "e2e";
  if (!fs::exists(root)) return names;
  for (const auto& e : fs::directory_iterator(root)) {
    if (e.is_directory()) names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class FixtureCase : public ::testing::TestWithParam<std::string> {};

TEST_P(FixtureCase, OutputsMatchExpectedFiles) {
  fs::path dir = fs::path(QUINTREL_TEST_DATA) / "e2e" / GetParam();
  ScratchDir scratch;
  if (fs::exists(dir / "input")) {
    for (const auto& [name, bytes] : read_tree((dir / "input").string()))
      scratch.write(name, bytes);
  }
  std::vector<std::string> words;
  if (fs::exists(dir / "args")) words = split_lines(read_file((dir / "args").string()));
  std::string input = fs::exists(dir / "stdin") ? read_file((dir / "stdin").string()) : "";

  ProgramResult r = run_program(scratch.path(), words, input);

  EXPECT_EQ(r.out, read_file((dir / "stdout").string())) << "console of " << GetParam();
  std::string want_err = fs::exists(dir / "stderr") ? read_file((dir / "stderr").string()) : "";
  EXPECT_EQ(r.err, want_err) << "standard error of " << GetParam();
  EXPECT_EQ(std::to_string(r.status) + "\n", read_file((dir / "status").string()))
      << "exit status of " << GetParam();

  std::map<std::string, std::string> want;
  if (fs::exists(dir / "expected")) want = read_tree((dir / "expected").string());
  std::map<std::string, std::string> got = read_tree(scratch.path());
  for (const auto& [name, bytes] : want) {
    auto it = got.find(name);
    if (it == got.end()) {
      ADD_FAILURE() << GetParam() << ": file " << name << " was not written";
      continue;
    }
    std::string a = name == "_error.msg" ? mask_dates(it->second) : it->second;
    EXPECT_EQ(a, bytes) << GetParam() << ": file " << name << " differs";
  }
  for (const auto& [name, bytes] : got) {
    EXPECT_TRUE(want.count(name)) << GetParam() << ": unexpected file " << name;
  }
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, FixtureCase, ::testing::ValuesIn(case_names()),
                         [](const auto& info) {
                           std::string n = info.param;
                           for (char& c : n) {
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return n;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FixtureCase);

}  // namespace
}  // namespace quintrel::testing
