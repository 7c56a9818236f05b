// Work the conversion hands over: one file written from one stretch of the input
// (a block copied to its channel temporary file, a channel's pairs converted to
// its pair file). In turn, each is done at once on the run's own reader; a road
// with helpers may do it on a reader of its own while the run reads on, and then
// keeps everything the run tells (log lines, announcements, the files it makes,
// its failures) in the order that doing every job in turn gives.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace quintrel {

class TextReader;
class TextWriter;

/// What a job met, told in its turn: empty when it went well, else a call that ends
/// the run with the job's failure.
using JobFailure = std::function<void()>;

/// One file written from one stretch of the input.
struct FileJob {
  /// The file the job writes, open and not yet written to.
  std::shared_ptr<TextWriter> out;
  /// Where the stretch begins in the run's reader: the offset of its first line (-1
  /// when the reader cannot tell), the lines before it, and its line count.
  long long offset = -1;
  long before = 0;
  std::size_t lines = 0;
  /// Takes the run's reader past the stretch, as reading its lines would; false when the
  /// file ends inside it.
  std::function<bool()> pass_over;
  /// Reads the stretch from `in`, which stands at its first line, and writes `out`.
  std::function<JobFailure(TextReader& in, TextWriter& out)> work;
};

/// Where the conversion hands its jobs, and what keeps the run's own words in order
/// with them.
class Jobs {
 public:
  virtual ~Jobs() = default;
  /// Does the job, from `in` standing at the stretch, or has it done; `in` then
  /// stands after the stretch. A failure ends the run in the job's turn.
  virtual void hand_over(TextReader& in, FileJob job) = 0;
  /// Does `tell` (a log line, an announcement) now, or once the jobs handed over
  /// before are released.
  virtual void in_turn(std::function<void()> tell) = 0;
  /// Called before the run creates or replaces the file `path` (`exists`: it is
  /// there). A file that jobs handed over before must not find changed is written
  /// only after them; a new one goes should one of them fail.
  virtual void creating(const std::string& path, bool exists) = 0;
  /// Releases every job handed over, in order; the first failure ends the run.
  virtual void settle() = 0;
};

/// Every job done at once, on the run's own reader: the reference road.
class InTurnJobs final : public Jobs {
 public:
  void hand_over(TextReader& in, FileJob job) override;
  void in_turn(std::function<void()> tell) override { tell(); }
  void creating(const std::string&, bool) override {}
  void settle() override {}
};

}  // namespace quintrel
