// A plain table: the batch's summary as a page, each record's name its link.
// Like the records' pages it needs no network and runs no script.
#include "driver/batch_index.h"

#include <cerrno>
#include <cstring>

#include "columns/plot_page.h"
#include "driver/batch_runner.h"
#include "support/file_system.h"

namespace quintrel {

std::string batch_index_html(const std::vector<FileReport>& reports,
                             const std::vector<std::string>& pages) {
  std::size_t ok = 0;
  for (const FileReport& r : reports) ok += r.ok ? 1 : 0;
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<title>quintrel-batch</title>\n<style>body{font-family:sans-serif;margin:16px}"
      "table{border-collapse:collapse}td,th{border:1px solid #bbb;padding:2px 6px}"
      "th{background:#eee}td.n{text-align:right}tr.failed td{color:#a00}</style>\n"
      "</head>\n<body>\n<h1>Records</h1>\n<p>" +
      std::to_string(ok) + " of " + std::to_string(reports.size()) +
      " converted.</p>\n<table class=\"records\">\n"
      "<tr><th>File</th><th>Volume</th><th>Channels</th><th>Status</th></tr>\n";
  for (std::size_t i = 0; i < reports.size(); ++i) {
    const FileReport& r = reports[i];
    // A `pages` shorter than `reports` is allowed: a row past its end gets no link, just like one
    // whose entry is empty.
    std::string page = i < pages.size() ? pages[i] : "";
    out += r.ok ? "<tr class=\"ok\"><td>" : "<tr class=\"failed\"><td>";
    if (!page.empty()) {
      out += "<a href=\"" + file_href(page) + "\">";
    }
    append_escaped(out, r.file);
    if (!page.empty()) out += "</a>";
    // The volume shows only for a converted record with a kind from 1 to 3: nVol 2 gives "V2",
    // while nVol 0 or an unconverted file gives "--".
    bool named = r.converted && r.nVol >= 1 && r.nVol <= 3;
    out += "</td><td>" + (named ? "V" + std::to_string(r.nVol) : std::string("--")) +
           "</td><td class=\"n\">" + std::to_string(r.channels) + "</td><td>";
    append_escaped(out, r.message);
    out += "</td></tr>\n";
  }
  out += "</table>\n</body>\n</html>\n";
  return out;
}

// The text goes to "index.html.part" first and takes the final name only after a good write and
// close, so a failed write leaves an earlier index untouched.
std::string write_batch_index(FileSystem& dir, const std::vector<FileReport>& reports,
                              const std::vector<std::string>& pages) {
  std::string text = batch_index_html(reports, pages);
  std::string temp = std::string(kBatchIndexName) + ".part";
  int err = 0;
  std::unique_ptr<ByteSink> sink = dir.open_write(temp, false, err);
  if (!sink) return std::strerror(err);
  bool written = sink->write(text.data(), text.size());
  // Read before the close, so that a failed write keeps its own reason; the close's error is taken
  // only when the write went well.
  err = sink->error();
  if (!sink->close() && written) {
    written = false;
    err = sink->error();
  }
  // After a failed write or close the rename is not tried, and `err` still holds that reason.
  if (written && dir.rename(temp, kBatchIndexName, err)) return "";
  dir.remove(temp);
  // An empty result means success, so a failure without an error number is reported as EIO.
  return std::strerror(err != 0 ? err : EIO);
}

}  // namespace quintrel
