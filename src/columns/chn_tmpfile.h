// Channel temporary files: one data block of one channel, copied out of the
// volume file as text with one value per line, for the column assembly to read
// side by side with the other channels.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quintrel {

struct Run;
class JobPool;

/// "A_chn.", "V_chn." or "D_chn." by block kind ("unkwn." for another), then the
/// three-digit channel: "A_chn.001".
std::string chn_tmpfile_name(std::string_view avd, int StaChn);

/// Writes channel temporary files; keeps its one unit number for the whole run.
///
/// A long block of a file that can be read again from any thread is passed over and
/// copied by a helper thread while the run reads on; what it finds wrong is reported
/// by drain(), which the run calls before it reports anything else wrong and before
/// it reads the files back.
class ChnTmpfileWriter {
 public:
  explicit ChnTmpfileWriter(Run& run);
  ~ChnTmpfileWriter();
  ChnTmpfileWriter(const ChnTmpfileWriter&) = delete;
  ChnTmpfileWriter& operator=(const ChnTmpfileWriter&) = delete;

  /// Copies the `npts` values of the block that starts at the next line of the input
  /// unit `lu`, `nperline` to a line, split by `rdfmt` and written one per line by `wrfmt`.
  /// `block` names the block in the message of a file that ends inside it
  /// ("accel values of channel 2").
  int write_chn_tmpfile(std::string_view avd, int lu, int npts, int nperline, int StaChn,
                        std::string_view rdfmt, std::string_view wrfmt, int ktest,
                        std::string_view block = "values");
  /// Waits until every block handed to a helper is copied and its file closed; the
  /// first that failed, in the order of the blocks, ends the run.
  void drain();
  /// Reports the failure of a block copied already, if the blocks before it are done
  /// too; does not wait.
  void poll();

  /// Blocks of at least this many lines go to a helper, and this many helpers take them.
  static constexpr int kLinesForHelper = 256;
  static constexpr std::size_t kHelpers = 3;

  struct Shape;  // a block's lines and fields

 private:
  static constexpr std::size_t kInFlight = 4;  // blocks unfinished at most
  struct Block;                                // a block handed to a helper
  void hand_over(std::unique_ptr<Block> b);
  void settle(const Block& b);
  /// Ends the run for a block whose line `k` (of `nlines`, from the line after `before`)
  /// is missing.
  [[noreturn]] void missing_line(const std::string& input, long before, int k, int nlines,
                                 std::string_view block);
  Run& run_;
  int lu_ = -1;
  std::vector<std::string_view> fields_;       // one input line's fields, reused
  std::unique_ptr<JobPool> helpers_;           // started at the first long block
  std::deque<std::unique_ptr<Block>> blocks_;  // handed over and not yet settled, in order
};

}  // namespace quintrel
