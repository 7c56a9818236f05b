// Channel temporary files: one data block of one channel, copied out of the
// volume file as text with one value per line, for the column assembly to read
// side by side with the other channels.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/fixed_io/fixed_io.h"

namespace quintrel {

class RecordSink;
struct Run;
class TextReader;
class TextWriter;

/// "A_chn.", "V_chn." or "D_chn." by block kind ("unkwn." for another), then the
/// three-digit channel: "A_chn.001".
std::string chn_tmpfile_name(std::string_view avd, int StaChn);

/// A data block's lines and fields: `npts` values `nperline` to a line, split by
/// `rdfmt` and written one per line by `wrfmt`.
struct BlockShape {
  BlockShape(int npts, int nperline, std::string_view rdfmt, std::string_view wrfmt);
  int nlines = 0, nlast = 0, nperline = 0, width = 0;
  int straight = 0;  ///< fields side by side from column 1, copied straight, up to this many
  /// Full lines of side-by-side fields, usually just `full_width` long, which go many
  /// at a time: the first `full` lines (none when a line's fields are not side by side).
  int full = 0;
  std::size_t full_width = 0;
  RecordFormat read;
};

/// Copies the block that starts at the next line of `in` to `out`, one value per line;
/// 0, or the number of the first line missing: the file ended before it.
int copy_block(TextReader& in, TextWriter& out, const BlockShape& b);

/// Writes channel temporary files; keeps its one unit number for the whole run.
class ChnTmpfileWriter {
 public:
  explicit ChnTmpfileWriter(Run& run);

  /// Copies the `npts` values of the block that starts at the next line of the input
  /// unit `lu`, `nperline` to a line, split by `rdfmt` and written one per line by `wrfmt`.
  /// `block` names the block in the message of a file that ends inside it
  /// ("accel values of channel 2").
  int write_chn_tmpfile(std::string_view avd, int lu, int npts, int nperline, int StaChn,
                        std::string_view rdfmt, std::string_view wrfmt, int ktest,
                        std::string_view block = "values");

  /// The three steps of write_chn_tmpfile. Opens the block's temporary file, checking
  /// its name, and hands it over.
  std::unique_ptr<TextWriter> open_chn_tmpfile(std::string_view avd, int npts, int nperline,
                                               int StaChn, std::string_view rdfmt,
                                               std::string_view wrfmt, int ktest);
  /// The copy of a block whose first line `missing` (0: none) was not there ends the run:
  /// the block began after line `before` of `input`.
  void copied(int missing, const std::string& input, long before, const BlockShape& b,
              std::string_view block);
  /// The trace line on leaving.
  void leave(int ktest);

  /// Reads the same block as write_chn_tmpfile and hands each line's fields to `sink`
  /// in place of a file; a missing line ends the run as it does there.
  void read_chn_values(int lu, int npts, int nperline, std::string_view rdfmt,
                       std::string_view wrfmt, std::string_view block, RecordSink& sink);

 private:
  /// Ends the run for a block whose line `k` (of `nlines`, from the line after `before`)
  /// is missing.
  [[noreturn]] void missing_line(const std::string& input, long before, int k, int nlines,
                                 std::string_view block);
  Run& run_;
  int lu_ = -1;
  std::vector<std::string_view> fields_;  // one input line's fields, reused
};

}  // namespace quintrel
