// The road with helpers must give what the road in turn gives: jobs over a real
// file, read again by helpers, whose files, log lines and failures come out in
// the order they were handed over.
#include "support/sequencer/sequencer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/stop.h"
#include "platform/text_file.h"
#include "support/run.h"
#include "testing/in_process.h"
#include "testing/run_fixture.h"
#include "testing/test_support.h"

namespace quintrel::testing {
namespace {

constexpr std::size_t kStretch = Sequencer::kLinesForHelper;  // lines per job

// "line 1" to "line n", one to a line.
std::string numbered_lines(std::size_t n) {
  std::string text;
  for (std::size_t i = 1; i <= n; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

struct SequencerRun {
  explicit SequencerRun(std::size_t stretches = 4) {
    dir.write("input.txt", numbered_lines(stretches * kStretch));
    EXPECT_EQ(run.opnfil(20, "quintrel.log", "output", 42), 0);
    run.mesag("Initialize", -20);
    EXPECT_EQ(run.opnfil(luin, "input.txt", "input", 2), 0);
    run.input_ids.push_back(*fs.identity("input.txt"));
    run.jobs = &seq;
  }
  ~SequencerRun() { run.jobs = &run.in_turn_jobs; }
  TextReader& in() { return run.units.reader(luin); }

  // A job copying the next stretch of the input to `file`; it waits for `go` when given
  // and then fails when `fails`. `thread` receives the thread it ran on.
  FileJob job(const std::string& file, std::shared_future<void> go = {}, bool fails = false,
              std::thread::id* thread = nullptr, std::size_t lines = kStretch) {
    EXPECT_EQ(run.opnfil(30, file, "output", 42), 0);
    FileJob j;
    j.out = run.units.take_writer(30);
    j.offset = in().offset();
    j.before = in().line_number();
    j.lines = lines;
    j.pass_over = [this, lines] { return in().skip_lines(lines, 0) == lines; };
    j.work = [this, file, go, fails, thread, lines](TextReader& from,
                                                    TextWriter& out) -> JobFailure {
      if (thread) *thread = std::this_thread::get_id();
      if (go.valid()) go.wait();
      std::string_view line;
      for (std::size_t k = 0; k < lines; ++k) {
        if (!from.next_line(line)) return [this, file] { run.nerrmsg("missing: " + file, 2); };
        out.line(line);
      }
      out.close();
      if (fails) return [this, file] { run.nerrmsg("failed: " + file, 2); };
      return {};
    };
    return j;
  }
  void hand(FileJob j) { run.jobs->hand_over(in(), std::move(j)); }
  std::vector<std::string> log() {
    run.units.close_all();
    return split_lines(dir.read("quintrel.log"));
  }
  bool there(const std::string& name) { return fs.is_regular(name); }
  // The lines `first` + 1 to `first` + n of the input.
  static std::string stretch(std::size_t first, std::size_t n = kStretch) {
    std::string text;
    for (std::size_t i = first + 1; i <= first + n; ++i) text += "line " + std::to_string(i) + "\n";
    return text;
  }

  ScratchDir dir;
  RealFileSystem fs{dir.path()};
  std::ostringstream out;
  std::istringstream reply;
  Console console{out, reply};
  FixedClock clock{DateTime{2014, 1, 5, 9, 7, 3}};
  Run run{console, fs, clock};
  int luin = 21;
  Sequencer seq{run, 3};
};

TEST(SequencerTest, ReleasesInTheOrderHandedOverWhateverOrderJobsFinish) {
  SequencerRun f;
  std::promise<void> first_go;
  std::thread::id ran_on;
  f.hand(f.job("one.txt", first_go.get_future().share(), false, &ran_on));
  f.run.mesag("after one", 1);
  f.hand(f.job("two.txt"));
  f.hand(f.job("three.txt"));
  f.run.mesag("after three", 1);
  f.run.jobs->in_turn([&] { f.run.mesag("told after three", 1); });
  EXPECT_EQ(f.in().line_number(), static_cast<long>(3 * kStretch)) << "the run reads on";
  f.seq.release_done();  // the first job is not done: nothing may come out yet
  EXPECT_EQ(f.seq.pending(), 3u);
  first_go.set_value();
  f.run.jobs->settle();
  EXPECT_EQ(f.seq.pending(), 0u);
  EXPECT_NE(ran_on, std::this_thread::get_id()) << "a helper did the first job";
  EXPECT_EQ(f.log(), (std::vector<std::string>{"after one", "after three", "told after three"}));
  EXPECT_EQ(f.dir.read("one.txt"), SequencerRun::stretch(0));
  EXPECT_EQ(f.dir.read("two.txt"), SequencerRun::stretch(kStretch));
  EXPECT_EQ(f.dir.read("three.txt"), SequencerRun::stretch(2 * kStretch));
}

TEST(SequencerTest, AFailureUndoesTheJobsAfterItAndEndsTheRun) {
  SequencerRun f;
  std::promise<void> failing_go;
  f.hand(f.job("one.txt"));
  f.hand(f.job("two.txt", failing_go.get_future().share(), true));
  f.run.mesag("after two", 1);
  // A file the run makes after the failing job was handed over.
  ASSERT_EQ(f.run.opnfil(31, "Chn003v1.Hdr", "output", 42), 0);
  f.run.units.writer(31).line("header");
  f.run.units.close(31);
  std::promise<void> third_done;
  FileJob third = f.job("three.txt");
  third.work = [inner = third.work, &third_done](TextReader& in, TextWriter& out) {
    JobFailure r = inner(in, out);
    third_done.set_value();
    return r;
  };
  f.hand(std::move(third));
  third_done.get_future().wait();  // the job after the failing one is done first
  failing_go.set_value();
  Stop s = stop_of([&] { f.run.jobs->settle(); });
  EXPECT_EQ(s.status(), kFailureStatus);
  EXPECT_EQ(f.seq.pending(), 0u);
  std::vector<std::string> log = f.log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0], "failed: two.txt");
  for (const std::string& l : log) EXPECT_NE(l, "after two");
  EXPECT_EQ(f.dir.read("one.txt"), SequencerRun::stretch(0));
  EXPECT_EQ(f.dir.read("two.txt"), SequencerRun::stretch(kStretch)) << "the failed job's own file";
  EXPECT_FALSE(f.there("Chn003v1.Hdr")) << "the run's file made after it goes";
  EXPECT_FALSE(f.there("three.txt")) << "the later job's file goes";
}

TEST(SequencerTest, TheRunsOwnFatalErrorComesAfterTheJobsBeforeIt) {
  SequencerRun f;
  std::promise<void> go;
  f.hand(f.job("one.txt", go.get_future().share(), true));
  std::thread later([&] { go.set_value(); });
  Stop s = stop_of([&] { f.run.nerrmsg("Err: Bad header", 2); });
  later.join();
  std::vector<std::string> log = f.log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0], "failed: one.txt");
  for (const std::string& l : log) EXPECT_NE(l, "Err: Bad header");
}

TEST(SequencerTest, AnExistingFileIsReplacedOnlyAfterTheJobsBeforeIt) {
  SequencerRun f;
  f.dir.write("Chn001v1.Hdr", "from a run before\n");
  std::promise<void> go;
  f.hand(f.job("one.txt", go.get_future().share()));
  std::thread later([&] { go.set_value(); });
  ASSERT_EQ(f.run.opnfil(31, "Chn001v1.Hdr", "output", 42), 0);
  EXPECT_EQ(f.seq.pending(), 0u) << "the job was released before the file was replaced";
  later.join();
  f.run.units.close(31);
  EXPECT_EQ(f.dir.read("one.txt"), SequencerRun::stretch(0));
}

TEST(SequencerTest, AFileThatEndsInsideAStretchEndsTheRunThereInItsTurn) {
  SequencerRun f(2);
  f.hand(f.job("one.txt"));
  f.run.mesag("after one", 1);
  Stop s = stop_of([&] { f.hand(f.job("two.txt", {}, false, nullptr, 2 * kStretch)); });
  EXPECT_EQ(s.status(), kFailureStatus);
  EXPECT_EQ(f.log(), (std::vector<std::string>{"after one", "missing: two.txt", "*Terminating*"}));
  EXPECT_EQ(f.dir.read("two.txt"), SequencerRun::stretch(kStretch)) << "as far as the file went";
}

// A stretch too short for a helper, or an input that cannot be read again as the same
// file, is done on the run's own reader; it still comes out in its turn.
TEST(SequencerTest, WhatCannotGoToAHelperIsDoneOnTheRunsReaderInItsTurn) {
  SequencerRun f;
  std::promise<void> go;
  f.hand(f.job("one.txt", go.get_future().share()));
  std::thread::id short_on, unknown_on;
  std::thread later([&] { go.set_value(); });
  // Its failure ends the run at once, after the job before it.
  Stop s = stop_of([&] { f.hand(f.job("short.txt", {}, true, &short_on, 10)); });
  later.join();
  EXPECT_EQ(short_on, std::this_thread::get_id());
  EXPECT_EQ(f.log(), (std::vector<std::string>{"failed: short.txt", "*Terminating*"}));
  EXPECT_EQ(f.dir.read("one.txt"), SequencerRun::stretch(0));
  EXPECT_EQ(f.dir.read("short.txt"), SequencerRun::stretch(kStretch, 10));

  SequencerRun g;
  g.run.input_ids.clear();  // not known as the run's input: it may have changed
  g.hand(g.job("one.txt", {}, false, &unknown_on));
  EXPECT_EQ(unknown_on, std::this_thread::get_id());
  EXPECT_EQ(g.seq.pending(), 0u);
}

TEST(SequencerTest, InTurnEveryJobIsDoneWhenHandedOver) {
  SequencerRun f;
  f.run.jobs = &f.run.in_turn_jobs;
  std::thread::id ran_on;
  f.hand(f.job("one.txt", {}, false, &ran_on));
  EXPECT_EQ(ran_on, std::this_thread::get_id());
  EXPECT_EQ(f.dir.read("one.txt"), SequencerRun::stretch(0));
  Stop s = stop_of([&] { f.hand(f.job("two.txt", {}, true)); });
  EXPECT_EQ(s.status(), kFailureStatus);
  EXPECT_EQ(f.log(), (std::vector<std::string>{"failed: two.txt", "*Terminating*"}));
}

}  // namespace
}  // namespace quintrel::testing
