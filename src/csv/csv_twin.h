// CSV twins: a column, pair or spectra file just written is read back line by
// line and written again as comma-separated values, so that a spreadsheet's
// plain import reads values that touch each other in the fixed columns.
#pragma once

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/announcements.h"
#include "support/text.h"

namespace quintrel {

struct Run;

/// Calls `each(i, field)` for the cells of `line` at `widths`, left to right, as
/// CellLayout describes them: the extra characters of a long line go to the first
/// cell, those missing at the end of a short one are blanks (shorter fields).
template <typename Each>
void for_each_cell(std::string_view line, std::span<const int> widths, Each each) {
  std::size_t total = 0;
  for (int w : widths) total += static_cast<std::size_t>(std::max(w, 0));
  std::size_t extra = line.size() > total ? line.size() - total : 0;
  std::size_t pos = 0;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    std::size_t w = static_cast<std::size_t>(std::max(widths[i], 0)) + (i == 0 ? extra : 0);
    each(static_cast<int>(i), field_view(line, pos, w));
    pos += w;
  }
}

/// The name of the twin of `name`: `name` + ".csv".
std::string csv_twin_name(const std::string& name);

/// True when a spreadsheet would take `text` for a formula: it starts with "=", "+",
/// "-", "@", a tab or a CR and is not a plain number ("-5.2", "+1.5E-03").
bool reads_as_formula(std::string_view text);

/// Appends `text` as one CSV field: in double quotes (inner quotes doubled) when it
/// holds a comma, a double quote, a CR or an LF, and after an apostrophe when it
/// reads as a formula ("=1+2*3" gives "'=1+2*3"), so that no spreadsheet runs it.
void append_csv_text(std::string& out, std::string_view text);

/// Appends `text` trimmed of blanks as append_csv_text does.
void append_csv_field(std::string& out, std::string_view text);

/// Appends a data field as the number it stands for, in a form every spreadsheet
/// reads: blanks go, a blank between the exponent letter and its digits is the "+"
/// it stands for, a "D" exponent becomes "E" and a bare-sign exponent gets its "E"
/// (".105E 00" gives ".105E+00", "1.5D-03" and "1.5-03" give "1.5E-03"). The digits
/// stay as they are; a field that is no number is appended as append_csv_field does.
void append_csv_value(std::string& out, std::string_view text);

/// Appends `line` cut at `widths` (see CellLayout) as one CSV record ended by CRLF;
/// the fields of a data row (`values`) go through append_csv_value.
void append_csv_record(std::string& out, std::string_view line, std::span<const int> widths,
                       bool values = false);

/// Writes CSV twins, from the lines of a closed fixed-column file read back; keeps its
/// unit number for the whole run.
class CsvTwin {
 public:
  explicit CsvTwin(Run& run) : run_(run) {}
  /// Opens the twin of `file`. A twin that cannot be written ends the run.
  void begin(const FinishedFile& file, int ktest);
  /// Writes the next line of the file (the first is its heading).
  void line(std::string_view line);
  /// Closes the twin; returns the summary line for the log.
  std::string end(int ktest);

 private:
  Run& run_;
  int lu_ = -1;
  std::string name_, twin_;
  const CellLayout* layout_ = nullptr;
  bool heading_ = true;
  long rows_ = 0;
};

}  // namespace quintrel
