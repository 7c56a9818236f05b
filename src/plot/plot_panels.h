// The panels of the plot page, taken from each finished column, pair or spectra
// file while the run reads it back for all that follow it: the heading names
// the traces or curves, and every row passes once. A time panel places each
// value in its pixel column over the time axis the file's announced first and
// last times give; should the times of its rows reach past that axis (film
// pairs out of order), the panel reads the file once more over the axis its
// rows gave, so that it is drawn as from every value whatever their order.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "plot/pixel_columns.h"
#include "plot/plot_notes.h"

namespace quintrel {

struct FinishedFile;
class Console;
class Progress;
class TextReader;

/// Takes the panels into `notes`, one file at a time.
class PlotPanels {
 public:
  explicit PlotPanels(PlotNotes& notes);
  ~PlotPanels();
  PlotPanels(const PlotPanels&) = delete;
  PlotPanels& operator=(const PlotPanels&) = delete;

  /// Begins the panel of `file`; with `page`, the reading is shown as the page's work
  /// on `console`.
  void begin(const FinishedFile& file, Console& console, const std::string& page);
  /// Takes the next line of the file, read from `in` (the first of a pass is its heading).
  void line(std::string_view line, const TextReader& in);
  /// Ends a pass over the file; true when the panel needs the file read once more.
  bool end();

 private:
  void take_times(std::string_view line);
  void take_spectrum(std::string_view line);
  PlottedFile& plotted() { return notes_.files.back(); }

  PlotNotes& notes_;
  // The file being read.
  std::vector<int> heading_widths_, row_;
  std::size_t total_ = 0;  // characters of a full row
  std::size_t rest_ = 0;   // those after the time's field
  bool heading_ = true;    // the next line is a heading
  bool again_ = false;     // the pass is the second
  long rows_ = 0;
  std::unique_ptr<Progress> progress_;
  std::vector<std::string_view> fields_;
  // A time panel: the axis its values are placed over, and the times its rows give.
  Axis placed_;
  std::vector<PixelColumns> columns_;
  bool placed_any_ = false;
  double t_lo_ = 0, t_hi_ = 0;
  // A spectrum panel: the ranges of its periods and values.
  double p_lo_ = 0, p_hi_ = 0, v_lo_ = 0, v_hi_ = 0;
};

}  // namespace quintrel
