// Each data line is split once by the read format, and every field is appended
// whole to the output buffer: the values keep their own characters (a wide
// field loses no digit), and a line that ends early gives blanks for what it
// lacks. The block's line count comes from npts, never from the data.
//
// With helpers, a long block is a job of the run's sequencer: the run only
// counts the block's lines (they must all be there before it reads on) and
// notes where the block starts; the helper reads the block again from there
// through a source of its own and writes the file, with the same copy the run
// does itself for a short block. What the helper meets is reported in the
// block's turn.
#include "columns/chn_tmpfile.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "platform/stop.h"
#include "support/fixed_io/fixed_io.h"
#include "support/run.h"
#include "support/sequencer.h"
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

struct ChnTmpfileWriter::Shape {
  int nlines = 0, nlast = 0, nperline = 0, width = 0;
  int straight = 0;  // fields side by side from column 1, copied straight, up to this many
  RecordFormat read;
};

namespace {

// Copies the first `count` lines of the block; returns 0, or the number of the line
// that was missing.
int copy_lines(TextReader& in, TextWriter& out, const ChnTmpfileWriter::Shape& b, int count,
               std::vector<std::string_view>& fields) {
  const int nperline = b.nperline, width = b.width;
  // Full lines of side-by-side fields that are just that long go many at a time.
  int full = nperline <= b.straight ? (b.nlast == nperline ? b.nlines : b.nlines - 1) : 0;
  full = std::min(full, count);
  std::size_t full_width = static_cast<std::size_t>(nperline) * static_cast<std::size_t>(width);
  std::size_t out_per_line = full_width + static_cast<std::size_t>(nperline);
  for (int k = 1; k <= count; ++k) {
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

std::string rd_err(int k) {
  return fit("Rd err, line=" + format_int(k, 4), 80);
}

}  // namespace

ChnTmpfileWriter::ChnTmpfileWriter(Run& run) : run_(run) {}
ChnTmpfileWriter::~ChnTmpfileWriter() = default;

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
  if (lu_ < 0) lu_ = run_.nextlu();
  if (ktest >= 1) {
    run_.console.line(">>In write_chn_tmpfile: Chn,pts,pts/ln= " + std::to_string(StaChn) + " " +
                      std::to_string(npts) + " " + std::to_string(nperline) +
                      " read,writFormts= " + std::string(rdfmt) + " " + std::string(wrfmt));
  }
  Shape b;
  b.nperline = nperline;
  b.nlines = (npts - 1) / nperline + 1;
  b.nlast = npts % nperline == 0 ? nperline : npts % nperline;

  if (StaChn < 0 || StaChn > 999) run_.nerrmsg("Err writing file name", 2);
  std::string name = chn_tmpfile_name(avd, StaChn);
  if (run_.open_temporary(lu_, name) != 0) {
    run_.nerrmsg("Couldnt open Chn Temp file", 2);
  }
  b.read = RecordFormat::parse(rdfmt);
  b.width = RecordFormat::parse(wrfmt).text_width();
  // Fields side by side from column 1 in the width they are written in (every
  // format parse_format makes) are copied straight from the line, up to this many.
  b.straight =
      b.read.items().size() == 1 && b.read.text_width() == b.width ? b.read.text_count() : 0;

  TextReader& in = run_.units.reader(lu);
  TextWriter& out = run_.units.writer(lu_);
  long before = in.line_number();
  std::string input = in.name();
  // The job: copy `count` lines of the block from `from` to `to`; a missing line is
  // reported in its turn.
  auto copy = [this, input, before, nlines = b.nlines, block = std::string(block_name)](
                  TextReader& from, TextWriter& to, const Shape& shape, int count,
                  std::vector<std::string_view>& fields) {
    JobResult r;
    if (int k = copy_lines(from, to, shape, count, fields)) {
      r.failure = [=, this] { missing_line(input, before, k, nlines, block); };
    }
    to.close();
    return r;
  };
  // A long block is read again by a helper through a source of its own.
  std::unique_ptr<ByteSource> again;
  if (run_.jobs.helpers() && b.nlines >= kLinesForHelper && out.writes_on_any_thread() &&
      in.offset() >= 0) {
    again = in.source().reopen_at(in.offset());
  }
  if (!again || !again->reads_on_any_thread()) {
    fields_.assign(static_cast<std::size_t>(std::max(b.read.text_count(), nperline)), {});
    run_.jobs.run_now(
        [&](const Sequencer::Cancelled&) { return copy(in, out, b, b.nlines, fields_); });
    run_.units.close(lu_);
  } else {
    std::size_t usual = static_cast<std::size_t>(b.straight >= nperline ? nperline * b.width : 0);
    int count = static_cast<int>(in.skip_lines(static_cast<std::size_t>(b.nlines), usual));
    // The helper's buffers and write-behind thread are lent to it, and come back in
    // the block's turn: a few such sets serve every block of the run.
    struct Files {
      std::unique_ptr<ByteSource> source;
      std::unique_ptr<ByteSink> sink;
      std::unique_ptr<WriterPool> pool;
    };
    auto files =
        std::make_shared<Files>(Files{std::move(again), run_.units.take_sink(lu_), nullptr});
    if (pools_.empty()) {
      files->pool = std::make_unique<WriterPool>();
    } else {
      files->pool = std::move(pools_.back());
      pools_.pop_back();
    }
    run_.jobs.submit(
        [=, this, shape = b](const Sequencer::Cancelled&) {
          std::vector<std::string_view> fields(
              static_cast<std::size_t>(std::max(shape.read.text_count(), shape.nperline)));
          JobResult r;
          {
            TextReader from(std::move(files->source), input);
            TextWriter to(std::move(files->sink), name, files->pool.get());
            r = copy(from, to, shape, count, fields);
          }
          r.then = [this, files] { pools_.push_back(std::move(files->pool)); };
          return r;
        },
        {}, kInFlight);
    if (count < b.nlines) {
      run_.jobs.settle();
      missing_line(input, before, count + 1, b.nlines, block_name);
    }
  }
  if (ktest >= 1) run_.console.line("<<Lv write_chn_tmpfile");
  return 0;
}

void ChnTmpfileWriter::read_chn_values(int lu, int npts, int nperline, std::string_view rdfmt,
                                       std::string_view wrfmt, std::string_view block,
                                       RecordSink& sink) {
  RecordFormat read = RecordFormat::parse(rdfmt);
  int width = RecordFormat::parse(wrfmt).text_width();
  int nlines = (npts - 1) / nperline + 1;
  int nlast = npts % nperline == 0 ? nperline : npts % nperline;
  fields_.assign(static_cast<std::size_t>(std::max(read.text_count(), nperline)), {});
  TextReader& in = run_.units.reader(lu);
  long before = in.line_number();
  for (int k = 1; k <= nlines; ++k) {
    std::string_view line;
    if (!in.next_line(line)) missing_line(in.name(), before, k, nlines, block);
    std::size_t n = static_cast<std::size_t>(k == nlines ? nlast : nperline);
    read.split(line, fields_);
    // A field wider than the written one is cut to it, as the temporary file keeps it.
    for (std::size_t i = 0; i < n; ++i) {
      if (fields_[i].size() > static_cast<std::size_t>(width)) {
        fields_[i] = fields_[i].substr(0, static_cast<std::size_t>(width));
      }
    }
    sink.fields(std::span<const std::string_view>(fields_).first(n));
  }
}

}  // namespace quintrel
