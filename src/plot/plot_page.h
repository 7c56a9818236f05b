// The plot page of a run: one self-contained HTML file, written after every
// other output, that shows the record (its identification, a panel of traces
// or spectra per file drawn, the channels, links to every file the run wrote).
// It is written under a temporary name and takes its own name once it is whole;
// a run that fails removes it, so a failed run never leaves a page that claims
// a whole record.
#pragma once

#include <string>
#include <string_view>

#include "plot/plot_notes.h"
#include "plot/plot_svg.h"

namespace quintrel {

class ChannelTable;
struct KindFacts;
struct Run;

/// The page's name for the input `infile`: its stem + ".html", as every output's name.
std::string plot_page_name(const std::string& infile);
/// The name the page is written under until the run has ended well.
std::string plot_page_temp_name(const std::string& page);

/// A link to the file `name`: bytes other than letters, digits and "._~/-" percent-encoded.
std::string file_href(const std::string& name);

class PlotPage {
 public:
  /// The page of `notes` and `table` (none when null).
  PlotPage(Run& run, PlotNotes& notes, const ChannelTable* table)
      : run_(run), notes_(notes), table_(table) {}
  /// Writes the page of the run so far under its temporary name, gives it its name and
  /// logs it; `nVol` is the volume number. A page that cannot be written ends the run.
  void write(const std::string& infile, int nVol, int ktest);

 private:
  TimePanel time_panel(PlottedFile& file, const std::string& title) const;
  SpectrumPanel spectrum_panel(PlottedFile& file, const std::string& title) const;
  /// The channel table's facts of the column headed `heading` in a file of `kind`.
  const KindFacts* table_facts(const std::string& kind, const std::string& heading) const;
  std::string kind_unit(const std::string& kind) const;
  void head(std::string& out, const std::string& infile, int nVol);
  void channel_table(std::string& out);
  void files_list(std::string& out);
  Run& run_;
  PlotNotes& notes_;
  const ChannelTable* table_;
  int lu_out_ = -1;
};

}  // namespace quintrel
