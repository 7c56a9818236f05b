// Channel temporary files: one data block of one channel, copied out of the
// volume file as text with one value per line, for the column assembly to read
// side by side with the other channels.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quintrel {

struct Run;

/// "A_chn.", "V_chn." or "D_chn." by block kind ("unkwn." for another), then the
/// three-digit channel: "A_chn.001".
std::string chn_tmpfile_name(std::string_view avd, int StaChn);

/// Writes channel temporary files; keeps its one unit number for the whole run.
class ChnTmpfileWriter {
 public:
  explicit ChnTmpfileWriter(Run& run) : run_(run) {}
  /// Copies the `npts` values of the block that starts at the next line of the input
  /// unit `lu`, `nperline` to a line, split by `rdfmt` and written one per line by `wrfmt`.
  int write_chn_tmpfile(std::string_view avd, int lu, int npts, int nperline, int StaChn,
                        std::string_view rdfmt, std::string_view wrfmt, int ktest);

 private:
  Run& run_;
  int lu_ = -1;
  std::vector<std::string_view> fields_;  // one input line's fields, reused
};

}  // namespace quintrel
