// The ordered sequencer of a run: the one place that knows about helper threads.
// The run hands it jobs (copy a block to its temporary file, convert a channel's
// pairs, format a run of rows) and goes on reading; a job returns what it made.
// Whatever the jobs and the run itself give (files, log lines, failures) comes
// out strictly in the order the work was handed over (the message log holds the
// run's lines behind the jobs handed over before them), so that a run with helpers
// leaves exactly what doing every job in turn leaves.
#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/thread_policy.h"

namespace quintrel {

struct Run;
class JobPool;
class Team;

/// What a job made.
struct JobResult {
  /// Done on the run's thread when the job's turn comes (its output handed on).
  std::function<void()> then;
  /// Set when the job failed: called on the run's thread in its turn, after `then`,
  /// and must end the run (it reports the failure, or rethrows it).
  std::function<void()> failure;
};

class Sequencer {
 public:
  /// Turns true when a job before it failed: the job may stop early.
  using Cancelled = std::atomic<bool>;
  /// A job's work.
  using Work = std::function<JobResult(const Cancelled& cancelled)>;

  explicit Sequencer(Run& run);
  ~Sequencer();
  Sequencer(const Sequencer&) = delete;
  Sequencer& operator=(const Sequencer&) = delete;

  /// Taken once, when the input is open; in turn until then.
  void set_policy(ThreadPolicy policy) { policy_ = policy; }
  const ThreadPolicy& policy() const { return policy_; }
  /// While the run writes trace lines to the console as it goes, the jobs are done in
  /// turn, so that the trace lines and the log lines keep their places.
  void set_tracing(bool on) { tracing_ = on; }
  /// True when jobs go to helpers (they may then read the input through a source of
  /// their own, while the run reads on).
  bool helpers() const { return policy_.helpers > 0 && !tracing_; }

  /// Hands over a job whose files are `files` (already created by the run). In turn it
  /// runs at once and is released; with helpers it waits its turn, at most `most_ahead`
  /// jobs unreleased.
  void submit(Work work, std::vector<std::string> files = {}, std::size_t most_ahead = 4);
  /// Does a job on the run's thread now, whatever the policy (its input is the run's
  /// own reader): released at once, after the jobs before it only in what it reports.
  void run_now(const Work& work);
  /// Called before the run creates the file `path` (`exists`: it is there already). A
  /// new file goes should a job handed over before it fail; an existing one is replaced
  /// only after those jobs are released.
  void creating(const std::string& path, bool exists);
  /// Releases every job, in order: their output, the run's lines held behind them; the
  /// first failure undoes the files of the jobs after it, drops their lines and ends
  /// the run.
  void settle();
  /// Releases the jobs finished already, in order, without waiting.
  void release_done();
  /// Jobs handed over and not yet released.
  std::size_t pending() const { return entries_.size(); }

  /// Runs part(0) .. part(n - 1) side by side, part 0 on the caller's thread, and
  /// returns when all are done; `n` is cut to sharers(). A part must not throw.
  void share(std::size_t n, const std::function<void(std::size_t)>& part);
  /// The threads share() may use, the caller's included: 1 in turn.
  std::size_t sharers() const { return policy_.at_most(kShareHelpers) + 1; }

 private:
  static constexpr std::size_t kShareHelpers = 3;
  struct Entry;
  void release_front(bool wait);
  Run& run_;
  ThreadPolicy policy_;
  bool tracing_ = false;
  std::unique_ptr<JobPool> pool_;  // started at the first job handed to a helper
  std::unique_ptr<Team> team_;     // started at the first share
  std::deque<std::unique_ptr<Entry>> entries_;
};

}  // namespace quintrel
