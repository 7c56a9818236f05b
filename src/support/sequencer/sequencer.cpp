// A job is released when it and every job before it are done: the run's words
// given after it was handed over follow, and a failure ends the run after the
// jobs behind it are stopped and their files, and the files the run made after
// it, removed, as if they had never been handed over.
#include "support/sequencer/sequencer.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <optional>
#include <vector>

#include "platform/file_system.h"
#include "platform/interrupt.h"
#include "platform/job_pool.h"
#include "platform/stop.h"
#include "platform/text_file.h"
#include "support/raised_flag.h"
#include "support/run.h"

namespace quintrel {

namespace {

// Does the job on `in`; what it throws is kept as its failure, told in its turn.
JobFailure done_on(FileJob& job, TextReader& in) {
  try {
    return job.work(in, *job.out);
  } catch (...) {
    return [why = std::current_exception()] { std::rethrow_exception(why); };
  }
}

}  // namespace

struct Sequencer::Entry : JobPool::Job {
  FileJob job;
  std::unique_ptr<TextReader> in;  // its own reader, for a job on a helper
  std::atomic<bool> called_off{false};
  JobFailure failure;
  std::vector<std::string> files;           // its own file, then those the run made after it
  std::vector<std::function<void()>> told;  // the run's words that follow it
  void run() override { failure = done_on(job, *in); }
};

Sequencer::Sequencer(Run& run, std::size_t helpers)
    : run_(run), helpers_(helpers), in_flight_(std::clamp<std::size_t>(helpers + 2, 2, 16)) {}

Sequencer::~Sequencer() {
  undo_all();
}

std::unique_ptr<ByteSource> Sequencer::reopen(const TextReader& in, long long offset) {
  if (offset < 0 || in.size_hint() < 0) return nullptr;
  int err = 0;
  std::unique_ptr<ByteSource> again = run_.fs.open_read(in.name(), err);
  if (!again || !again->reads_on_any_thread() || !again->rereadable()) return nullptr;
  // The same file, unchanged as far as can be told: one of the inputs, of the same size.
  std::optional<FileId> id = run_.fs.identity(in.name());
  if (!id || std::find(run_.input_ids.begin(), run_.input_ids.end(), *id) == run_.input_ids.end())
    return nullptr;
  if (again->size_hint() != in.size_hint() || !again->seek(offset)) return nullptr;
  if (run_.interrupt) again = watched(std::move(again), *run_.interrupt);
  return again;
}

void Sequencer::hand_over(TextReader& in, FileJob job) {
  release_done();
  while (entries_.size() >= kMostPending) release_front();
  auto e = std::make_unique<Entry>();
  e->files.push_back(job.out->name());
  // With every helper's hands full, the run does the job itself rather than wait.
  std::size_t ahead = 0;
  for (const auto& p : entries_) ahead += p->in ? 1 : 0;
  std::unique_ptr<ByteSource> again;
  if (ahead < in_flight_ && job.lines >= kLinesForHelper && job.out->writes_on_any_thread()) {
    again = reopen(in, job.offset);
  }
  if (!again && entries_.empty()) {
    InTurnJobs().hand_over(in, std::move(job));
    return;
  }
  if (!again) {
    // Done now on the run's reader; what it met comes out in its turn.
    e->failure = done_on(job, in);
    job = FileJob();  // its file saved as far as it got, its buffer given back
    bool failed = static_cast<bool>(e->failure);
    entries_.push_back(std::move(e));
    if (failed) settle();
    return;
  }
  e->in = std::make_unique<TextReader>(
      stoppable(
          std::move(again), [&off = e->called_off] { return off.load(std::memory_order_relaxed); },
          ECANCELED),
      in.name());
  e->in->count_lines_from(job.before);
  job.out->save_on_writer(kJobBlock);
  // The run's reader now only passes over what the helpers read: larger reads, fewer calls.
  in.read_in_blocks_of(kPassOverBlock);
  e->job = std::move(job);
  if (!pool_) pool_ = std::make_unique<JobPool>(std::min(helpers_, in_flight_));
  pool_->add(*e);
  Entry& handed = *e;
  entries_.push_back(std::move(e));
  // A file that ends inside the stretch ends the run there, in the job's turn.
  if (!handed.job.pass_over()) settle();
}

void Sequencer::in_turn(std::function<void()> tell) {
  if (!releasing_) release_done();
  if (releasing_ || entries_.empty()) {
    tell();
  } else {
    entries_.back()->told.push_back(std::move(tell));
  }
}

void Sequencer::creating(const std::string& path, bool exists) {
  if (!releasing_) release_done();
  if (releasing_ || entries_.empty()) return;
  if (exists) {
    settle();
  } else {
    entries_.back()->files.push_back(path);
  }
}

void Sequencer::settle() {
  // A failure told in a job's turn ends the run there: the jobs after it are undone.
  if (releasing_) return;
  while (!entries_.empty()) release_front();
}

void Sequencer::release_done() {
  while (!entries_.empty() && (!pool_ || pool_->done(*entries_.front()))) release_front();
}

void Sequencer::release_front() {
  std::unique_ptr<Entry> e = std::move(entries_.front());
  entries_.pop_front();
  if (pool_) pool_->wait(*e);
  RaisedFlag now(releasing_);
  try {
    if (e->failure) {
      // Nothing of the jobs after it may stay, nor what the run made after it; its
      // own file stays, as in turn.
      undo_all();
      std::vector<std::string> later(e->files.begin() + 1, e->files.end());
      JobFailure failed = std::move(e->failure);
      e.reset();  // its file saved as far as it got
      for (const std::string& f : later) run_.temporaries.remove(f);
      failed();
      stop_run(" ");  // a failure that did not end the run
    }
    std::vector<std::function<void()>> told = std::move(e->told);
    e.reset();
    for (const auto& tell : told) tell();
  } catch (...) {
    undo_all();
    throw;
  }
}

void Sequencer::undo_all() {
  for (auto& e : entries_) e->called_off = true;
  if (pool_) {
    for (auto& e : entries_) pool_->wait(*e);
  }
  std::vector<std::string> files;
  for (auto& e : entries_) files.insert(files.end(), e->files.begin(), e->files.end());
  entries_.clear();  // their files saved as far as they got, then removed
  for (const std::string& f : files) run_.temporaries.remove(f);
}

}  // namespace quintrel
