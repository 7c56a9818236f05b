// Pair files of film records: a channel digitised from film has its own
// unequal time steps, so its (time, acceleration) pairs get a file of their own.
#pragma once

#include <cstddef>
#include <string>

#include "support/announcements.h"
#include "support/fixed_io/fixed_io.h"

namespace quintrel {

class RecordSink;
struct Run;
class TextReader;
class TextWriter;

/// Writes pair files; keeps its one unit number for the whole run.
///
/// With helpers, a channel whose pair file is new is converted ahead: it is handed to
/// the run's sequencer, whose helper reads the pairs again and writes the whole file
/// while the run reads on. The pairs of a long channel otherwise go to helpers in runs
/// of chunks. Either way the run comes out as converting chunk by chunk gives it.
class PairFileWriter {
 public:
  explicit PairFileWriter(Run& run);
  ~PairFileWriter();
  PairFileWriter(const PairFileWriter&) = delete;
  PairFileWriter& operator=(const PairFileWriter&) = delete;
  /// Copies the `npts` pairs that start at the next line of the input unit `lu` into
  /// the pair file of channel `StaChn`; a bad or missing pair is a fatal error. The
  /// summary line waits for report(), when the channel is known to be whole.
  int write_vol1_pairs(int lu, const std::string& infile, int npts, int StaChn, int ktest);
  /// Reads the same pairs as write_vol1_pairs and hands them to `sink` in place of a
  /// file; a bad or missing pair ends the run as it does there.
  void read_vol1_pairs(int lu, int npts, int StaChn, RecordSink& sink);
  /// Logs the summary line of the pair file last written and announces the file (once),
  /// in the channel's turn.
  void report();

 private:
  static constexpr int kChunk = 100;             // pairs moved per read
  static constexpr int kChunksAtOnce = 20;       // chunks handed to a helper together
  static constexpr std::size_t kMostAhead = 12;  // channels converted ahead at once
  /// Hands the channel to a helper when the input and the pair file allow it.
  bool go_ahead(TextReader& in, const std::string& title, int npts, int StaChn);
  /// Converts the pairs with the run's own reader, a long channel in runs of chunks.
  void copy_in_turn(TextReader& in, int npts, int StaChn, const std::string& title);
  void copy_shared(TextReader& in, TextWriter& out, int npts, int StaChn);
  [[noreturn]] void fail(const ReadResult& r, int StaChn, const std::string& input);
  Run& run_;
  int lu_ = -1;
  std::string summary_;     // the summary line not yet logged
  std::string unreported_;  // the file it tells of
  FinishedFile written_;    // the file it tells of, as it is announced
};

}  // namespace quintrel
