// What the plot page needs to know of a run, noted from what the run announces:
// every file it opens for writing, and every column, pair and spectra file it
// finishes, with the widths of its cells (the channel table holds the rest).
// Only names and short texts are kept; the values are read back from the files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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
  std::string kind;          ///< "A1", "A", "V", "D", "pairs", "Sa", "Sv", "Sd", "PSV"
  std::vector<int> heading;  ///< widths of the heading's cells
  std::vector<int> row;      ///< widths of a data row's fields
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
