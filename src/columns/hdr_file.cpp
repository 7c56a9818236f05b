// The header file repeats the input's own header layout (80-character text
// lines, integers 16 to a line, reals 8 to a line), so it can be read back
// with the same readers; it lives in the current directory.
#include "columns/hdr_file.h"

#include "support/run.h"
#include "support/text.h"
#include "volume/volume_layout.h"

namespace quintrel {

std::string hdr_file_name(int StaChn, int nVol) {
  return "Chn" + zero_padded(StaChn, 3) + "v" + std::to_string(nVol) + ".Hdr";
}

bool is_hdr_file_name(std::string_view path) {
  std::size_t slash = path.find_last_of('/');
  std::string n = lowered(path.substr(slash == std::string_view::npos ? 0 : slash + 1));
  auto digit = [&](std::size_t i) { return n[i] >= '0' && n[i] <= '9'; };
  return n.size() == 12 && n.compare(0, 3, "chn") == 0 && digit(3) && digit(4) && digit(5) &&
         n[6] == 'v' && digit(7) && n.compare(8, 4, ".hdr") == 0;
}

int HdrFileWriter::write_hdr_file(int StaChn, const ChannelHeaders& h, int ntxt, int nrhdr,
                                  int nVol, int ktest) {
  if (ktest >= 1) run_.console.line("  >>In write_hdr_file; for StaChn " + std::to_string(StaChn));
  if (lu_ < 0) lu_ = run_.nextlu();
  if (run_.opnfil(lu_, hdr_file_name(StaChn, nVol), "output", 42) != 0) {
    run_.nerrmsg("*Couldnt open file to write  header; Stop", 2);
  }
  write_header_lines(run_.units.writer(lu_), h, ntxt, nrhdr);
  run_.units.close(lu_);
  ++run_.report.channels;
  if (ktest >= 1) run_.console.line("  <<Lv write_hdr_file");
  return 0;
}

}  // namespace quintrel
