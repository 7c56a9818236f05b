// Pair files of film records: a channel digitised from film has its own
// unequal time steps, so its (time, acceleration) pairs get a file of their own.
#pragma once

#include <cstddef>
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
class PairFileWriter {
 public:
  /// Long pair blocks are converted `helpers` threads at a time (0: on the caller's).
  static constexpr std::size_t kHelpers = 6;
  explicit PairFileWriter(Run& run, std::size_t helpers = helper_threads(kHelpers));
  ~PairFileWriter();
  PairFileWriter(const PairFileWriter&) = delete;
  PairFileWriter& operator=(const PairFileWriter&) = delete;
  /// Copies the `npts` pairs that start at the next line of the input unit `lu` into
  /// the pair file of channel `StaChn`; a bad or missing pair is a fatal error. The
  /// summary line waits for report(), when the channel is known to be whole.
  int write_vol1_pairs(int lu, const std::string& infile, int npts, int StaChn, int ktest);
  /// Logs the summary line of the pair file last written, and of its CSV twin (once).
  void report();

 private:
  static constexpr int kChunk = 100;        // pairs moved per read
  static constexpr int kChunksAtOnce = 20;  // chunks handed to a helper together
  /// Copies the chunks from pair `first` on; returns the result of the one that failed.
  void copy_shared(TextReader& in, TextWriter& out, int npts, int StaChn);
  void fail(const ReadResult& r, int StaChn, const std::string& input);
  Run& run_;
  int lu_ = -1;
  std::string summary_;  // the summary line not yet logged
  CsvTwin twin_;
  std::string twin_summary_;  // the twin's, logged with it
  std::size_t helpers_;
  std::unique_ptr<JobPool> pool_;  // started at the first long block
  struct Job;
  std::vector<std::unique_ptr<Job>> spare_jobs_;  // done with, their buffers kept
};

}  // namespace quintrel
