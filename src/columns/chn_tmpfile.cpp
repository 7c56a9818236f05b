// Each data line is split once by the read format, and every field is appended
// whole to the output buffer: the values keep their own characters (a wide
// field loses no digit), and a line that ends early gives blanks for what it
// lacks. The block's line count comes from npts, never from the data.
#include "columns/chn_tmpfile.h"

#include <algorithm>

#include "support/fixed_io.h"
#include "support/run.h"
#include "support/text.h"

namespace quintrel {

std::string chn_tmpfile_name(std::string_view avd, int StaChn) {
  std::string prefix = "unkwn.";
  if (same_text(avd, "A1") || same_text(avd, "A")) {
    prefix = "A_chn.";
  } else if (same_text(avd, "V")) {
    prefix = "V_chn.";
  } else if (same_text(avd, "D")) {
    prefix = "D_chn.";
  }
  return prefix + zero_padded(StaChn, 3);
}

int ChnTmpfileWriter::write_chn_tmpfile(std::string_view avd, int lu, int npts, int nperline,
                                        int StaChn, std::string_view rdfmt, std::string_view wrfmt,
                                        int ktest) {
  if (lu_ < 0) lu_ = run_.nextlu();
  if (ktest >= 1) {
    run_.console.line(">>In write_chn_tmpfile: Chn,pts,pts/ln= " + std::to_string(StaChn) + " " +
                      std::to_string(npts) + " " + std::to_string(nperline) +
                      " read,writFormts= " + std::string(rdfmt) + " " + std::string(wrfmt));
  }
  int nlines = (npts - 1) / nperline + 1;
  int nlast = npts % nperline == 0 ? nperline : npts % nperline;

  if (StaChn < 0 || StaChn > 999) run_.nerrmsg("Err writing file name", 2);
  if (run_.opnfil(lu_, chn_tmpfile_name(avd, StaChn), "output", 42) != 0) {
    run_.nerrmsg("Couldnt open Chn Temp file", 2);
  }
  RecordFormat read = RecordFormat::parse(rdfmt);
  int width = RecordFormat::parse(wrfmt).text_width();
  // Fields side by side from column 1 in the width they are written in (every
  // format parse_format makes) are copied straight from the line, up to this many.
  int straight = read.items().size() == 1 && read.text_width() == width ? read.text_count() : 0;
  fields_.assign(static_cast<std::size_t>(std::max(read.text_count(), nperline)), {});

  TextReader& in = run_.units.reader(lu);
  TextWriter& out = run_.units.writer(lu_);
  // Full lines of side-by-side fields that are just that long go many at a time.
  int full = nperline <= straight ? (nlast == nperline ? nlines : nlines - 1) : 0;
  std::size_t full_width = static_cast<std::size_t>(nperline) * static_cast<std::size_t>(width);
  std::size_t out_per_line = full_width + static_cast<std::size_t>(nperline);
  for (int k = 1; k <= nlines; ++k) {
    if (k <= full) {
      std::string& buf = out.direct();
      std::size_t room = (buf.capacity() - buf.size()) / out_per_line;
      const char* first = nullptr;
      std::size_t stride = 0;
      std::size_t got = in.next_lines_sized(
          full_width, std::clamp<std::size_t>(room, 1, static_cast<std::size_t>(full - k + 1)),
          first, stride);
      if (got > 0) {
        append_fields_of_lines(buf, first, stride, got, nperline, width);
        out.done_direct();
        k += static_cast<int>(got) - 1;
        continue;
      }
    }
    std::string_view line;
    int n = k == nlines ? nlast : nperline;
    // A full line of side-by-side fields is usually just that long.
    std::size_t usual = static_cast<std::size_t>(n <= straight ? n * width : 0);
    if (!(usual ? in.next_line_sized(usual, line) : in.next_line(line))) {
      run_.nerrmsg(fit("Rd err, line=" + format_int(k, 4), 80), 2);
    }
    std::string& buf = out.direct();
    if (n <= straight) {
      append_fields_as_lines(buf, line, n, width);
    } else {
      read.split(line, fields_);
      for (int i = 0; i < n; ++i) {
        append_text(buf, fields_[static_cast<std::size_t>(i)], width);
        buf += '\n';
      }
    }
    out.done_direct();
  }
  run_.units.close(lu_);
  if (ktest >= 1) run_.console.line("<<Lv write_chn_tmpfile");
  return 0;
}

}  // namespace quintrel
