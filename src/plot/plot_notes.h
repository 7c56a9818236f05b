// What the plot page needs to know of a run, noted from what the run announces:
// every file it opens for writing, and every column, pair and spectra file it
// finishes, with what its panel takes from the file's lines as they are read
// back (the channel table holds the rest). A time panel keeps the extremes of
// each pixel column, a spectrum panel its points (at most 100 periods), so
// what is kept does not grow with the number of values.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "plot/plot_svg.h"

namespace quintrel {

/// A file the page draws.
struct PlottedFile {
  enum class Shape {
    kColumns,  ///< time, then one column per channel
    kPairs,    ///< time and acceleration of one film channel
    kSpectra,  ///< period, then one column per channel and damping
  };
  std::string name;  ///< as the run wrote it
  Shape shape = Shape::kColumns;
  std::string kind;  ///< "A1", "A", "V", "D", "pairs", "Sa", "Sv", "Sd", "PSV"
  /// Of a column or pair file: the time axis and each trace's heading and spans (the
  /// titles, labels and value axes come from the channel table when the page is drawn).
  TimePanel time;
  /// Of a spectra file: the axes and each curve's name and points.
  SpectrumPanel spectrum;
};

struct PlotNotes {
  bool wanted = false;  ///< the "plot" word was given
  std::vector<PlottedFile> files;
  std::vector<std::string> written;  ///< every file opened for writing, once each, in order
  std::string page;                  ///< the page's name, once it is being written
  std::string page_temp;             ///< the name it is written under until it is whole
  bool page_done = false;            ///< the page has its name

  /// Notes a file opened for writing.
  void note_written(const std::string& name);
};

}  // namespace quintrel
