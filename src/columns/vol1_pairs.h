// Pair files of film records: a channel digitised from film has its own
// unequal time steps, so its (time, acceleration) pairs get a file of their own.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "support/announcements.h"
#include "support/fixed_io/fixed_io.h"

namespace quintrel {

class RecordSink;
struct Run;
class TextReader;
class TextWriter;

/// Writes pair files; keeps its one unit number for the whole run.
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

  /// The three steps of write_vol1_pairs. Opens the pair file of channel `StaChn` and
  /// hands it over.
  std::unique_ptr<TextWriter> open_vol1_pairs(const std::string& infile, int npts, int StaChn,
                                              int ktest);
  /// Writes the heading and the `npts` pairs that start at the next line of `in` to
  /// `out`, which is closed when they are all there; the result of the chunk that failed.
  /// `times` takes the first and the last pair's time.
  static ReadResult convert_pairs(TextReader& in, TextWriter& out, int npts, int StaChn,
                                  TimeSpan& times);
  /// Where the conversion of the pair file last opened puts its times.
  std::shared_ptr<TimeSpan> times() const { return times_; }
  /// The lines `npts` pairs take in the input.
  static std::size_t lines_of_pairs(int npts);
  /// A conversion that ended with `r` ends the run unless it went well.
  void converted(const ReadResult& r, int StaChn, const std::string& input);
  /// The trace line on leaving.
  void leave(int ktest);
  /// Reads the same pairs as write_vol1_pairs and hands them to `sink` in place of a
  /// file; a bad or missing pair ends the run as it does there.
  void read_vol1_pairs(int lu, int npts, int StaChn, RecordSink& sink);
  /// The summary line of the pair file last written and the file as it is announced.
  struct Written {
    std::string summary;
    FinishedFile file;
    std::shared_ptr<const TimeSpan> times;  ///< the file's, known once it is converted
  };
  /// What report() would tell, taken once: nothing for a file already told of.
  Written take_written();
  /// Logs the summary line of the pair file last written and announces the file (once),
  /// in the channel's turn.
  void report() { report(take_written()); }
  void report(const Written& w);

 private:
  [[noreturn]] void fail(const ReadResult& r, int StaChn, const std::string& input);
  Run& run_;
  int lu_ = -1;
  std::string summary_;              // the summary line not yet logged
  std::string unreported_;           // the file it tells of
  FinishedFile written_;             // the file it tells of, as it is announced
  std::shared_ptr<TimeSpan> times_;  // its times, filled by its conversion
};

}  // namespace quintrel
