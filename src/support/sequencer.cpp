// A job is released when it and every job before it are done: its `then` runs,
// the log lines the run gave after handing it over follow, and a failure ends
// the run after the jobs behind it are stopped and their files removed, as if
// they had never been handed over.
#include "support/sequencer.h"

#include <algorithm>
#include <exception>

#include "platform/job_pool.h"
#include "platform/stop.h"
#include "platform/team.h"
#include "support/run.h"

namespace quintrel {

struct Sequencer::Entry : JobPool::Job {
  Work work;
  JobResult result;
  std::atomic<bool> cancelled{false};
  std::size_t own = 0;             // the first `own` files are its own
  std::vector<std::string> files;  // then those the run made after handing it over
  void run() override {
    try {
      result = work(cancelled);
    } catch (...) {
      std::exception_ptr why = std::current_exception();
      result.then = nullptr;
      result.failure = [why] { std::rethrow_exception(why); };
    }
  }
};

Sequencer::Sequencer(Run& run) : run_(run) {}

Sequencer::~Sequencer() {
  // An early end: the jobs under way stop; what they made no longer matters, and an
  // interrupted run keeps none of it.
  for (auto& e : entries_) e->cancelled = true;
  for (auto& e : entries_) pool_->wait(*e);
  if (run_.interrupted() != 0) {
    for (auto& e : entries_) {
      for (const std::string& f : e->files) run_.fs.remove(f);
    }
  }
}

void Sequencer::run_now(const Work& work) {
  Sequencer::Cancelled never{false};
  JobResult r = work(never);
  if (r.then) r.then();
  if (r.failure) {
    r.failure();    // a fatal report releases the jobs before it first
    stop_run(" ");  // a failure that did not end the run
  }
}

void Sequencer::submit(Work work, std::vector<std::string> files, std::size_t most_ahead) {
  if (!helpers()) {
    run_now(work);  // in turn nothing is before it
    return;
  }
  if (!pool_) pool_ = std::make_unique<JobPool>(policy_.helpers);
  release_done();
  while (entries_.size() >= std::max<std::size_t>(most_ahead, 1)) release_front(true);
  auto e = std::make_unique<Entry>();
  e->work = std::move(work);
  e->files = std::move(files);
  e->own = e->files.size();
  pool_->add(*e);
  entries_.push_back(std::move(e));
  run_.log.hold();  // the run's lines from here on follow the job
}

void Sequencer::creating(const std::string& path, bool exists) {
  if (entries_.empty()) return;
  if (exists) {
    settle();
  } else {
    entries_.back()->files.push_back(path);
  }
}

void Sequencer::settle() {
  while (!entries_.empty()) release_front(true);
}

void Sequencer::release_done() {
  while (!entries_.empty() && pool_->done(*entries_.front())) release_front(false);
}

void Sequencer::release_front(bool wait) {
  std::unique_ptr<Entry> e = std::move(entries_.front());
  entries_.pop_front();
  if (wait) pool_->wait(*e);
  if (e->result.then) {
    try {
      run_.log.at_once(e->result.then);
    } catch (...) {
      run_.log.drop_held();  // the run ends here: nothing after this job comes out
      throw;
    }
  }
  if (e->result.failure) {
    // Nothing of the jobs after it may stay: they stop, their files go, their lines
    // are dropped. What the run made after this job was handed over goes too.
    std::vector<std::string> doomed;
    for (auto& later : entries_) later->cancelled = true;
    for (auto& later : entries_) {
      pool_->wait(*later);
      doomed.insert(doomed.end(), later->files.begin(), later->files.end());
    }
    entries_.clear();
    // Its own file stays, as in turn; the files made after it do not.
    doomed.insert(doomed.end(), e->files.begin() + static_cast<std::ptrdiff_t>(e->own),
                  e->files.end());
    for (const std::string& f : doomed) run_.fs.remove(f);
    run_.log.drop_held();
    e->result.failure();
    stop_run(" ");  // a failure that did not end the run
  }
  run_.log.release_held();
}

void Sequencer::share(std::size_t n, const std::function<void(std::size_t)>& part) {
  std::size_t helpers = policy_.at_most(kShareHelpers);
  if (helpers == 0 || n <= 1) {
    for (std::size_t k = 0; k < n; ++k) part(k);
    return;
  }
  if (!team_) team_ = std::make_unique<Team>(helpers);
  team_->run(n, part);
}

}  // namespace quintrel
