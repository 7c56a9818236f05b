// What the plot page needs to know of a run, noted by the roads as they go:
// the identification lines they log, the units their headers name, and every
// column, pair and spectra file they finish, with the widths of its cells.
// Only names and short texts are kept; the values are read back from the files.
#pragma once

#include <map>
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
  bool wanted = false;                       ///< the "plot" word was given
  std::vector<std::string> record_lines;     ///< the record's identification lines
  std::map<std::string, std::string> units;  ///< by kind, as the headers name them
  std::vector<PlottedFile> files;
  std::vector<std::string> written;  ///< every file opened for writing, once each, in order
  std::string page;                  ///< the page's name, once it is being written
  std::string page_temp;             ///< the name it is written under until it is whole
  bool page_done = false;            ///< the page has its name

  /// Notes a file opened for writing.
  void note_written(const std::string& name);

  /// Notes the unit that `text` names after `word` (the first " IN " after it, up to a
  /// comma, a blank or a closing period), for `kind`, unless one is noted already.
  void note_unit(const std::string& kind, std::string_view text, std::string_view word = "");
};

/// The unit `text` names after `word` ("... DATA AT 0.01 SEC, IN CM/SEC2.  (8F10.3)" gives
/// "CM/SEC2" for no word); empty when there is none. `word` is matched as a whole word,
/// in any case.
std::string unit_named(std::string_view text, std::string_view word);

}  // namespace quintrel
