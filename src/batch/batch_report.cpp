/*
 * Turns the reports of a batch into text: a console line and a CSV row for each, and a progress
 * line that is rewritten in place. The reports are only read, so the functions need no order among
 * themselves; the one state kept between calls is the width of the last progress line. A volume
 * kind outside 1 to 3 and a negative channel count stand for unknown, and each output has its own
 * way to show them. The status words and short input names are shared with the index page and the
 * plan, so a change of wording shows there too.
 */
#include "batch/batch_report.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

#include "csv/csv_twin.h"
#include "support/fixed_io/fixed_io.h"
#include "support/text.h"

namespace quintrel {

// The switch has no default, so a compiler can warn when a new status lacks its word. The words
// also appear in the CSV table and, with dashes for blanks, as row classes of the index page.
std::string_view status_word(FileStatus status) {
  switch (status) {
    case FileStatus::kOk:
      return "ok";
    case FileStatus::kFailed:
      return "failed";
    case FileStatus::kSkipped:
      return "skipped";
    case FileStatus::kPassedOver:
      return "passed over";
    case FileStatus::kDoneEarlier:
      return "done earlier";
    case FileStatus::kNotStarted:
      break;
  }
  return "not started";
}

std::string last_console_message(std::string_view console_text) {
  std::string_view found;
  std::size_t start = 0;
  while (start < console_text.size()) {
    std::size_t end = console_text.find('\n', start);
    // A last line without a line break still counts.
    if (end == std::string_view::npos) end = console_text.size();
    std::string_view line = console_text.substr(start, end - start);
    std::size_t cr = line.find_last_of('\r');
    if (cr != std::string_view::npos) line.remove_prefix(cr + 1);  // what an overprint leaves
    line = trim_right(line);
    // Lines set in by two blanks say where the error was met, or the system's reason.
    bool set_in = line.starts_with("  ");
    if (!trim(line).empty() && !set_in && line != "*Terminating*") found = line;
    start = end + 1;
  }
  return std::string(found);
}

namespace {

// The empty text leaves the CSV cell blank; summary_lines puts "--" in its place.
std::string kind_of(const FileReport& r) {
  return r.nVol >= 1 && r.nVol <= 3 ? "V" + std::to_string(r.nVol) : "";
}

}  // namespace

std::string short_inputs(const FileReport& r) {
  if (r.more.empty()) return r.file;
  return r.file + " and " + std::to_string(r.more.size()) + " more";
}

// Names every file of a joined record for the CSV table, where short_inputs would give only the
// first and a count.
std::string all_inputs(const FileReport& r) {
  std::string text = r.file;
  for (const std::string& m : r.more) text += " + " + m;
  return text;
}

std::vector<std::string> summary_lines(const std::vector<FileReport>& reports) {
  std::size_t width = 0;
  // The width is taken over the same short names that are printed, so no name is longer than its
  // column.
  for (const FileReport& r : reports) width = std::max(width, short_inputs(r).size());
  std::vector<std::string> lines;
  lines.reserve(reports.size());
  for (const FileReport& r : reports) {
    std::string kind = kind_of(r);
    // An unknown channel count of -1 is printed as 0 here, unlike in the CSV table, which leaves
    // it blank.
    lines.push_back(fit(short_inputs(r), width) + "  " + (kind.empty() ? "--" : kind) + "  " +
                    format_int(std::max(r.channels, 0), 2) + " channels  " + r.message);
  }
  return lines;
}

std::string csv_field(std::string_view text) {
  std::string field;
  append_csv_text(field, text);
  return field;
}

// Entries "cm", "cm", "cm" give "cm" alone. As soon as one differs all are listed, repeats
// included, so that each keeps its channel's place.
std::string joined_entries(const std::vector<std::string>& entries) {
  if (entries.empty()) return "";
  bool same = std::all_of(entries.begin(), entries.end(),
                          [&](const std::string& e) { return e == entries[0]; });
  if (same) return entries[0];
  std::string text = entries[0];
  for (std::size_t i = 1; i < entries.size(); ++i) text += std::string(kChannelJoin) + entries[i];
  return text;
}

std::string summary_table(const std::vector<FileReport>& reports) {
  // The twelve names here and the twelve fields of each row below have to stay in the same order.
  // The volume, channels and status go in without csv_field, as none of them can hold a comma or a
  // quote.
  std::string table =
      "input,folder,volume,channels,rows,status,message,station,start time,components,units,"
      "peaks\r\n";
  for (const FileReport& r : reports) {
    std::string channels = r.channels >= 0 ? std::to_string(r.channels) : "";
    // The message column is filled only for these three states; for the others the status column
    // says enough.
    bool failure = r.status == FileStatus::kFailed || r.status == FileStatus::kSkipped ||
                   r.status == FileStatus::kPassedOver;
    table += csv_field(all_inputs(r)) + ',' + csv_field(r.folder) + ',' + kind_of(r) + ',' +
             channels + ',' + csv_field(r.rows) + ',' + std::string(status_word(r.status)) + ',' +
             (failure ? csv_field(r.message) : "") + ',' + csv_field(r.record.station) + ',' +
             csv_field(r.record.start_time) + ',' + csv_field(r.record.components) + ',' +
             csv_field(r.record.units) + ',' + csv_field(r.record.peaks) + "\r\n";
  }
  return table;
}

std::string progress_text(std::size_t done, std::size_t total, std::size_t failed, double seconds,
                          std::size_t converted, std::size_t waiting) {
  char elapsed[32];
  std::snprintf(elapsed, sizeof elapsed, "%.1f", seconds);
  std::string text = "quintrel-batch: " + std::to_string(done) + "/" + std::to_string(total) +
                     " done, " + std::to_string(failed) + " failed, " + elapsed + " s";
  // The time left is the elapsed time per converted file times the files waiting: 30 s for 6
  // converted with 4 waiting gives "about 20 s left". Without a converted file there is no rate,
  // and the test also prevents a division by zero.
  if (converted > 0 && waiting > 0) {
    char rest[48];
    std::snprintf(rest, sizeof rest, ", about %.0f s left",
                  seconds / static_cast<double>(converted) * static_cast<double>(waiting));
    text += rest;
  }
  return text;
}

void ProgressLine::show(std::size_t done, std::size_t total, std::size_t failed, double seconds,
                        std::size_t converted, std::size_t waiting) {
  std::string text = progress_text(done, total, failed, seconds, converted, waiting);
  std::size_t width = text.size();
  // The carriage return does not erase, so a shorter text is padded over the old one: 55
  // characters after 60 get 5 blanks. width_ keeps the length without the padding, or the line
  // would never become shorter again.
  if (text.size() < width_) text.append(width_ - text.size(), ' ');
  width_ = width;
  err_ << '\r' << text << std::flush;
}

// Moves off the progress line, so that what is printed next does not run on behind it.
void ProgressLine::finish() {
  err_ << '\n' << std::flush;
}

}  // namespace quintrel
