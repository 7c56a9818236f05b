// Each data line is split once by the read format, and every field is appended
// whole to the output buffer: the values keep their own characters (a wide
// field loses no digit), and a line that ends early gives blanks for what it
// lacks. The block's line count comes from npts, never from the data.
#include "columns/chn_tmpfile.h"

#include <algorithm>
#include <vector>

#include "platform/stop.h"
#include "support/fixed_io/fixed_io.h"
#include "support/run.h"
#include "support/text.h"
#include "support/where.h"
#include "volume/record_sink.h"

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

BlockShape::BlockShape(int npts, int nperline_, std::string_view rdfmt, std::string_view wrfmt)
    : nlines((npts - 1) / nperline_ + 1),
      nlast(npts % nperline_ == 0 ? nperline_ : npts % nperline_),
      nperline(nperline_),
      width(RecordFormat::parse(wrfmt).text_width()),
      read(RecordFormat::parse(rdfmt)) {
  // Fields side by side from column 1 in the width they are written in (every
  // format parse_format makes) are copied straight from the line, up to this many.
  straight = read.items().size() == 1 && read.text_width() == width ? read.text_count() : 0;
  if (nperline <= straight) {
    full = nlast == nperline ? nlines : nlines - 1;
    full_width = static_cast<std::size_t>(nperline) * static_cast<std::size_t>(width);
  }
}

int copy_block(TextReader& in, TextWriter& out, const BlockShape& b) {
  const int nperline = b.nperline, width = b.width, count = b.nlines;
  std::vector<std::string_view> fields(
      static_cast<std::size_t>(std::max(b.read.text_count(), nperline)));
  std::size_t out_per_line = b.full_width + static_cast<std::size_t>(nperline);
  for (int k = 1; k <= count; ++k) {
    if (k <= b.full) {
      std::size_t room = out.room() / out_per_line;
      std::string& buf = out.direct();
      const char* first = nullptr;
      std::size_t stride = 0;
      std::size_t got = in.next_lines_sized(
          b.full_width, std::clamp<std::size_t>(room, 1, static_cast<std::size_t>(b.full - k + 1)),
          first, stride);
      if (got > 0) {
        append_fields_of_lines(buf, first, stride, got, nperline, width);
        out.done_direct();
        k += static_cast<int>(got) - 1;
        continue;
      }
    }
    std::string_view line;
    int n = k == b.nlines ? b.nlast : nperline;
    // A full line of side-by-side fields is usually just that long.
    std::size_t usual = static_cast<std::size_t>(n <= b.straight ? n * width : 0);
    if (!(usual ? in.next_line_sized(usual, line) : in.next_line(line))) return k;
    std::string& buf = out.direct();
    if (n <= b.straight) {
      append_fields_as_lines(buf, line, n, width);
    } else {
      b.read.split(line, fields);
      for (int i = 0; i < n; ++i) {
        append_text(buf, fields[static_cast<std::size_t>(i)], width);
        buf += '\n';
      }
    }
    out.done_direct();
  }
  return 0;
}

namespace {

std::string rd_err(int k) {
  return fit("Rd err, line=" + format_int(k, 4), 80);
}

}  // namespace

ChnTmpfileWriter::ChnTmpfileWriter(Run& run) : run_(run) {}

// A line is missing only where the file ends: the line before it is the file's last.
void ChnTmpfileWriter::missing_line(const std::string& input, long before, int k, int nlines,
                                    std::string_view block) {
  std::string what = "inside the " + std::string(block) + ", after " + std::to_string(k - 1) +
                     " of their " + std::to_string(nlines) + " lines";
  run_.fatal(rd_err(k), where_line(Place{input, before + k - 1, true}, what));
}

int ChnTmpfileWriter::write_chn_tmpfile(std::string_view avd, int lu, int npts, int nperline,
                                        int StaChn, std::string_view rdfmt, std::string_view wrfmt,
                                        int ktest, std::string_view block_name) {
  std::unique_ptr<TextWriter> out =
      open_chn_tmpfile(avd, npts, nperline, StaChn, rdfmt, wrfmt, ktest);
  BlockShape b(npts, nperline, rdfmt, wrfmt);
  TextReader& in = run_.units.reader(lu);
  long before = in.line_number();
  int missing = copy_block(in, *out, b);
  // What came before a missing line is saved, as the file holds it.
  out->close();
  copied(missing, in.name(), before, b, block_name);
  leave(ktest);
  return 0;
}

std::unique_ptr<TextWriter> ChnTmpfileWriter::open_chn_tmpfile(std::string_view avd, int npts,
                                                               int nperline, int StaChn,
                                                               std::string_view rdfmt,
                                                               std::string_view wrfmt, int ktest) {
  if (lu_ < 0) lu_ = run_.nextlu();
  if (ktest >= 1) {
    run_.console.line(">>In write_chn_tmpfile: Chn,pts,pts/ln= " + std::to_string(StaChn) + " " +
                      std::to_string(npts) + " " + std::to_string(nperline) +
                      " read,writFormts= " + std::string(rdfmt) + " " + std::string(wrfmt));
  }
  if (StaChn < 0 || StaChn > 999) run_.nerrmsg("Err writing file name", 2);
  std::string name = chn_tmpfile_name(avd, StaChn);
  if (run_.open_temporary(lu_, name) != 0) {
    run_.nerrmsg("Couldnt open Chn Temp file", 2);
  }
  return run_.units.take_writer(lu_);
}

void ChnTmpfileWriter::copied(int missing, const std::string& input, long before,
                              const BlockShape& b, std::string_view block) {
  if (missing) missing_line(input, before, missing, b.nlines, block);
}

void ChnTmpfileWriter::leave(int ktest) {
  if (ktest >= 1) run_.console.line("<<Lv write_chn_tmpfile");
}

void ChnTmpfileWriter::read_chn_values(int lu, int npts, int nperline, std::string_view rdfmt,
                                       std::string_view wrfmt, std::string_view block,
                                       RecordSink& sink) {
  BlockShape b(npts, nperline, rdfmt, wrfmt);
  // Full lines are handed on many at a time, each field as it stands in the line.
  constexpr std::size_t kLinesAtOnce = 64;
  std::size_t per = static_cast<std::size_t>(nperline), w = static_cast<std::size_t>(b.width);
  fields_.assign(std::max({static_cast<std::size_t>(std::max(b.read.text_count(), nperline)),
                           b.full > 0 ? kLinesAtOnce * per : 0}),
                 {});
  TextReader& in = run_.units.reader(lu);
  long before = in.line_number();
  for (int k = 1; k <= b.nlines; ++k) {
    if (k <= b.full) {
      const char* first = nullptr;
      std::size_t stride = 0;
      std::size_t got = in.next_lines_sized(
          b.full_width, std::min(kLinesAtOnce, static_cast<std::size_t>(b.full - k + 1)), first,
          stride);
      if (got > 0) {
        std::size_t n = 0;
        for (std::size_t j = 0; j < got; ++j, first += stride) {
          for (std::size_t i = 0; i < per; ++i) fields_[n++] = std::string_view(first + i * w, w);
        }
        sink.fields(std::span<const std::string_view>(fields_).first(n));
        k += static_cast<int>(got) - 1;
        continue;
      }
    }
    std::string_view line;
    if (!in.next_line(line)) missing_line(in.name(), before, k, b.nlines, block);
    std::size_t n = static_cast<std::size_t>(k == b.nlines ? b.nlast : nperline);
    b.read.split(line, fields_);
    // A field wider than the written one is cut to it, as the temporary file keeps it.
    for (std::size_t i = 0; i < n; ++i) {
      if (fields_[i].size() > w) fields_[i] = fields_[i].substr(0, w);
    }
    sink.fields(std::span<const std::string_view>(fields_).first(n));
  }
}

}  // namespace quintrel
