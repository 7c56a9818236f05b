// A stop request met at every kind of moment of a run. The run looks for it at
// its reads and between its steps; a stand-in that answers "SIGINT" from its
// n-th look on stops the run at each of those places in turn, deterministically.
// Whatever the moment: the run ends with 130 and the one line, its log holds
// what it did up to there, no temporary file is left, every output file left
// is one the log reports written (and is the solo run's file) or a header file
// (the solo run's too), and a rerun in that folder gives the solo run's files.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <filesystem>

#include "platform/file_system.h"
#include "platform/interrupt.h"
#include "testing/in_process.h"
#include "testing/test_support.h"
#include "testing/volume_files.h"

namespace quintrel::testing {
namespace {

const char kInterrupted[] = "Interrupted by SIGINT: unfinished and temporary files removed; stop";

// Answers SIGINT from its `from`-th look on (counted from 0), and counts its looks.
class TripAfter : public Interrupt {
 public:
  explicit TripAfter(long from) : from_(from) {}
  int signal() const override { return looks_.fetch_add(1) >= from_ ? SIGINT : 0; }
  long looks() const { return looks_.load(); }

 private:
  long from_;
  mutable std::atomic<long> looks_{0};
};

bool is_temporary(const std::string& name) {
  return matches_pattern(name, "?_chn.???") || matches_pattern(name, "chn???v3.spc");
}

bool is_header(const std::string& name) {
  return name.size() == 12 && matches_pattern(name, "chn???v?.hdr");
}

struct Case {
  std::string what;
  std::string name;
  std::string bytes;
};

std::vector<Case> cases() {
  std::vector<Case> all;
  for (const auto& [name, bytes] : example_files()) all.push_back({name, name, bytes});
  // Blocks long enough for the helper threads, and film channels converted ahead.
  std::vector<ChannelSpec> v2 = {v2_channel(3, 4000), v2_channel(7, 3000), v2_channel(9, 3500)};
  all.push_back({"long V2 blocks", "long.v2", volume_file(v2)});
  std::vector<ChannelSpec> film;
  for (int chn = 1; chn <= 6; ++chn) film.push_back(v1_film_channel(chn, chn % 2 ? 5000 : 700));
  all.push_back({"film channels", "film.v1", volume_file(film)});
  return all;
}

TEST(Interruption, EveryMomentEndsCleanlyAndARerunGivesTheSoloFiles) {
  for (const Case& c : cases()) {
    const std::vector<std::string> words = {c.name, "overwrite"};
    ScratchDir solo_dir;
    solo_dir.write(c.name, c.bytes);
    RealFileSystem solo_fs(solo_dir.path());
    TripAfter never(LONG_MAX);
    InProcessResult solo = run_in_process(solo_fs, words, "", &never);
    ASSERT_EQ(solo.status, 0) << c.what << "\n" << solo.console;
    const std::map<std::string, std::string> want = read_tree(solo_dir.path());
    const long looks = never.looks();
    ASSERT_GT(looks, 2) << c.what;

    // Each of the first looks, then a spread over the whole run.
    std::vector<long> moments;
    for (long k = 0; k < std::min(looks, 12L); ++k) moments.push_back(k);
    for (long k = 12; k < looks; k += std::max(1L, looks / 25)) moments.push_back(k);
    moments.push_back(looks - 1);
    for (long k : moments) {
      const std::string at =
          c.what + ", stopped at look " + std::to_string(k) + " of " + std::to_string(looks);
      ScratchDir dir;
      dir.write(c.name, c.bytes);
      RealFileSystem fs(dir.path());
      TripAfter stop(k);
      InProcessResult r = run_in_process(fs, words, "", &stop);
      std::vector<std::string> shown = split_lines(r.console);
      if (r.status == 0) continue;  // the last look may come after the run's last step
      EXPECT_EQ(r.status, 130) << at << "\n" << r.console;
      ASSERT_FALSE(shown.empty()) << at;
      EXPECT_EQ(shown.back(), kInterrupted) << at;

      std::map<std::string, std::string> got = read_tree(dir.path());
      std::vector<std::string> log = split_lines(got["quintrel.log"]);
      ASSERT_FALSE(log.empty()) << at;
      EXPECT_EQ(log.back(), kInterrupted) << at;
      // The log is the solo run's up to the stop: every line it holds was logged in turn.
      std::vector<std::string> solo_log = split_lines(want.at("quintrel.log"));
      ASSERT_LE(log.size() - 1, solo_log.size()) << at;
      for (std::size_t i = 0; i + 1 < log.size(); ++i) EXPECT_EQ(log[i], solo_log[i]) << at;

      // Spectra files are reported on the console only.
      std::vector<std::string> reported = reported_files(r.console);
      for (const auto& [name, bytes] : got) {
        if (name == c.name || name == "quintrel.log") continue;
        EXPECT_FALSE(is_temporary(name)) << at << ": " << name << " is left";
        bool told = std::find(reported.begin(), reported.end(), name) != reported.end();
        EXPECT_TRUE(told || is_header(name)) << at << ": " << name << " is not reported written";
        ASSERT_TRUE(want.count(name)) << at << ": " << name;
        EXPECT_TRUE(bytes == want.at(name)) << at << ": " << name << " differs from the solo run's";
      }

      InProcessResult again = run_in_process(fs, words);
      EXPECT_EQ(again.status, 0) << at << "\n" << again.console;
      EXPECT_EQ(again.console, solo.console) << at;
      EXPECT_TRUE(read_tree(dir.path()) == want) << at << ": the rerun differs from the solo run";
    }
  }
}

}  // namespace
}  // namespace quintrel::testing
