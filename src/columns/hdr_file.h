// Header files: the three header sections of one V1/V2 channel saved line for
// line, so that nothing of the input is lost when only the data go to columns.
#pragma once

#include <string>
#include <string_view>

namespace quintrel {

struct Run;
struct ChannelHeaders;

/// "Chn" + three-digit channel + "v" + volume digit + ".Hdr" ("Chn012v2.Hdr").
std::string hdr_file_name(int StaChn, int nVol);
/// True for a path whose last part is such a name, in any case.
bool is_hdr_file_name(std::string_view path);

/// Writes header files; keeps its one unit number for the whole run.
class HdrFileWriter {
 public:
  explicit HdrFileWriter(Run& run) : run_(run) {}
  /// Writes the first `ntxt` text lines, the integer header and the first `nrhdr`
  /// reals of channel `StaChn`; a file that cannot be opened is a fatal error.
  int write_hdr_file(int StaChn, const ChannelHeaders& h, int ntxt, int nrhdr, int nVol, int ktest);

 private:
  Run& run_;
  int lu_ = -1;
};

}  // namespace quintrel
