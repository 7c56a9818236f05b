// The twin is made from the file on disk, not from the writer's values, so it
// holds exactly the texts a reader of the fixed-column file sees. Each line is
// cut by the field widths of its layout, never at blanks: values that fill
// their field touch their neighbours ("-5.220555-10.468224"). One line is in
// memory at a time, and each record is formatted straight into the output buffer.
// Data fields are written as the numbers they stand for: the reader of the
// fixed-column files ignores blanks and takes "D" and bare-sign exponents, a
// spreadsheet takes none of these and would keep such a cell as text.
#include "csv/csv_twin.h"

#include <algorithm>

#include "support/fixed_io/fixed_io.h"
#include "support/run.h"
#include "support/text.h"

namespace quintrel {

std::string csv_twin_name(const std::string& name) {
  return name + ".csv";
}

namespace {

// A number as every spreadsheet reads one: a sign, digits with at most one point,
// an exponent with its "E".
bool is_plain_number(std::string_view t) {
  std::size_t i = 0, digits = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  for (bool point = false; i < t.size(); ++i) {
    if (is_digit(t[i])) {
      ++digits;
    } else if (t[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  if (i == t.size()) return true;
  if (t[i] != 'e' && t[i] != 'E') return false;
  if (++i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t first = i;
  while (i < t.size() && is_digit(t[i])) ++i;
  return i > first && i == t.size();
}

}  // namespace

bool reads_as_formula(std::string_view text) {
  return !text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos &&
         !is_plain_number(text);
}

void append_csv_text(std::string& out, std::string_view text) {
  // The apostrophe is the mark spreadsheets themselves put before a text typed to
  // look like a formula; on import it stays in the cell, visibly.
  std::string_view mark = reads_as_formula(text) ? "'" : "";
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out.append(mark);
    out.append(text);
    return;
  }
  out += '"';
  out.append(mark);
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void append_csv_field(std::string& out, std::string_view text) {
  append_csv_text(out, trim(text));
}

void append_csv_value(std::string& out, std::string_view text) {
  std::string_view t = trim(text);
  if (t.empty() || append_number_text(out, t)) return;
  append_csv_field(out, t);
}

void append_csv_record(std::string& out, std::string_view line, std::span<const int> widths,
                       bool values) {
  for_each_cell(line, widths, [&](int i, std::string_view field) {
    if (i > 0) out += ',';
    if (values) {
      append_csv_value(out, field);
    } else {
      append_csv_field(out, field);
    }
  });
  // RFC 4180 records end in CRLF; spreadsheets on every platform take it.
  out += "\r\n";
}

void CsvTwin::begin(const FinishedFile& file, int ktest) {
  name_ = file.name;
  twin_ = csv_twin_name(file.name);
  layout_ = &file.layout;
  heading_ = true;
  rows_ = 0;
  if (ktest >= 1) run_.console.line(" >>In write_csv_twin, file= " + twin_);
  if (lu_ < 0) lu_ = run_.nextlu();
  if (run_.opnfil(lu_, twin_, "output", 42) != 0) {
    run_.nerrmsg("Could not open CSV file \"" + twin_ + "\" for writing", 2);
  }
}

void CsvTwin::line(std::string_view line) {
  TextWriter& out = run_.units.writer(lu_);
  append_csv_record(out.direct(), line, heading_ ? layout_->heading : layout_->row, !heading_);
  out.done_direct();
  if (!heading_) ++rows_;
  heading_ = false;
}

std::string CsvTwin::end(int ktest) {
  run_.units.close(lu_);
  if (ktest >= 1) run_.console.line(" <<Lv write_csv_twin");
  return "File " + twin_ + " written as the CSV twin of " + name_ + " (" + std::to_string(rows_) +
         (rows_ == 1 ? " row)." : " rows).");
}

}  // namespace quintrel
