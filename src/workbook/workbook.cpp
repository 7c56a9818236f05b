// The library writes each sheet's rows to a file of its own as they come and
// the finished workbook in one go at the end, so memory holds one row at a
// time: every sheet is written whole, in row order, before the next is
// begun. The data sheets are read back from the files just written, as the
// CSV twins are, so they hold exactly what a reader of those files sees.
// Number formats are made once each and shared by all the cells that use them.
#include "workbook/workbook.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>

#include "columns/channel_table.h"
#include "columns/hdr_file.h"
#include "platform/file_system.h"
#include "platform/output_rule.h"
#include "platform/stop.h"
#include "platform/text_file.h"
#include "platform/zip_members.h"
#include "support/progress.h"
#include "support/run.h"
#include "support/text.h"
#include "support/utf8_text.h"
#include "volume/block_kinds.h"
#include "workbook/workbook_cells.h"
#include "workbook/zip_check.h"

namespace quintrel {

namespace {

constexpr int kMaxRows = 1048576;  // rows a sheet holds

// The library names its temporary files with rand() and dates a workbook with gmtime(),
// neither safe on two threads at once (many conversions of a batch): the calls that use
// them take turns, in the whole process, as the library itself is one for the process.
std::mutex& library_turns() {
  static std::mutex turns;
  return turns;
}

// The bytes of a file read as its progress.

bool is_spectrum(std::string_view kind) {
  const BlockKind* k = find_block_kind(kind);
  return k && k->spectrum;
}

// The shortest text of a single-precision value, for the decimals of its cell.
int float_decimals(double value) {
  char buf[64];
  auto [end, ec] =
      std::to_chars(buf, buf + sizeof buf, static_cast<float>(value), std::chars_format::fixed);
  if (ec != std::errc()) return 3;
  std::string_view t(buf, static_cast<std::size_t>(end - buf));
  std::size_t point = t.find('.');
  return point == std::string_view::npos ? 0 : static_cast<int>(t.size() - point - 1);
}

}  // namespace

void require_workbook_writer(const std::string&) {}

std::string workbook_temp_name(const std::string& name) {
  return name + ".part";
}

Workbook::Workbook(Run& run, std::string name)
    : run_(run), name_(std::move(name)), temp_(workbook_temp_name(name_)) {}

Workbook::~Workbook() {
  drop();
}

void Workbook::drop() {
  if (wb_) {
    std::lock_guard<std::mutex> turn(library_turns());
    lxw_workbook_free(wb_);
  }
  wb_ = nullptr;
  if (!native_.empty() && run_.fs.exists(temp_)) run_.fs.remove(temp_);
}

void Workbook::fail(const std::string& reason) {
  drop();
  run_.fatal("Could not write workbook \"" + name_ + "\": " + reason);
}

void Workbook::check(int error) {
  if (error != LXW_NO_ERROR) fail(lxw_strerror(static_cast<lxw_error>(error)));
}

void Workbook::prepare() {
  // Both names follow the rule of every output; an existing spelling is kept.
  name_ = run_.opener.writable_name(name_);
  temp_ = run_.opener.writable_name(workbook_temp_name(name_));
  if (run_.fs.native_path(temp_).empty()) {
    fail("its folder is not on a disk the workbook library can write");
  }
}

lxw_worksheet* Workbook::new_sheet(const std::string& sheet) {
  if (!wb_) {
    prepare();
    native_ = run_.fs.native_path(temp_);
    // A leftover of an earlier run goes; the library makes the file anew.
    if (run_.fs.is_regular(temp_)) run_.fs.remove(temp_);
    std::size_t cut = native_.find_last_of('/');
    tmpdir_ = cut == std::string::npos ? "." : native_.substr(0, cut == 0 ? 1 : cut);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tmpdir_.data();
    options.use_zip64 = LXW_TRUE;
    std::lock_guard<std::mutex> turn(library_turns());
    wb_ = workbook_new_opt(native_.c_str(), &options);
    if (!wb_) fail(std::strerror(ENOMEM));
  }
  // Two film channels of one station number give two pair files of one name, one
  // after the other: the second sheet takes "_2", and so on. Spreadsheets match sheet
  // names without regard to case, and the library refuses (and says so on stderr) a
  // name already in use.
  std::string name = sheet;
  for (int n = 2; !sheet_names_.insert(lowered(name)).second; ++n) {
    name = sheet + "_" + std::to_string(n);
  }
  lxw_worksheet* ws = nullptr;
  {
    std::lock_guard<std::mutex> turn(library_turns());
    ws = workbook_add_worksheet(wb_, name.c_str());
  }
  if (!ws) fail("no sheet \"" + name + "\" could be added");
  ++sheets_;
  count_ = &counts_["xl/worksheets/sheet" + std::to_string(sheets_) + ".xml"];
  last_row_ = -1;
  worksheet_freeze_panes(ws, 1, 0);
  return ws;
}

lxw_format* Workbook::format(const std::string& num_format) {
  auto it = formats_.find(num_format);
  if (it != formats_.end()) return it->second;
  lxw_format* f = workbook_add_format(wb_);
  if (!f) fail(std::strerror(ENOMEM));
  format_set_num_format(f, num_format.c_str());
  formats_.emplace(num_format, f);
  return f;
}

void Workbook::text(lxw_worksheet* ws, int row, int col, std::string_view text) {
  if (row >= kMaxRows) fail("more than " + std::to_string(kMaxRows) + " rows for one sheet");
  // The library leaves out an empty text's cell, so it is not counted either.
  if (text.empty()) return;
  std::string t = utf8_text(text);
  counted(row);
  check(worksheet_write_string(ws, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col),
                                     t.c_str(), nullptr));
}

void Workbook::number(lxw_worksheet* ws, int row, int col, double value,
                      const std::string& num_format) {
  if (row >= kMaxRows) fail("more than " + std::to_string(kMaxRows) + " rows for one sheet");
  counted(row);
  check(worksheet_write_number(ws, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col),
                                     value, format(num_format)));
}

void Workbook::counted(int row) {
  ++count_->cells;
  if (row != last_row_) ++count_->rows;
  last_row_ = row;
}

void Workbook::field(lxw_worksheet* ws, int row, int col, std::string_view field) {
  FieldCell cell = field_cell(field);
  if (cell.kind == FieldCell::Kind::kNumber) {
    number(ws, row, col, cell.number, cell.format);
  } else if (cell.kind == FieldCell::Kind::kText) {
    text(ws, row, col, cell.text);
  }
}

void Workbook::begin_sheet(const std::string& sheet, const FinishedFile& file) {
  ws_ = new_sheet(sheet);
  file_ = &file;
  widest_.assign(file.layout.row.size(), 0);
  row_ = 0;
  progress_ = std::make_unique<Progress>(run_.console, name_);
}

void Workbook::sheet_line(std::string_view line, const TextReader& in) {
  if (row_ % kRowsPerLook == 0) progress_->reading(file_->name, in);
  const std::vector<int>& widths = row_ == 0 ? file_->layout.heading : file_->layout.row;
  for_each_cell(line, widths, [&](int col, std::string_view f) {
    std::string_view t = trim(f);
    if (static_cast<std::size_t>(col) < widest_.size()) {
      widest_[static_cast<std::size_t>(col)] =
          std::max(widest_[static_cast<std::size_t>(col)], t.size());
    }
    if (row_ == 0) {
      if (!t.empty()) text(ws_, row_, col, t);
    } else {
      field(ws_, row_, col, f);
    }
  });
  ++row_;
}

void Workbook::end_sheet() {
  progress_.reset();
  // Wide enough for every field and heading, so no number shows as "###".
  for (std::size_t c = 0; c < widest_.size(); ++c) {
    double w = static_cast<double>(std::max<std::size_t>(widest_[c], 6) + 2);
    check(worksheet_set_column(ws_, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), w,
                                     nullptr));
  }
  ws_ = nullptr;
  file_ = nullptr;
}

void Workbook::write_channels(const ChannelTable& table) {
  lxw_worksheet* ws = new_sheet("channels");
  std::vector<std::string> kinds = table.kind_names();
  std::vector<std::string> heading = {"Channel", "Volume", "Identification"};
  for (const std::string& k : kinds) {
    std::string t = is_spectrum(k) ? " period" : " time";
    for (const char* part : {" values", " time step", " step from"}) heading.push_back(k + part);
    heading.push_back(k + " first" + t);
    heading.push_back(k + " last" + t);
    heading.push_back(k + " peak");
    heading.push_back(k + " peak" + t);
    heading.push_back(k + " peak in");
  }
  // Later additions go after every column above, so a column keeps its place.
  std::size_t extra = heading.size();
  heading.push_back("Component");
  for (const std::string& k : kinds) {
    heading.push_back(k + " unit");
    heading.push_back(k + " unit as written");
  }
  for (std::size_t c = 0; c < heading.size(); ++c) text(ws, 0, static_cast<int>(c), heading[c]);
  const std::string times = decimals_format(3);
  int row = 1;
  for (const ChannelRow& r : table.rows()) {
    number(ws, row, 0, r.station, "0");
    text(ws, row, 1, "V" + std::to_string(r.volume) + (r.film ? " film" : ""));
    text(ws, row, 2, r.identification);
    int col = 3;
    for (const std::string& k : kinds) {
      const KindFacts* f = r.find(k);
      if (f) {
        number(ws, row, col, static_cast<double>(f->count), "0");
        if (f->step_from != StepSource::kNone) {
          number(ws, row, col + 1, float_as_written(f->step),
                 decimals_format(std::max(3, float_decimals(f->step))));
          text(ws, row, col + 2, step_source_word(f->step_from));
        }
        number(ws, row, col + 3, written_with(f->first_time, 3), times);
        number(ws, row, col + 4, written_with(f->last_time, 3), times);
        if (f->has_peak) {
          // The peak's own field gives its digits and its sign.
          FieldCell peak = field_cell(f->peak_text);
          bool digits = peak.kind == FieldCell::Kind::kNumber;
          number(ws, row, col + 5, digits ? peak.number : f->peak_value,
                 digits ? peak.format : std::string("General"));
          number(ws, row, col + 6, written_with(f->peak_time, 3), times);
          text(ws, row, col + 7, f->peak_column);
        }
      }
      col += 8;
    }
    text(ws, row, col++, r.shown_component());
    for (const std::string& k : kinds) {
      if (const KindFacts* f = r.find(k)) {
        text(ws, row, col, f->unit.shown());
        if (!f->unit.text.empty()) text(ws, row, col + 1, f->unit.text);
      }
      col += 2;
    }
    ++row;
  }
  for (std::size_t c = 0; c < heading.size(); ++c) {
    double w = c == 2       ? 60.0
               : c == extra ? 22.0
                            : static_cast<double>(std::max<std::size_t>(heading[c].size(), 8) + 2);
    check(worksheet_set_column(ws, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), w,
                                     nullptr));
  }
}

void Workbook::write_headers(const ChannelTable& table) {
  lxw_worksheet* ws = new_sheet("headers");
  text(ws, 0, 0, "File");
  text(ws, 0, 1, "Header line");
  if (lu_ < 0) lu_ = run_.nextlu();
  int row = 1;
  Progress progress(run_.console, name_);
  long long done = 0, files = static_cast<long long>(table.rows().size());
  std::set<std::string> listed;  // channels of one station number share their file
  for (const ChannelRow& r : table.rows()) {
    progress.step("header files", done++, files);
    std::string file = hdr_file_name(r.station, r.volume);
    if (!listed.insert(file).second) continue;
    if (run_.opnfil(lu_, file, "input", 2) != 0) {
      run_.nerrmsg("Could not read back \"" + file + "\" to write its lines in " + name_, 2);
    }
    TextReader& in = run_.units.reader(lu_);
    std::string_view line;
    while (in.next_line(line)) {
      text(ws, row, 0, file);
      text(ws, row, 1, line);
      ++row;
    }
    run_.units.close(lu_);
  }
  check(worksheet_set_column(ws, 0, 0, 14, nullptr));
  check(worksheet_set_column(ws, 1, 1, 84, nullptr));
}

std::string Workbook::finish(const ChannelTable& table) {
  write_channels(table);
  write_headers(table);
  // The file is made here, through the run's own file opening, so that a folder that
  // refuses it is reported as for every other output (the library would only say that
  // it failed); the library then writes it from the start.
  int err = 0;
  std::unique_ptr<ByteSink> made = run_.fs.create_new(temp_, err);
  if (!made && (err == kErrNotRegular || err == kErrProtected)) {
    drop();
    run_.opener.writable_name(temp_);
  }
  if (!made || !made->close()) fail(std::strerror(made ? made->error() : err));
  made.reset();
  lxw_workbook* wb = wb_;
  wb_ = nullptr;  // closed, whatever comes of it
  lxw_error e = LXW_NO_ERROR;
  // The library packs the sheets in one call and tells nothing on its way.
  Progress progress(run_.console, name_);
  progress.step("packing the sheets", 0, 0);
  {
    std::lock_guard<std::mutex> turn(library_turns());
    e = workbook_close(wb);
  }
  if (e != LXW_NO_ERROR) fail(lxw_strerror(e));
  // The library wrote the file on the disk itself; that it can be opened is asked first.
  if (!run_.fs.open_read(temp_, err)) fail(std::strerror(err));
  std::string fault =
      zip_fault(*ZipContainer::file(native_), counts_, [&](long long done, long long all) {
        progress.step("checking what was written", done, all);
      });
  // The library cannot tell that its own temporary files were cut short.
  if (!fault.empty()) fail(fault);
  // What stands at the name now is checked again: the run took its time.
  if (!unwritable(run_.fs, name_, run_.opener.inputs()).empty()) {
    drop();
    run_.opener.writable_name(name_);
  }
  if (!run_.fs.rename(temp_, name_, err)) fail(std::strerror(err));
  native_.clear();
  return "File " + name_ + " written as a workbook of " + std::to_string(sheets_) + " sheets.";
}

}  // namespace quintrel
