// Each data line is split once by the read format, and every field is appended
// whole to the output buffer: the values keep their own characters (a wide
// field loses no digit), and a line that ends early gives blanks for what it
// lacks. The block's line count comes from npts, never from the data.
//
// A long block goes to a helper thread: the run only counts the block's lines
// (they must all be there before it reads on) and notes where the block
// starts; the helper reads the block again from there through a source of its
// own and writes the file. Blocks of different files so go to the disk side by
// side. Whatever a helper meets is kept until poll() or drain() take it, in the
// blocks' order, so the run ends with the failure a block-by-block copy would
// have met first.
#include "columns/chn_tmpfile.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <vector>

#include "support/fixed_io.h"
#include "support/job_pool.h"
#include "support/run.h"
#include "support/stop.h"
#include "support/team.h"
#include "support/text.h"
#include "support/where.h"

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

// A block copied whole on a helper thread: its reader, its file, and what went wrong.
struct ChnTmpfileWriter::Block : JobPool::Job {
  Shape shape;
  int count = 0;  // lines of the block the run found
  std::unique_ptr<ByteSource> source;
  std::string input_name, tmp_name;
  long before = 0;    // the line of the input before the block
  std::string block;  // what the block holds, for messages
  std::unique_ptr<ByteSink> sink;
  int missing = 0;         // a line the helper did not find (the file changed)
  std::exception_ptr why;  // the helper's failure
  void run() override {
    thread_local WriterPool pool;  // each helper's own buffers and write-behind thread
    thread_local std::vector<std::string_view> fields;
    try {
      TextReader in(std::move(source), input_name);
      TextWriter out(std::move(sink), tmp_name, &pool);
      fields.assign(static_cast<std::size_t>(std::max(shape.read.text_count(), shape.nperline)),
                    {});
      missing = copy_lines(in, out, shape, count, fields);
      out.close();
    } catch (const Stop&) {
      why = std::current_exception();
    }
  }
};

ChnTmpfileWriter::ChnTmpfileWriter(Run& run) : run_(run) {}

ChnTmpfileWriter::~ChnTmpfileWriter() {
  // An early end: the helpers finish their blocks, whose failures no longer matter.
  for (const std::unique_ptr<Block>& b : blocks_) helpers_->wait(*b);
}

void ChnTmpfileWriter::settle(const Block& b) {
  if (b.why) std::rethrow_exception(b.why);
  if (b.missing) missing_line(b.input_name, b.before, b.missing, b.shape.nlines, b.block);
}

// A line is missing only where the file ends: the line before it is the file's last.
void ChnTmpfileWriter::missing_line(const std::string& input, long before, int k, int nlines,
                                    std::string_view block) {
  std::string what = "inside the " + std::string(block) + ", after " + std::to_string(k - 1) +
                     " of their " + std::to_string(nlines) + " lines";
  run_.nerrmsg(rd_err(k), 2, where_line(Place{input, before + k - 1, true}, what));
  stop_run(" ");  // not reached: the fatal code ends the run
}

void ChnTmpfileWriter::poll() {
  while (!blocks_.empty() && helpers_->done(*blocks_.front())) {
    std::unique_ptr<Block> b = std::move(blocks_.front());
    blocks_.pop_front();
    settle(*b);
  }
}

void ChnTmpfileWriter::drain() {
  while (!blocks_.empty()) {
    helpers_->wait(*blocks_.front());
    std::unique_ptr<Block> b = std::move(blocks_.front());
    blocks_.pop_front();
    settle(*b);  // the blocks after a failed one are done, and no longer matter
  }
}

void ChnTmpfileWriter::hand_over(std::unique_ptr<Block> b) {
  if (!helpers_) helpers_ = std::make_unique<JobPool>(helper_threads(kHelpers));
  // At most kInFlight blocks unfinished: the run reads on no further ahead.
  std::size_t unfinished = 0;
  for (const std::unique_ptr<Block>& old : blocks_) {
    if (!helpers_->done(*old)) ++unfinished;
  }
  for (std::size_t k = 0; unfinished >= kInFlight && k < blocks_.size(); ++k) {
    if (!helpers_->done(*blocks_[k])) {
      helpers_->wait(*blocks_[k]);
      --unfinished;
    }
  }
  helpers_->add(*b);
  blocks_.push_back(std::move(b));
}

int ChnTmpfileWriter::write_chn_tmpfile(std::string_view avd, int lu, int npts, int nperline,
                                        int StaChn, std::string_view rdfmt, std::string_view wrfmt,
                                        int ktest, std::string_view block_name) {
  poll();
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
  std::unique_ptr<ByteSource> again;
  if (ktest == 0 && b.nlines >= kLinesForHelper && out.writes_on_any_thread() && in.offset() >= 0) {
    again = in.source().reopen_at(in.offset());
  }
  if (again && again->reads_on_any_thread() && helper_threads(kHelpers) > 0) {
    auto block = std::make_unique<Block>();
    block->input_name = in.name();
    block->before = before;
    block->block = std::string(block_name);
    block->source = std::move(again);
    std::size_t usual = static_cast<std::size_t>(b.straight >= nperline ? nperline * b.width : 0);
    block->count = static_cast<int>(in.skip_lines(static_cast<std::size_t>(b.nlines), usual));
    block->tmp_name = out.name();
    block->sink = run_.units.take_sink(lu_);
    int count = block->count, nlines = b.nlines;
    block->shape = std::move(b);
    hand_over(std::move(block));
    if (count < nlines) {
      drain();
      missing_line(in.name(), before, count + 1, nlines, block_name);
    }
    return 0;
  }

  fields_.assign(static_cast<std::size_t>(std::max(b.read.text_count(), nperline)), {});
  if (int k = copy_lines(in, out, b, b.nlines, fields_)) {
    missing_line(in.name(), before, k, b.nlines, block_name);
  }
  run_.units.close(lu_);
  if (ktest >= 1) run_.console.line("<<Lv write_chn_tmpfile");
  return 0;
}

}  // namespace quintrel
