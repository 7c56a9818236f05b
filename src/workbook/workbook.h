// The workbook of a run: one sheet per column, pair and spectra file, added as
// each file is finished, then the channel table and every header line. It is
// written under a temporary name beside its final one and takes its name only
// once it is whole.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "csv/csv_twin.h"
#include "workbook/zip_check.h"

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace quintrel {

struct Run;
class ChannelTable;
class Progress;
class TextReader;

/// Ends the run, saying that `asked_by` needs the workbook library, in a program built
/// without it; does nothing in one built with it.
void require_workbook_writer(const std::string& asked_by);

/// The name the workbook is written under until it is whole: `name` + ".part".
std::string workbook_temp_name(const std::string& name);

/// Writes one workbook in rows of constant memory; keeps its one unit number.
class Workbook {
 public:
  /// A workbook to be written as `name` (a name of the run's file system); ends the run
  /// at once in a program that cannot write workbooks.
  Workbook(Run& run, std::string name);
  /// An unfinished workbook is dropped, its temporary file removed.
  ~Workbook();
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;

  /// Loads the workbook library and checks that the workbook's folder is on a disk it
  /// can write, so that a run that cannot write its workbook ends before converting.
  void prepare();
  /// Begins the sheet `sheet` holding the closed fixed-column file `file`, each line cut
  /// by its layout as its CSV twin is: the heading row as text and frozen, then one row
  /// per line, each field a cell of its own.
  void begin_sheet(const std::string& sheet, const FinishedFile& file);
  /// Adds the next line of the file, read from `in` (the first is its heading).
  void sheet_line(std::string_view line, const TextReader& in);
  /// Ends the sheet, its columns wide enough for what they hold.
  void end_sheet();
  /// Adds the sheets "channels" (one row per channel of `table`) and "headers" (every
  /// line of every channel's header file), writes the workbook and gives it its name;
  /// returns the summary line for the log. A failure ends the run, naming the workbook.
  std::string finish(const ChannelTable& table);

  const std::string& name() const { return name_; }

 private:
  lxw_worksheet* new_sheet(const std::string& sheet);
  lxw_format* format(const std::string& num_format);
  void text(lxw_worksheet* ws, int row, int col, std::string_view text);
  void number(lxw_worksheet* ws, int row, int col, double value, const std::string& num_format);
  void field(lxw_worksheet* ws, int row, int col, std::string_view field);
  void check(int error);
  void counted(int row);
  void write_channels(const ChannelTable& table);
  void write_headers(const ChannelTable& table);
  [[noreturn]] void fail(const std::string& reason);
  void drop();

  Run& run_;
  std::string name_, temp_;
  std::string native_, tmpdir_;  // the temporary file's and its folder's system names
  lxw_workbook* wb_ = nullptr;
  std::map<std::string, lxw_format*> formats_;
  std::set<std::string> sheet_names_;         // lower-cased
  std::map<std::string, SheetCount> counts_;  // by the sheet's part in the zip file
  SheetCount* count_ = nullptr;               // the sheet being written
  int last_row_ = -1;                         // its last row with a cell
  int sheets_ = 0;
  int lu_ = -1;
  // The file sheet being written.
  lxw_worksheet* ws_ = nullptr;
  const FinishedFile* file_ = nullptr;
  std::vector<std::size_t> widest_;  // the widest field of each column
  int row_ = 0;
  std::unique_ptr<Progress> progress_;
};

}  // namespace quintrel
