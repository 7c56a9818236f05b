// The page is drawn from what each file's panel took from it as the run read it
// back (see plot_panels.h) and from the run's channel table, which saw every
// value of every channel: the peaks, the units and the table itself. It reads
// no file of its own.
#include "plot/plot_page.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

#include "columns/channel_table.h"
#include "platform/stop.h"
#include "support/output_names.h"
#include "support/progress.h"
#include "support/run.h"
#include "support/text.h"
#include "volume/block_kinds.h"

namespace quintrel {

namespace {

// `v` with `decimals` decimals, as wide as it needs.
std::string decimal(double v, int decimals) {
  // The value is rounded, and zeros fill it up: decimal(12.3456, 3) gives "12.346" and
  // decimal(2.5, 3) gives "2.500".
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// A kind that find_block_kind() does not know is still drawn, under the general title "Values".
std::string kind_title(const std::string& kind) {
  const BlockKind* k = find_block_kind(kind);
  return std::string(k ? k->title : "Values");
}

// The channel table names kinds by their files' extensions.
std::string table_kind(const std::string& kind) {
  const BlockKind* k = find_block_kind(kind);
  // An unknown kind keeps its own word, so a row can still be searched for it.
  return std::string(k ? k->name : kind);
}

// Only 1 and 2 are tested, so every other number reads as V3. `film` matters for volume 1 alone.
const char* volume_title(int nVol, bool film) {
  if (nVol == 1)
    return film ? "V1, uncorrected acceleration digitized from film"
                : "V1, uncorrected acceleration from a digital record";
  if (nVol == 2) return "V2, corrected acceleration, velocity and displacement";
  return "V3, response spectra";
}

// Judges a name by its last part, whatever directory it stands in; files_list() gives no link to a
// name that matches.
bool temporary(const std::string& name) {
  // Without a separator find_last_of gives npos, and npos + 1 wraps round to 0, so the whole name
  // is taken.
  std::string base = name.substr(name.find_last_of("/\\") + 1);
  return matches_pattern(base, "?_chn.???") || matches_pattern(base, "chn???v3.spc");
}

// The class names must match those the panels and the channel table write. Paths need fill:none,
// since SVG would otherwise fill the shape a trace encloses. No stroke colour is set for paths or
// key lines: each carries its own as an attribute, which a rule here would override.
constexpr const char* kStyle =
    "body{font-family:sans-serif;margin:16px;color:#222}"
    "pre{background:#f4f4f4;padding:6px}"
    "table{border-collapse:collapse}td,th{border:1px solid #bbb;padding:2px 6px;"
    "font-size:13px}th{background:#eee}td.n{text-align:right}"
    "svg{display:block;margin:12px 0;background:#fff}"
    "svg text{font-size:11px;fill:#222}svg text.title{font-size:14px;font-weight:bold}"
    "svg path{fill:none;stroke-width:1}svg line{stroke-width:1}"
    "line.grid{stroke:#e2e2e2}line.zero{stroke:#bbb}line.tick,line.axis{stroke:#555}"
    "line.key{stroke-width:2}";

}  // namespace

std::string plot_page_name(const std::string& infile) {
  return output_names(infile).with(".html");
}

// The suffix goes after the whole name, path included, so both names lie in one directory:
// "out/a.html" gives "out/a.html.part".
std::string plot_page_temp_name(const std::string& page) {
  return page + ".part";
}

// The loop variable is unsigned because isalnum must not be given a negative value and c >> 4 has
// to stay within 0 to 15. A slash is kept, so a name with directories still works as a relative
// link.
std::string file_href(const std::string& name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : name) {
    if (std::isalnum(c) || c == '.' || c == '_' || c == '~' || c == '/' || c == '-') {
      out += static_cast<char>(c);
    } else {
      // High half first: a space (0x20) becomes "%20", and '#' (0x23) becomes "%23", which a
      // browser would otherwise take as the start of a fragment.
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Goes through the channels in table order and gives the first whose facts of this kind name
// `heading` as their peak column. Null means no table or no match, and time_panel() has to allow
// for both.
const KindFacts* PlotPage::table_facts(const std::string& kind, const std::string& heading) const {
  if (!table_) return nullptr;
  std::string name = table_kind(kind);
  for (const ChannelRow& row : table_->rows()) {
    const KindFacts* f = row.find(name);
    if (f && f->peak_column == heading) return f;
  }
  return nullptr;
}

// The unit the channels of `kind` share, or the words that they differ.
std::string PlotPage::kind_unit(const std::string& kind) const {
  std::string name = table_kind(kind), shared;
  // Tells "no channel has this kind yet" from a unit whose shown text is empty, which `shared`
  // alone could not. Channels without the kind are passed over and do not count as a difference.
  bool first = true;
  if (table_) {
    for (const ChannelRow& row : table_->rows()) {
      const KindFacts* f = row.find(name);
      if (!f) continue;
      std::string u = f->unit.shown();
      if (!first && u != shared) return "units differ by channel";
      shared = u;
      first = false;
    }
  }
  return first ? std::string(kUnitNotStated) : shared;
}

// The traces' own axes follow from the extremes their columns kept.
TimePanel PlotPage::time_panel(PlottedFile& file, const std::string& title) const {
  // Moving spares a copy of the spans but takes the traces out of the notes, so a file's panel can
  // be drawn only once. The file's name and kind stay and are read below.
  TimePanel panel = std::move(file.time);
  panel.title = title;
  panel.file = file.name;
  // Fewer steps for a crowded panel: append_time_panel() makes its bands 70 pixels high for up to
  // six traces and 36 beyond that, so the two limits belong together.
  int most = panel.traces.size() <= 6 ? 4 : 3;
  for (TraceBand& t : panel.traces) {
    // The heading itself stays bare, since it is the key for table_facts() and is written out as
    // data-heading; unit and peak are added to the label only.
    t.label = t.heading;
    const KindFacts* facts = table_facts(file.kind, t.heading);
    t.unit = facts ? facts->unit.shown() : std::string(kUnitNotStated);
    t.label += " (" + t.unit + ")";
    // The peak is the table's, not one worked out from the spans. Facts without a peak, or no
    // facts at all, leave the label at its unit, with "no values" added when the trace has no
    // spans.
    if (facts && facts->has_peak) {
      t.label += "   peak " + facts->signed_peak() + " " + t.unit + " at " +
                 decimal(facts->peak_time, 3) + " s";
    } else if (t.spans.empty()) {
      t.label += "   no values";
    }
    // Starting at infinity and its negative, the first span sets both ends. A span holds its
    // extremes in order of arrival, so either may be the lower one and both are tested against
    // both ends.
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (const PixelSpan& s : t.spans) {
      lo = std::min({lo, static_cast<double>(s.first), static_cast<double>(s.second)});
      hi = std::max({hi, static_cast<double>(s.first), static_cast<double>(s.second)});
    }
    // Without spans lo and hi are still infinite, so 0 and 0 are passed instead, which gives an
    // axis widened around zero.
    t.y = t.spans.empty() ? linear_axis(0, 0, most) : linear_axis(lo, hi, most);
  }
  return panel;
}

// Empties the file's panel as time_panel() does. The axes were already set by PlotPanels::end(),
// so only the words are added here.
SpectrumPanel PlotPage::spectrum_panel(PlottedFile& file, const std::string& title) const {
  SpectrumPanel panel = std::move(file.spectrum);
  panel.title = title;
  panel.file = file.name;
  panel.unit = file.kind + " (" + kind_unit(file.kind) + ")";
  return panel;
}

void PlotPage::head(std::string& out, const std::string& infile, int nVol) {
  // One pair file is enough to count the record as film.
  bool film = std::any_of(notes_.files.begin(), notes_.files.end(),
                          [](const auto& f) { return f.shape == PlottedFile::Shape::kPairs; });
  out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
  append_escaped(out, infile);
  out += " - plots</title>\n<style>";
  out += kStyle;
  out += "</style>\n</head>\n<body>\n<header>\n<h1>";
  append_escaped(out, infile);
  out += "</h1>\n<pre class=\"ident\">";
  if (table_) {
    for (const std::string& l : table_->record_lines) {
      append_escaped(out, trim_right(l));
      out += '\n';
    }
  }
  out += "</pre>\n<p>Input file: ";
  append_escaped(out, infile);
  out += "<br>\nVolume: ";
  out += volume_title(nVol, film);
  std::size_t nchns = table_ ? table_->rows().size() : 0;
  out += "<br>\nChannels: " + std::to_string(nchns) + "</p>\n</header>\n";
}

void PlotPage::channel_table(std::string& out) {
  out +=
      "<h2>Channels</h2>\n<table class=\"channels\">\n<tr><th>#</th><th>Station channel</th>"
      "<th>Identification</th><th>Kind</th><th>Values</th><th>Time step (s)</th>"
      "<th>From</th><th>First</th><th>Last</th><th>Peak</th><th>At</th><th>Column</th>"
      "<th>Component</th><th>Unit</th><th>Unit as written</th></tr>\n";
  if (!table_) return;
  int n = 0;
  for (const ChannelRow& row : table_->rows()) {
    ++n;
    // A channel without kinds still gets one row, so that its number, station and identification
    // are shown.
    std::size_t kinds = std::max<std::size_t>(row.kinds.size(), 1);
    for (std::size_t k = 0; k < kinds; ++k) {
      out += "<tr>";
      // These three cells stand once per channel and reach down over the rows of its kinds.
      // Repeating them for k > 0 would push the other cells to the right.
      if (k == 0) {
        std::string span = " rowspan=\"" + std::to_string(kinds) + "\"";
        out += "<td class=\"n\"" + span + ">" + std::to_string(n) + "</td><td class=\"n\"" + span +
               ">" + std::to_string(row.station) + "</td><td" + span + ">";
        append_escaped(out, row.identification);
        out += "</td>";
      }
      if (k < row.kinds.size()) {
        const KindFacts& f = row.kinds[k];
        // Without a source for the step its cell stays empty instead of showing a number.
        bool stepped = f.step_from != StepSource::kNone;
        out += "<td>" + f.kind + "</td><td class=\"n\">" + std::to_string(f.count) +
               "</td><td class=\"n\">" + (stepped ? decimal(f.step, 4) : "") + "</td><td>" +
               std::string(step_source_word(f.step_from)) + "</td><td class=\"n\">" +
               decimal(f.first_time, 3) + "</td><td class=\"n\">" + decimal(f.last_time, 3) +
               "</td>";
        if (f.has_peak) {
          out += "<td class=\"n\">";
          append_escaped(out, f.signed_peak());
          out += "</td><td class=\"n\">" + decimal(f.peak_time, 3) + "</td><td>";
          append_escaped(out, f.peak_column);
          out += "</td>";
        } else {
          out += "<td></td><td></td><td></td>";
        }
      } else {
        // Nine empty cells, as many as the branch above fills (six, then three for the peak), keep
        // the component under its own heading.
        out += "<td></td><td></td><td></td><td></td><td></td><td></td><td></td><td></td><td></td>";
      }
      out += "<td>";
      append_escaped(out, row.shown_component());
      out += "</td>";
      if (k < row.kinds.size()) {
        out += "<td>";
        append_escaped(out, row.kinds[k].unit.shown());
        out += "</td><td>";
        append_escaped(out, row.kinds[k].unit.text);
        out += "</td>";
      } else {
        out += "<td></td><td></td>";
      }
      out += "</tr>\n";
    }
  }
  out += "</table>\n";
}

void PlotPage::files_list(std::string& out) {
  out += "<h2>Files</h2>\n<ul class=\"files\">\n";
  for (const std::string& name : notes_.written) {
    // A name was noted when its file was opened, and the file may be gone by now, so the disk is
    // asked before a link is made.
    if (temporary(name) || name == notes_.page_temp || !run_.fs.exists(name)) continue;
    out += "<li><a href=\"" + file_href(name) + "\">";
    append_escaped(out, name);
    out += "</a></li>\n";
  }
  out += "</ul>\n";
}

void PlotPage::write(const std::string& infile, int nVol, int ktest) {
  std::string page = run_.opener.writable_name(plot_page_name(infile));
  std::string temp = run_.opener.writable_name(plot_page_temp_name(page));
  if (ktest >= 1) run_.console.line(" >>In write_plot_page, file= " + page);
  // The unit number is asked for once and kept for later calls.
  if (lu_out_ < 0) lu_out_ = run_.nextlu();
  if (run_.opnfil(lu_out_, temp, "output", 42) != 0) {
    run_.nerrmsg("Could not open page file \"" + page + "\" for writing", 2);
  }
  // files_list() needs the temporary name to leave out the unfinished page, which is on disk under
  // that name while the list is made.
  notes_.page = page;
  notes_.page_temp = temp;
  std::string out;
  head(out, infile, nVol);
  run_.units.writer(lu_out_).put(out);
  int panels = 0;
  Progress progress(run_.console, page);
  // Each panel goes to the page as it is drawn.
  for (PlottedFile& file : notes_.files) {
    // `panels` is the number already drawn, so the first file is announced with 0.
    progress.step(file.name, panels, static_cast<long long>(notes_.files.size()));
    std::string title = kind_title(file.kind) + ", " + kind_unit(file.kind) + " - " + file.name;
    out.clear();
    if (file.shape == PlottedFile::Shape::kSpectra) {
      append_spectrum_panel(out, spectrum_panel(file, title));
    } else {
      append_time_panel(out, time_panel(file, title));
    }
    run_.units.writer(lu_out_).put(out);
    ++panels;
  }
  out.clear();
  channel_table(out);
  files_list(out);
  out += "</body>\n</html>\n";
  run_.units.writer(lu_out_).put(out);
  // Closed before the rename, because some platforms refuse to rename an open file.
  run_.units.close(lu_out_);
  // The rename would replace whatever took the name while the page was written.
  run_.opener.writable_name(page);
  int err = 0;
  if (!run_.fs.rename(temp, page, err)) {
    // The temporary file is removed first, since the error below ends the run. `err` was filled by
    // rename(), so the removal does not change the reason reported.
    run_.fs.remove(temp);
    run_.nerrmsg("Could not give the page file \"" + page + "\" its name: " + std::strerror(err),
                 2);
  }
  // Set only after the rename has succeeded; until then the page has just its temporary name.
  notes_.page_done = true;
  run_.mesag("File " + page + " written with " + std::to_string(panels) +
                 (panels == 1 ? " panel" : " panels") + " of plots.",
             2);
  if (ktest >= 1) run_.console.line(" <<Lv write_plot_page");
}

}  // namespace quintrel
