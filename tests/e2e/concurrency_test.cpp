// Two conversions at the same time in two directories, as two threads of one
// process and as two processes, must each give exactly what it gives alone:
// nothing is shared between runs but the code. The two directories hold
// inputs of the same name but of different kinds, so any state that leaked
// from one run into the other would show in the other's files.
#include <gtest/gtest.h>

#include <thread>

#include "platform/file_system.h"
#include "testing/in_process.h"
#include "testing/test_support.h"

namespace quintrel::testing {
namespace {

const std::vector<std::string> kWords = {"quake.v0", "overwrite"};
constexpr int kRounds = 4;

struct Outcome {
  int status = -1;
  std::string console;
  std::map<std::string, std::string> files;
  bool operator==(const Outcome&) const = default;
};

Outcome in_process(const std::string& input) {
  ScratchDir dir;
  dir.write("quake.v0", input);
  RealFileSystem fs(dir.path());
  InProcessResult r = run_in_process(fs, kWords);
  return {r.status, r.console, read_tree(dir.path())};
}

Outcome as_process(const std::string& input) {
  ScratchDir dir;
  dir.write("quake.v0", input);
  ProgramResult r = run_program(dir.path(), kWords);
  return {r.status, r.out, read_tree(dir.path())};
}

// Pairs of examples to convert side by side.
std::vector<std::pair<std::string, std::string>> pairs() {
  std::map<std::string, std::string> ex = example_files();
  std::vector<std::string> names;
  for (const auto& [name, _] : ex) names.push_back(name);
  std::vector<std::pair<std::string, std::string>> all;
  for (std::size_t i = 0; i + 1 < names.size(); ++i) {
    all.push_back({names[i], names[i + 1]});
  }
  if (names.size() >= 1) all.push_back({names.front(), names.front()});
  return all;
}

template <typename Convert>
void check_side_by_side(Convert convert, const char* how) {
  std::map<std::string, std::string> ex = example_files();
  ASSERT_GE(ex.size(), 2u) << "too few examples";
  for (const auto& [a, b] : pairs()) {
    const Outcome alone_a = convert(ex[a]), alone_b = convert(ex[b]);
    ASSERT_EQ(alone_a.status, 0) << a << "\n" << alone_a.console;
    ASSERT_EQ(alone_b.status, 0) << b << "\n" << alone_b.console;
    for (int round = 0; round < kRounds; ++round) {
      Outcome got_a, got_b;
      std::thread other([&] { got_b = convert(ex[b]); });
      got_a = convert(ex[a]);
      other.join();
      EXPECT_TRUE(got_a == alone_a) << how << ": " << a << " beside " << b << ", round " << round;
      EXPECT_TRUE(got_b == alone_b) << how << ": " << b << " beside " << a << ", round " << round;
    }
  }
}

TEST(Concurrency, TwoThreadsGiveWhatEachRunGivesAlone) {
  check_side_by_side(in_process, "threads");
}

TEST(Concurrency, TwoProcessesGiveWhatEachRunGivesAlone) {
  check_side_by_side(as_process, "processes");
}

}  // namespace
}  // namespace quintrel::testing
