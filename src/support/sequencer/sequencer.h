// The road with helpers: a job whose stretch of the input can be read again is
// done on a helper thread, from a reader of its own over the input opened anew,
// while the run passes over the stretch and reads on. Whatever the jobs and the
// run give (files, log lines, announcements, failures) comes out strictly in the
// order the work was handed over, so that the run leaves exactly what doing every
// job in turn leaves.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "support/sequencer/jobs.h"

namespace quintrel {

class ByteSource;
class JobPool;
struct Run;

class Sequencer final : public Jobs {
 public:
  /// Jobs go to up to `helpers` threads, started at the first job that can go.
  Sequencer(Run& run, std::size_t helpers);
  /// Jobs not released stop and their files go: the run is ending early.
  ~Sequencer() override;
  Sequencer(const Sequencer&) = delete;
  Sequencer& operator=(const Sequencer&) = delete;

  void hand_over(TextReader& in, FileJob job) override;
  void in_turn(std::function<void()> tell) override;
  void creating(const std::string& path, bool exists) override;
  void settle() override;

  /// Jobs handed over and not yet released.
  std::size_t pending() const { return entries_.size(); }
  /// Releases the jobs finished already, in order, without waiting.
  void release_done();

  /// Stretches of fewer lines are done in turn: a helper would not pay for itself.
  static constexpr std::size_t kLinesForHelper = 256;
  /// Jobs unreleased at most, those the run did itself included.
  static constexpr std::size_t kMostPending = 64;
  /// The blocks a job's file is saved in: small, as every job in flight holds one.
  static constexpr std::size_t kJobBlock = 1 << 14;
  /// Bytes the run's reader asks for at a time once it passes over stretches.
  static constexpr std::size_t kPassOverBlock = 1 << 17;

 private:
  struct Entry;
  /// A source of its own over the input `in` reads, from byte `offset` on; none when the
  /// file cannot be opened again as the same file, or be read on another thread.
  std::unique_ptr<ByteSource> reopen(const TextReader& in, long long offset);
  void release_front();
  /// Stops the jobs not released and removes their files.
  void undo_all();
  Run& run_;
  std::size_t helpers_;
  std::size_t in_flight_;  // jobs on helpers at most: each holds its buffers
  std::unique_ptr<JobPool> pool_;
  std::deque<std::unique_ptr<Entry>> entries_;
  bool releasing_ = false;  // what is told now comes in its turn
};

}  // namespace quintrel
