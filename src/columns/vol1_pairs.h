// Pair files of film records: a channel digitised from film has its own
// unequal time steps, so its (time, acceleration) pairs get a file of their own.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "columns/csv_twin.h"
#include "support/fixed_io.h"
#include "support/job_pool.h"
#include "support/team.h"

namespace quintrel {

struct Run;
class TextReader;
class TextWriter;

/// Writes pair files; keeps its one unit number for the whole run.
///
/// Where the input can be read again and the file system allows it, a channel whose
/// pair file is new is converted ahead: a helper writes the whole file while the run
/// reads on, and up to `helpers` channels are under way at once. What the run logs
/// meanwhile waits behind them, and the first failure among them ends the run as it
/// would have in turn, the files made after that channel removed: a run comes out
/// exactly as converting channel by channel gives it.
class PairFileWriter {
 public:
  /// Pairs are converted `helpers` threads at a time (0: on the caller's).
  static constexpr std::size_t kHelpers = 12;
  explicit PairFileWriter(Run& run, std::size_t helpers = helper_threads(kHelpers));
  ~PairFileWriter();
  PairFileWriter(const PairFileWriter&) = delete;
  PairFileWriter& operator=(const PairFileWriter&) = delete;
  /// Copies the `npts` pairs that start at the next line of the input unit `lu` into
  /// the pair file of channel `StaChn`; a bad or missing pair is a fatal error. The
  /// summary line waits for report(), when the channel is known to be whole.
  int write_vol1_pairs(int lu, const std::string& infile, int npts, int StaChn, int ktest);
  /// Logs the summary line of the pair file last written, and of its CSV twin (once);
  /// for a channel converted ahead, once it and the channels before it are settled.
  void report();

  /// True while channels converted ahead are unsettled.
  bool holding() const { return !ahead_.empty(); }
  /// Hands `text` to the message log (mode 2) now, or after the channels converted
  /// ahead, in its turn.
  void log(const std::string& text);
  /// Whether a file of `name` exists, asked before the run creates it. While channels
  /// are converted ahead, an existing file is not replaced before they are settled,
  /// and a new one is noted, to go should one of them fail.
  bool before_creating(const std::string& name);
  /// Settles the channels converted ahead, in order: logs their summaries and the
  /// lines held behind them; the first failure ends the run, as it would have in turn.
  void drain();

 private:
  static constexpr int kChunk = 100;        // pairs moved per read
  static constexpr int kChunksAtOnce = 20;  // chunks handed to a helper together
  /// Copies the chunks from pair `first` on; returns the result of the one that failed.
  void copy_shared(TextReader& in, TextWriter& out, int npts, int StaChn);
  void fail(const ReadResult& r, int StaChn, const std::string& input);
  Run& run_;
  int lu_ = -1;
  std::string summary_;     // the summary line not yet logged
  std::string unreported_;  // the file it tells of
  CsvTwin twin_;
  std::string twin_summary_;  // the twin's, logged with it
  std::size_t helpers_;
  std::unique_ptr<JobPool> pool_;  // started at the first long block
  struct Job;
  std::vector<std::unique_ptr<Job>> spare_jobs_;  // done with, their buffers kept
  struct Ahead;
  /// Converts the channel ahead when the input and the pair file allow it.
  bool go_ahead(TextReader& in, const std::string& title, int npts, int StaChn);
  void settle_first();
  std::deque<std::unique_ptr<Ahead>> ahead_;  // channels converted ahead, in their order
  Ahead* last_ahead_ = nullptr;               // the channel last written, while converted ahead
};

}  // namespace quintrel
