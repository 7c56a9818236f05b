#include "support/sequencer.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/stop.h"
#include "testing/run_fixture.h"

namespace quintrel::testing {
namespace {

struct SequencerRun : RunFixture {
  SequencerRun() {
    start_log();
    run.jobs.set_policy(ThreadPolicy{3});
  }
  // A job that waits for `go` (when given), then makes `file` and gives `line` in its turn.
  Sequencer::Work job(std::string line, std::shared_future<void> go = {}, bool fails = false) {
    return [this, line, go, fails](const Sequencer::Cancelled&) {
      if (go.valid()) go.wait();
      JobResult r;
      r.then = [this, line] { run.mesag(line, 1); };
      if (fails) r.failure = [this, line] { run.nerrmsg("failed: " + line, 2); };
      return r;
    };
  }
  std::vector<std::string> log() { return lines("quintrel.log"); }
};

TEST(SequencerTest, ReleasesInTheOrderHandedOverWhateverOrderJobsFinish) {
  SequencerRun f;
  std::promise<void> first_go;
  std::atomic<int> finished{0};
  // The first job waits until the two after it are done.
  f.run.jobs.submit(f.job("job 1", first_go.get_future().share()));
  f.run.mesag("run line after job 1", 2);
  for (const char* name : {"job 2", "job 3"}) {
    Sequencer::Work inner = f.job(name);
    f.run.jobs.submit([inner, &finished](const Sequencer::Cancelled& c) {
      JobResult r = inner(c);
      ++finished;
      return r;
    });
  }
  f.run.mesag("run line after job 3", 2);
  while (finished < 2) std::this_thread::yield();
  f.run.jobs.release_done();  // job 1 is not done: nothing may come out yet
  EXPECT_EQ(f.run.jobs.pending(), 3u);
  first_go.set_value();
  f.run.jobs.settle();
  EXPECT_EQ(f.run.jobs.pending(), 0u);
  f.close_all();
  EXPECT_EQ(f.log(), (std::vector<std::string>{"job 1", "run line after job 1", "job 2", "job 3",
                                               "run line after job 3"}));
}

TEST(SequencerTest, EveryLineOfTheRunWaitsBehindTheJobsBeforeItAndKeepsItsStream) {
  SequencerRun f;
  std::promise<void> go;
  f.run.jobs.submit(f.job("job 1", go.get_future().share()));
  f.run.mesag("log only", 1);
  f.run.log.error("an error line");
  f.run.mesag("console only", 0);
  EXPECT_EQ(f.screen(), "") << "nothing may come out before job 1";
  EXPECT_EQ(f.log(), std::vector<std::string>{});
  go.set_value();
  f.run.jobs.settle();
  f.close_all();
  EXPECT_EQ(f.log(), (std::vector<std::string>{"job 1", "log only", "an error line"}));
  EXPECT_EQ(f.screen(), "an error line\nconsole only\n");
}

TEST(SequencerTest, AFailureUndoesTheJobsAfterItAndEndsTheRun) {
  SequencerRun f;
  std::promise<void> failing_go;
  f.run.jobs.submit(f.job("job 1"));
  f.fs.files()["quake.002"] = "pairs of job 2\n";
  f.run.jobs.submit(f.job("job 2", failing_go.get_future().share(), true), {"quake.002"});
  f.run.mesag("run line after job 2", 2);
  f.run.jobs.creating("Chn003v1.Hdr", false);  // made by the run after job 2 was handed over
  f.fs.files()["Chn003v1.Hdr"] = "header\n";
  std::atomic<bool> third_done{false};
  f.fs.files()["quake.003"] = "pairs of job 3\n";
  Sequencer::Work third = f.job("job 3");
  f.run.jobs.submit(
      [third, &third_done](const Sequencer::Cancelled& c) {
        JobResult r = third(c);
        third_done = true;
        return r;
      },
      {"quake.003"});
  while (!third_done) std::this_thread::yield();  // the job after the failed one is done first
  failing_go.set_value();
  Stop s = stop_of([&] { f.run.jobs.settle(); });
  EXPECT_EQ(s.status(), kFailureStatus);
  EXPECT_EQ(f.run.jobs.pending(), 0u);
  f.close_all();
  std::vector<std::string> log = f.log();
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[0], "job 1");
  EXPECT_EQ(log[1], "job 2");  // what the failed job made comes out before its failure
  EXPECT_EQ(log[2], "failed: job 2");
  for (const std::string& l : log) {
    EXPECT_NE(l, "run line after job 2");
    EXPECT_NE(l, "job 3");
  }
  EXPECT_TRUE(f.fs.files().count("quake.002")) << "the failed job's own file stays";
  EXPECT_FALSE(f.fs.files().count("Chn003v1.Hdr")) << "the run's file made after it goes";
  EXPECT_FALSE(f.fs.files().count("quake.003")) << "the later job's file goes";
}

TEST(SequencerTest, TheRunsOwnFatalErrorComesAfterTheJobsBeforeIt) {
  SequencerRun f;
  std::promise<void> go;
  f.run.jobs.submit(f.job("job 1", go.get_future().share(), true));
  std::thread later([&] { go.set_value(); });
  Stop s = stop_of([&] { f.run.nerrmsg("Err: Bad header", 2); });
  later.join();
  f.close_all();
  std::vector<std::string> log = f.log();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[1], "failed: job 1");
  for (const std::string& l : log) EXPECT_NE(l, "Err: Bad header");
}

TEST(SequencerTest, AnExistingFileIsReplacedOnlyAfterTheJobsBeforeIt) {
  SequencerRun f;
  std::promise<void> go;
  f.run.jobs.submit(f.job("job 1", go.get_future().share()));
  std::thread later([&] { go.set_value(); });
  f.run.jobs.creating("quake.001", true);
  later.join();
  EXPECT_EQ(f.run.jobs.pending(), 0u);
}

TEST(SequencerTest, InTurnEveryJobIsDoneAndReleasedWhenHandedOver) {
  SequencerRun f;
  f.run.jobs.set_policy(ThreadPolicy::in_turn());
  bool ran = false;
  f.run.jobs.submit([&](const Sequencer::Cancelled&) {
    ran = true;
    return JobResult{};
  });
  EXPECT_TRUE(ran);
  EXPECT_EQ(f.run.jobs.pending(), 0u);
  Stop s = stop_of([&] { f.run.jobs.submit(f.job("job 2", {}, true)); });
  EXPECT_EQ(s.status(), kFailureStatus);
  f.close_all();
  std::vector<std::string> log = f.log();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0], "job 2");
  EXPECT_EQ(log[1], "failed: job 2");
}

TEST(SequencerTest, SharedPartsEachRunOnce) {
  for (std::size_t helpers : {0u, 3u}) {
    SequencerRun f;
    f.run.jobs.set_policy(ThreadPolicy{helpers});
    std::vector<int> hits(f.run.jobs.sharers(), 0);
    f.run.jobs.share(hits.size(), [&](std::size_t k) { ++hits[k]; });
    EXPECT_EQ(hits, std::vector<int>(helpers + 1, 1)) << helpers << " helpers";
  }
}

}  // namespace
}  // namespace quintrel::testing
