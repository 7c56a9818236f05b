// Every channel temporary file is open at once and read one line per row, so
// memory stays flat however long the record is. A row is formatted straight
// into the output buffer: the time once (written in full when it outgrows its
// 8 characters), then each channel's line as a field of that channel's width.
// With the "csv" word the finished file then gets its CSV twin, cut by the
// same widths.
#include "columns/write_cols.h"

#include "support/fixed_io.h"
#include "support/output_names.h"
#include "support/run.h"
#include "support/stop.h"
#include "support/text.h"

namespace quintrel {

std::string column_extension(std::string_view avd) {
  if (same_text(avd, "V")) return ".vel";
  if (same_text(avd, "D")) return ".dis";
  if (same_text(avd, "A1")) return ".ac1";
  return ".acc";
}

namespace {

char kind_letter(std::string_view avd) {
  return avd.empty() ? ' ' : avd[0];
}

const char* kind_word(const std::string& ext) {
  if (ext == ".vel") return "veloc";
  if (ext == ".dis") return "displ";
  return "accel";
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
CsvLayout column_layout(std::string_view avd, std::span<const int> chnlist,
                        std::span<const int> nwidth) {
  CsvLayout layout;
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

int ColumnFileWriter::write_cols(const std::string& infile, std::string_view avd, int nChns,
                                 std::span<const int> chnlist, int npts, float dt,
                                 std::span<const int> nwidth, int ktest) {
  if (ktest >= 1) run_.console.line(" >>In write_cols, avd = " + std::string(avd));
  std::string ext = column_extension(avd);
  std::string name = output_names(run_.fs, infile).with(ext);
  if (lu_ < 0) lu_ = run_.nextlu();
  if (run_.opnfil(lu_, name, "output", 42) != 0) {
    run_.nerrmsg("Could not open column file \"" + name + "\" for writing", 2);
  }
  std::span<const int> chns = chnlist.first(static_cast<std::size_t>(nChns));
  TextWriter& out = run_.units.writer(lu_);
  out.line(column_heading(avd, chns));

  if (slots_.size() < chns.size()) slots_.resize(chns.size(), -1);
  readers_.clear();
  for (std::size_t i = 0; i < chns.size(); ++i) {
    if (slots_[i] < 0) slots_[i] = run_.nextlu();
    std::string tmp = std::string(1, kind_letter(avd)) + "_Chn." + zero_padded(chns[i], 3);
    if (run_.opnfil(slots_[i], tmp, "input", 2) != 0) {
      stop_run("Couldnt open input chn-column file");
    }
    readers_.push_back(&run_.units.reader(slots_[i]));
  }

  std::size_t fields = 0;  // characters of a row after the time and its blank
  for (std::size_t i = 0; i < chns.size(); ++i) fields += static_cast<std::size_t>(nwidth[i]);
  for (int j = 1; j <= npts; ++j) {
    std::string& buf = out.direct();
    float t = dt * static_cast<float>(j - 1);
    append_real_widening(buf, t, 8, 3);
    buf += ' ';
    std::size_t at = buf.size();
    buf.resize(at + fields);
    char* to = buf.data() + at;
    for (std::size_t i = 0; i < chns.size(); ++i) {
      TextReader& in = *readers_[i];
      std::string_view line;
      if (!in.next_line(line)) {
        buf.resize(static_cast<std::size_t>(to - buf.data()));  // no unfilled field is saved
        stop_run("Error reading file \"" + in.name() + "\" at line " + std::to_string(j) +
                     ": end of file",
                 kFailureStatus, StopKind::kLogged);
      }
      to = copy_field(to, line, static_cast<std::size_t>(nwidth[i]));
    }
    buf += '\n';
    out.done_direct();
  }

  run_.units.close(lu_);
  for (std::size_t i = 0; i < chns.size(); ++i) run_.units.close(slots_[i]);
  run_.mesag("File " + name + " written with" + format_int(nChns, 3) + " columns of " +
                 kind_word(ext) + " data, and time in Col 1.",
             2);
  if (run_.csv_twins) run_.mesag(twin_.write(name, column_layout(avd, chns, nwidth), ktest), 2);
  if (ktest >= 1) run_.console.line(" <<Leaving write_cols");
  return 0;
}

}  // namespace quintrel
