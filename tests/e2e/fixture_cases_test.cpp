// Runs the real program on every case folder below tests/data/e2e and compares
// what it leaves in its directory, what the console shows and the exit status
// with the case's expected files, byte for byte (testing/e2e_case.h gives a
// case folder's layout). Date stamps in "_error.msg" are compared as "<date>". A
// run locks its folder without leaving a file there: nothing but the inputs and
// expected/ may be there after it.
#include <gtest/gtest.h>

#include "testing/e2e_case.h"
#include "testing/test_support.h"

namespace quintrel::testing {
namespace {

class FixtureCase : public ::testing::TestWithParam<std::string> {};

TEST_P(FixtureCase, OutputsMatchExpectedFiles) {
  E2eCase c = e2e_case(GetParam());
  ScratchDir scratch;
  for (const auto& [name, bytes] : c.inputs) scratch.write(name, bytes);

  ProgramResult r = run_program(scratch.path(), c.words, c.stdin_text);

  EXPECT_EQ(r.out, c.stdout_text) << "console of " << c.name;
  EXPECT_EQ(r.err, c.stderr_text) << "standard error of " << c.name;
  EXPECT_EQ(std::to_string(r.status) + "\n", c.status) << "exit status of " << c.name;

  std::map<std::string, std::string> want = c.after();
  std::map<std::string, std::string> got = read_tree(scratch.path());
  for (const auto& [name, bytes] : want) {
    bool input_kept = !c.expected.count(name);
    auto it = got.find(name);
    if (it == got.end()) {
      ADD_FAILURE() << c.name << ": " << (input_kept ? "input file " : "file ") << name
                    << (input_kept ? " was removed" : " was not written");
      continue;
    }
    std::string a = name == "_error.msg" ? mask_dates(it->second) : it->second;
    EXPECT_EQ(a, bytes) << c.name << ": " << (input_kept ? "input file " : "file ") << name
                        << (input_kept ? " was changed" : " differs");
  }
  for (const auto& [name, bytes] : got) {
    EXPECT_TRUE(want.count(name)) << c.name << ": unexpected file " << name;
  }
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, FixtureCase, ::testing::ValuesIn(e2e_case_names()),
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
