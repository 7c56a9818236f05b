// Pair files of film records: a channel digitised from film has its own
// unequal time steps, so its (time, acceleration) pairs get a file of their own.
#pragma once

#include <string>

#include "columns/csv_twin.h"

namespace quintrel {

struct Run;

/// Writes pair files; keeps its one unit number for the whole run.
class PairFileWriter {
 public:
  explicit PairFileWriter(Run& run) : run_(run), twin_(run) {}
  /// Copies the `npts` pairs that start at the next line of the input unit `lu` into
  /// the pair file of channel `StaChn`; a bad or missing pair is a fatal error. The
  /// summary line waits for report(), when the channel is known to be whole.
  int write_vol1_pairs(int lu, const std::string& infile, int npts, int StaChn, int ktest);
  /// Logs the summary line of the pair file last written, and of its CSV twin (once).
  void report();

 private:
  static constexpr int kChunk = 100;  // pairs moved per read
  Run& run_;
  int lu_ = -1;
  std::string summary_;  // the summary line not yet logged
  CsvTwin twin_;
  std::string twin_summary_;  // the twin's, logged with it
};

}  // namespace quintrel
