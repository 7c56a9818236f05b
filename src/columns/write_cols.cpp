// A column file is opened, its rows laid out, filled and the file announced.
// Every channel temporary file is open at once and read one line per row, so
// memory stays flat however long the record is. A row is formatted straight
// into the output buffer: the time once (written in full when it outgrows its
// 8 characters), then each channel's line as a field of that channel's width.
// The finished file is announced with the widths its lines are cut by.
#include "columns/write_cols.h"

#include <algorithm>
#include <exception>

#include "columns/dropped_values.h"
#include "platform/stop.h"
#include "support/fixed_io/fixed_io.h"
#include "support/output_names.h"
#include "support/run.h"
#include "support/text.h"
#include "volume/block_kinds.h"

namespace quintrel {

std::string column_extension(std::string_view avd) {
  const BlockKind* k = find_block_kind(avd);
  bool columns = k && k->unit_source == UnitSource::kAnnouncingLine;  // the V1/V2 blocks
  return "." + std::string(columns ? k->name : "acc");
}

namespace {

// The time of row `j` (from 1), and the time column's text of it.
float row_time(float dt, int j) {
  return dt * static_cast<float>(j - 1);
}

std::string row_time_text(float dt, int j) {
  std::string t;
  append_real_widening(t, row_time(dt, j), 8, 3);
  return std::string(trim(t));
}

char kind_letter(std::string_view avd) {
  return avd.empty() ? ' ' : avd[0];
}

std::string_view kind_word(const std::string& ext) {
  const BlockKind* k = find_block_kind(std::string_view(ext).substr(1));
  return k ? k->word : "accel";
}

// The heading, and the width of each of its cells when `widths` is given.
std::string heading_cells(std::string_view avd, std::span<const int> chnlist,
                          std::vector<int>* widths) {
  bool a1 = same_text(avd, "A1");
  std::string prefix = a1 ? "A1" : std::string(" ") + kind_letter(avd);
  std::string heading = "    Time ";
  if (widths) widths->assign(1, static_cast<int>(heading.size()));
  for (int chn : chnlist) {
    std::size_t before = heading.size();
    heading += (a1 ? " " : "  ") + prefix + "_ch" + zero_padded(chn, 3);
    if (widths) widths->push_back(static_cast<int>(heading.size() - before));
  }
  return heading;
}

// The cells of a column file: the time with its blank, then each channel's field.
CellLayout column_layout(std::string_view avd, std::span<const int> chnlist,
                         std::span<const int> nwidth) {
  CellLayout layout;
  heading_cells(avd, chnlist, &layout.heading);
  layout.row.assign(1, 9);
  layout.row.insert(layout.row.end(), nwidth.begin(),
                    nwidth.begin() + static_cast<std::ptrdiff_t>(chnlist.size()));
  return layout;
}

}  // namespace

std::string column_heading(std::string_view avd, std::span<const int> chnlist) {
  return heading_cells(avd, chnlist, nullptr);
}

// Fills the fields of channels [c0, c1) in the rows laid out at `base`, one channel
// at a time, so that each temporary file is read in runs. Reports the first field in
// row order that could not be filled: its row, its channel, and the read failure (none
// when its file just ended); a later channel reads only the rows before it.
ColumnFileWriter::Gap ColumnFileWriter::fill_channels(char* base, std::size_t c0, std::size_t c1,
                                                      int rows, std::span<const int> nwidth) {
  Gap gap{rows, kNoGap, nullptr};
  for (std::size_t i = c0; i < c1 && gap.row > 0; ++i) {
    TextReader& in = *readers_[i];
    std::size_t w = static_cast<std::size_t>(nwidth[i]);
    char* at = base + cols_[i];
    int r = 0;
    try {
      while (r < gap.row) {
        const char* first = nullptr;
        std::size_t stride = 0;
        std::size_t got =
            in.next_lines_sized(w, static_cast<std::size_t>(gap.row - r), first, stride);
        for (std::size_t q = 0; q < got; ++q, ++r, first += stride) {
          copy_field(at + starts_[static_cast<std::size_t>(r)], std::string_view(first, w), w);
        }
        if (got > 0) continue;
        std::string_view line;
        if (!in.next_line(line)) break;
        copy_field(at + starts_[static_cast<std::size_t>(r)], line, w);
        ++r;
      }
    } catch (const Stop&) {
      gap = Gap{r, i, std::current_exception()};
      continue;
    }
    if (r < gap.row) gap = Gap{r, i, nullptr};
  }
  return gap;
}

// Fills every channel's fields of the rows laid out in `buf`, in groups of channels side
// by side when the call allows it. A file that ends (or fails) early ends the run as
// reading row by row would: the rows before the first missing field in row order are
// kept whole, that row up to the field, and that field's file is named. Returns the
// bytes of `buf` to keep: all of them, or those before the first missing field, whose
// failure fail() then reports.
std::size_t ColumnFileWriter::fill_rows(std::string& buf, int rows, std::span<const int> nwidth) {
  char* base = buf.data();
  std::size_t nchns = nwidth.size();
  Gap gap{rows, kNoGap, nullptr};
  if (groups_ <= 1) {
    gap = fill_channels(base, 0, nchns, rows, nwidth);
  } else {
    gaps_.assign(groups_, Gap{rows, kNoGap, nullptr});
    ways_.each(groups_, [&](std::size_t g) {
      gaps_[g] = fill_channels(base, nchns * g / groups_, nchns * (g + 1) / groups_, rows, nwidth);
    });
    for (const Gap& g : gaps_) {
      if (g.row < gap.row || (g.row == gap.row && g.chn < gap.chn)) gap = g;
    }
  }
  gap_ = gap;
  if (gap.chn == kNoGap) return buf.size();
  return starts_[static_cast<std::size_t>(gap.row)] + cols_[gap.chn];  // no unfilled field
}

void ColumnFileWriter::fail(int j0) {
  if (gap_.why) std::rethrow_exception(gap_.why);
  stop_run(read_error_line(readers_[gap_.chn]->name(), j0 + gap_.row, "end of file"),
           kFailureStatus, StopKind::kLogged);
}

// The column file, its heading written, and the temporary file of each channel.
TextWriter& ColumnFileWriter::open(const std::string& name, std::string_view avd,
                                   std::span<const int> chns) {
  if (lu_ < 0) lu_ = run_.nextlu();
  if (run_.opnfil(lu_, name, "output", 42) != 0) {
    run_.nerrmsg("Could not open column file \"" + name + "\" for writing", 2);
  }
  TextWriter& out = run_.units.writer(lu_);
  out.line(column_heading(avd, chns));
  if (slots_.size() < chns.size()) slots_.resize(chns.size(), -1);
  readers_.clear();
  for (std::size_t i = 0; i < chns.size(); ++i) {
    if (slots_[i] < 0) slots_[i] = run_.nextlu();
    std::string tmp = std::string(1, kind_letter(avd)) + "_Chn." + zero_padded(chns[i], 3);
    if (run_.opnfil(slots_[i], tmp, "input", 2) != 0) {
      stop_run_at("Couldnt open input chn-column file", i < where_.size() ? where_[i] : "");
    }
    readers_.push_back(&run_.units.reader(slots_[i]));
  }
  return out;
}

// Where each channel's field stands in a row; returns how many rows are laid out and
// filled at a time, so many that their bytes stay within a bound (however wide a row).
int ColumnFileWriter::lay_out(std::span<const int> nwidth) {
  fields_ = 0;
  cols_.clear();
  for (int w : nwidth) {
    cols_.push_back(fields_);
    fields_ += static_cast<std::size_t>(w);
  }
  // Side by side only where every reader allows it.
  groups_ = 1;
  if (ways_.ways > 1 && ways_.each && nwidth.size() >= 2 &&
      std::all_of(readers_.begin(), readers_.end(),
                  [](TextReader* r) { return r->source().reads_on_any_thread(); })) {
    groups_ = std::min(ways_.ways, nwidth.size());
  }
  std::size_t run_bytes = groups_ > 1 ? kSideBySideRun : TextWriter::kFlushAt;
  return static_cast<int>(std::clamp<std::size_t>(run_bytes / (fields_ + 10), 1, 1 << 20));
}

// Rows j0 .. j0 + rows - 1 laid out at the end of `buf`: each its time, a blank, room
// for the fields and the line end. The room is taken for rows whose times take 8
// characters, and grows for a time that takes more.
void ColumnFileWriter::lay_out_rows(std::string& buf, int j0, int rows, float dt) {
  starts_.clear();
  std::size_t at = buf.size();
  buf.resize(at + static_cast<std::size_t>(rows) * (fields_ + 10));
  for (int r = 0; r < rows; ++r) {
    float t = row_time(dt, j0 + r);
    if (!write_time_field(buf.data() + at, t)) {
      time_.clear();
      append_real_widening(time_, t, 8, 3);
      buf.resize(buf.size() + time_.size() - 8);
      copy_field(buf.data() + at, time_, time_.size());
      at += time_.size() - 8;
    }
    at += 8;
    buf[at] = ' ';
    starts_.push_back(at + 1);
    at += 1 + fields_;
    buf[at++] = '\n';
  }
}

// The fields of the rows just laid out; a missing one ends the run, the rows before it
// kept.
void ColumnFileWriter::fill(std::string& buf, int j0, int rows, std::span<const int> nwidth) {
  std::size_t keep = fill_rows(buf, rows, nwidth);
  if (gap_.chn == kNoGap) return;
  buf.resize(keep);
  fail(j0);
}

void ColumnFileWriter::announce(const std::string& name, std::string_view avd,
                                std::span<const int> chns, int npts, float dt,
                                std::span<const int> nwidth, std::span<const int> counts) {
  run_.mesag("File " + name + " written with" + format_int(static_cast<int>(chns.size()), 3) +
                 " columns of " + std::string(kind_word(column_extension(avd))) +
                 " data, and time in Col 1.",
             2);
  std::string dropped =
      dropped_values_line(name, npts, chns, counts.first(std::min(counts.size(), chns.size())));
  if (!dropped.empty()) run_.log.mesag_wrapped(dropped, 2);
  FinishedFile file{name, std::string(avd), column_layout(avd, chns, nwidth)};
  if (npts > 0) file.times = {row_time_text(dt, 1), row_time_text(dt, npts)};
  run_.news.finished(file);
}

int ColumnFileWriter::write_cols(const std::string& infile, std::string_view avd, int nChns,
                                 std::span<const int> chnlist, int npts, float dt,
                                 std::span<const int> nwidth, int ktest,
                                 std::span<const int> counts) {
  if (ktest >= 1) run_.console.line(" >>In write_cols, avd = " + std::string(avd));
  std::string name = output_names(infile).with(column_extension(avd));
  std::span<const int> chns = chnlist.first(static_cast<std::size_t>(nChns));
  std::span<const int> widths = nwidth.first(chns.size());
  TextWriter& out = open(name, avd, chns);
  int at_once = lay_out(widths);
  for (int j0 = 1; j0 <= npts; j0 += at_once) {
    run_.check_interrupt();
    int rows = std::min(at_once, npts - j0 + 1);
    std::string& buf = out.direct();
    lay_out_rows(buf, j0, rows, dt);
    fill(buf, j0, rows, widths);
    out.done_direct();
  }
  run_.outputs.note_rows(out.name(), npts);
  run_.units.close(lu_);
  for (std::size_t i = 0; i < chns.size(); ++i) run_.units.close(slots_[i]);
  announce(name, avd, chns, npts, dt, widths, counts);
  if (ktest >= 1) run_.console.line(" <<Leaving write_cols");
  return 0;
}

}  // namespace quintrel
