// A plain table: the batch's summary as a page, each record's name its link.
// Like the records' pages it needs no network and runs no script.
#include "batch/batch_index.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "plot/plot_page.h"
#include "plot/plot_svg.h"
#include "batch/batch_report.h"
#include "platform/file_system.h"
#include "platform/output_rule.h"
#include "support/text.h"

namespace quintrel {

namespace {

// Trailing slashes go first, so "out/CIWLT_V2/" gives "CIWLT_V2" rather than "". Without any slash
// find_last_of returns npos, and npos + 1 wraps to 0, which keeps the whole text.
std::string last_part(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p.substr(p.find_last_of('/') + 1);
}

// What is there counts, whichever batch converted it.
std::string converted_line(const std::vector<FileReport>& reports) {
  // With five reports, two of them kOk and one kDoneEarlier, the line reads "3 of 5 converted (1
  // earlier)."
  std::size_t now = 0, earlier = 0;
  for (const FileReport& r : reports) {
    now += r.status == FileStatus::kOk ? 1 : 0;
    earlier += r.status == FileStatus::kDoneEarlier ? 1 : 0;
  }
  std::string line =
      std::to_string(now + earlier) + " of " + std::to_string(reports.size()) + " converted";
  if (earlier > 0) line += " (" + std::to_string(earlier) + " earlier)";
  return line + ".";
}

// A row's class: its status, "done earlier" as one word.
std::string row_class(std::string_view status) {
  // A blank would split the class attribute into two classes. The style rule tr.failed in
  // batch_index_html depends on the word for kFailed staying "failed".
  std::string c(status);
  std::replace(c.begin(), c.end(), ' ', '-');
  return c;
}

}  // namespace

// One entry is pushed for every report, "" included, because batch_index_html pairs pages and
// reports by their place.
std::vector<std::string> record_pages(FileSystem& dir, const std::vector<FileReport>& reports) {
  std::vector<std::string> pages;
  for (const FileReport& r : reports) {
    // The run names its page after its input's name, lower-cased as it takes it.
    std::string named = r.named_from.empty() ? last_part(r.file) : r.named_from;
    // `dir` is the output directory itself, so only the last part of the folder belongs in the
    // link; the same text serves for the lookup on disk and for the href.
    std::string link = last_part(r.folder) + "/" + plot_page_name(lowered(named));
    // A report without a folder would give a link that begins with "/", so it is ruled out before
    // the disk is asked.
    bool there = !r.folder.empty() && dir.is_regular(link);
    pages.push_back(there ? link : "");
  }
  return pages;
}

std::string batch_index_html(const std::vector<FileReport>& reports,
                             const std::vector<std::string>& pages) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<title>quintrel-batch</title>\n<style>body{font-family:sans-serif;margin:16px}"
      "table{border-collapse:collapse}td,th{border:1px solid #bbb;padding:2px 6px}"
      "th{background:#eee}td.n{text-align:right}tr.failed td{color:#a00}</style>\n"
      "</head>\n<body>\n<h1>Records</h1>\n<p>" +
      converted_line(reports) +
      "</p>\n<table class=\"records\">\n"
      "<tr><th>File</th><th>Volume</th><th>Channels</th><th>Status</th><th>Message</th></tr>\n";
  for (std::size_t i = 0; i < reports.size(); ++i) {
    const FileReport& r = reports[i];
    // `pages` may be shorter than `reports`; the rows past its end are written without a link.
    std::string page = i < pages.size() ? pages[i] : "";
    std::string status(status_word(r.status));
    out += "<tr class=\"" + row_class(status) + "\"><td>";
    if (!page.empty()) out += "<a href=\"" + file_href(page) + "\">";
    append_escaped(out, short_inputs(r));
    if (!page.empty()) out += "</a>";
    // A volume kind outside 1 to 3 is shown as "--" and a negative channel count as an empty cell,
    // so a row that was never converted keeps all its five cells.
    bool named = r.nVol >= 1 && r.nVol <= 3;
    out += "</td><td>" + (named ? "V" + std::to_string(r.nVol) : std::string("--")) +
           "</td><td class=\"n\">" + (r.channels >= 0 ? std::to_string(r.channels) : "") +
           "</td><td>" + status + "</td><td>";
    append_escaped(out, r.message);
    out += "</td></tr>\n";
  }
  out += "</table>\n</body>\n</html>\n";
  return out;
}

// Both names are checked before anything is opened, so a refusal leaves the directory as it was.
// The text goes to "index.html.part" first, and a write that fails midway leaves an earlier index
// page intact.
std::string write_batch_index(FileSystem& dir, const std::vector<FileReport>& reports,
                              std::span<const FileId> inputs) {
  std::string text = batch_index_html(reports, record_pages(dir, reports));
  OutputName page = check_output(dir, kBatchIndexName, inputs);
  if (!page.refusal.empty()) return page.refusal;
  OutputName temp = check_output(dir, page.path + ".part", inputs);
  if (!temp.refusal.empty()) return temp.refusal;
  int err = 0;
  std::unique_ptr<ByteSink> sink = dir.open_write(temp.path, false, err);
  if (!sink) return std::strerror(err > 0 ? err : EIO);
  bool written = sink->write(text.data(), text.size());
  err = sink->error();
  // The sink is closed even after a failed write. The error of the close is taken only when the
  // write had succeeded, so the first failure is the one told.
  if (!sink->close() && written) {
    written = false;
    err = sink->error();
  }
  // The rename would replace whatever took the name meanwhile.
  std::string why = written ? unwritable(dir, page.path, inputs) : "";
  if (!why.empty()) {
    dir.remove(temp.path);
    return refused_output(kBatchIndexName, why);
  }
  if (written && dir.rename(temp.path, page.path, err)) return "";
  // Reached when the write, the close or the rename failed. The partial file is removed, and EIO
  // stands in when no error number was given.
  dir.remove(temp.path);
  return std::strerror(err > 0 ? err : EIO);
}

}  // namespace quintrel
