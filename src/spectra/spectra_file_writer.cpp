// A spectra column file is written row by row: row k joins line k of every
// channel's spectra temporary file, taking from each line only the group of
// the kind asked for (groups Sa, Sv, Sd, PSV, each nDamps values of 10
// characters). The values pass through as text; only the periods are formatted.
// All temporary files are read side by side, so memory stays one line per channel.
#include "spectra/spectra_file_writer.h"

#include <cmath>
#include <cstdio>

#include "platform/stop.h"
#include "support/fixed_io/fixed_io.h"
#include "support/output_names.h"
#include "support/run.h"
#include "support/text.h"

namespace quintrel {

namespace {

constexpr int kMaxDampings = 5;
constexpr int kMaxPeriods = 100;
constexpr std::size_t kSlot = static_cast<std::size_t>(kSpectrumValueWidth);

// Group of a temporary file line that holds `kind`, 0-based.
int group_of(std::string_view kind) {
  if (kind == "Sa") return 0;
  if (kind == "Sv") return 1;
  if (kind == "Sd") return 2;
  if (kind == "PSV") return 3;
  stop_run("Internal error: unknown spectrum kind \"" + std::string(kind) + "\"");
}

}  // namespace

std::string spectra_temp_name(int staChn) {
  return "Chn" + zero_padded(staChn, 3) + "v3.spc";
}

std::string percent_digits(float damping) {
  // In single precision, as the damping is held: 0.055 gives 5, 0.056 gives 6.
  float v = damping * 100.0f + 0.4f;
  double whole = std::isfinite(v) ? std::trunc(static_cast<double>(v))
                                  : std::trunc(static_cast<double>(damping) * 100.0);
  if (whole == 0) whole = 0;  // no "-0"
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.0f", whole);
  std::string digits(buf);
  if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
  return digits;
}

std::string heading_stem(std::string_view kind, float damping) {
  std::string stem = "  " + fit(kind, 2) + percent_digits(damping) + "%Ch";
  if (same_text(kind, "PSV")) stem.replace(0, 4, " Psv");
  return stem;
}

SpectraFile::SpectraFile(Run& run) : run_(run) {
  chn_lu_.fill(-1);
}

int SpectraFile::write_spectra_file(std::string_view kind, int nChns, int nDamps,
                                    std::span<const float> damps, int nPrds,
                                    std::span<const float> prds,
                                    std::span<const std::int32_t> chnlist,
                                    const std::string& infile, int ktest) {
  kind = trim_right(kind);
  int group = group_of(kind);
  if (nChns < 0 || nChns > kMaxChannels || nDamps < 0 || nDamps > kMaxDampings || nPrds < 0 ||
      nPrds > kMaxPeriods || damps.size() < static_cast<std::size_t>(nDamps) ||
      prds.size() < static_cast<std::size_t>(nPrds) ||
      chnlist.size() < static_cast<std::size_t>(nChns)) {
    stop_run("Internal error: spectra file counts out of range");
  }
  if (lu_ < 0) lu_ = run_.nextlu();
  if (ktest >= 1) run_.console.line(">>In write_spectra_file, for " + std::string(kind));

  std::string name = output_names(infile).with("." + std::string(kind));
  if (run_.opnfil(lu_, name, "output", 42) != 0) {
    stop_run("*Couldnt open file to write spectra file " + name);
  }

  std::string heading = "    Prd";
  // The cells of the file, as it is announced: a period, then a blank and a value each.
  CellLayout layout{{static_cast<int>(heading.size())}, {7}};
  for (int d = 0; d < nDamps; ++d) {
    std::string colHdr = heading_stem(kind, damps[d]);
    if (ktest >= 1) run_.console.line("idmp,colHdr= " + std::to_string(d + 1) + " " + colHdr);
    for (int i = 0; i < nChns; ++i) {
      std::size_t before = heading.size();
      heading += colHdr;
      // Channels above 99 keep all their digits: the heading widens.
      heading += zero_padded(chnlist[i], 2);
      layout.heading.push_back(static_cast<int>(heading.size() - before));
      layout.row.push_back(1 + kSpectrumValueWidth);
    }
  }
  run_.units.writer(lu_).line(trim_right(heading));
  run_.outputs.note_rows(run_.units.writer(lu_).name(), nPrds);

  open_temp_files(chnlist, nChns);
  write_rows(group, nChns, nDamps, nPrds, prds);

  run_.units.close(lu_);
  for (int i = 0; i < nChns; ++i) run_.units.close(chn_lu_[i]);

  std::string shown = name.size() < 12 ? fit(name, 12) : name;
  run_.console.line("File " + shown + " prepared with" + format_int(nChns * nDamps, 3) +
                    " columns of " + std::string(kind) + " spectra data, prds in Col 1.");
  run_.news.finished({name, std::string(kind), layout});
  if (ktest >= 1) run_.console.line("<<Lv write_spectra_file for " + std::string(kind));
  return 0;
}

void SpectraFile::open_temp_files(std::span<const std::int32_t> chnlist, int nChns) {
  for (int i = 0; i < nChns; ++i) {
    std::string tname = spectra_temp_name(chnlist[i]);
    if (chn_lu_[i] < 0) chn_lu_[i] = run_.nextlu();
    if (run_.opnfil(chn_lu_[i], tname, "input", 2) != 0) {
      stop_run_at("*Couldnt open spectra temp file " + tname + " to read",
                  static_cast<std::size_t>(i) < where_.size() ? where_[i] : "");
    }
  }
}

void SpectraFile::write_rows(int group, int nChns, int nDamps, int nPrds,
                             std::span<const float> prds) {
  TextWriter& out = run_.units.writer(lu_);
  std::array<TextReader*, kMaxChannels> readers;
  for (int i = 0; i < nChns; ++i) readers[i] = &run_.units.reader(chn_lu_[i]);
  // Each reader keeps its own buffer, so the lines of all channels stay valid together.
  std::array<std::string_view, kMaxChannels> lines;
  std::size_t first = static_cast<std::size_t>(group * nDamps * kSpectrumValueWidth);
  std::size_t fields = static_cast<std::size_t>(nDamps * nChns) * (1 + kSlot);
  for (int k = 0; k < nPrds; ++k) {
    for (int i = 0; i < nChns; ++i) {
      if (!readers[i]->next_line(lines[i])) {
        stop_run("*Spectra temp file " + readers[i]->name() + " ends before period " +
                 std::to_string(k + 1));
      }
    }
    std::string& row = out.direct();
    append_real(row, prds[k], 7, 3);
    std::size_t end = row.size();
    row.resize(end + fields);
    char* to = row.data() + end;
    for (int d = 0; d < nDamps; ++d) {
      std::size_t at = first + static_cast<std::size_t>(d) * kSlot;
      for (int i = 0; i < nChns; ++i) {
        *to++ = ' ';
        to = copy_field(to, field_view(lines[i], at, kSlot), kSlot);
      }
    }
    row += '\n';
    out.done_direct();
  }
}

}  // namespace quintrel
