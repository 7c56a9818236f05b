// The run sees the temporary folder as its current directory, with the input
// file in it (RedirectFileSystem), and gets a console of its own with an empty
// standard input, so it never waits for an answer.
#include "batch/batch_convert.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "batch/batch_folder.h"
#include "columns/channel_table.h"
#include "columns/hdr_file.h"
#include "driver/command_line.h"
#include "driver/quintrel_run.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/held_temporaries.h"
#include "platform/redirect_file_system.h"
#include "platform/stop.h"
#include "platform/text_file.h"
#include "support/fixed_io/fixed_io.h"
#include "support/text.h"
#include "volume/volume_layout.h"

namespace quintrel {

namespace {

// The volume kind named by the file's first line, by the single program's own rule.
int volume_of(FileSystem& from, const std::string& input) {
  int err = 0;
  std::unique_ptr<ByteSource> source = from.open_read(input, err);
  if (!source) return 0;
  try {
    TextReader reader(std::move(source), input);
    std::string_view line;
    if (!reader.next_line(line)) return 0;
    return volume_word(lowered(fit(line, kLineWidth)));
  } catch (const Stop&) {
    return 0;
  }
}

}  // namespace

std::string run_word(const std::string& name) {
  std::string first(trim_right(lowered(name)));
  bool help =
      first == "help" || first == "-h" || first == "--help" || (!first.empty() && first[0] == '?');
  return help || is_program_word(name) ? "./" + name : name;
}

std::string rows_of(const RedirectFileSystem& fs) {
  std::set<std::string> seen;
  std::vector<long> counts;
  for (const std::string& name : fs.written()) {
    if (!is_column_file(name) || !seen.insert(name).second) continue;
    long rows = fs.rows_written(name);
    if (rows >= 0) counts.push_back(rows);
  }
  if (counts.empty()) return "";
  bool same = std::all_of(counts.begin(), counts.end(), [&](long n) { return n == counts[0]; });
  std::string text = std::to_string(counts[0]);
  for (std::size_t i = 1; !same && i < counts.size(); ++i) text += "/" + std::to_string(counts[i]);
  return text;
}

namespace {

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

bool is_column_file(const std::string& name) {
  std::size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || name.find('/') != std::string::npos) return false;
  std::string ext = lowered(name.substr(dot + 1));
  bool digits = ext.size() == 3 &&
                std::all_of(ext.begin(), ext.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (digits) return !(dot == 5 && lowered(name.substr(1, 4)) == "_chn");  // "A_chn.001"
  for (const char* kind : {"acc", "vel", "dis", "ac1", "sa", "sv", "sd", "psv"}) {
    if (ext == kind) return true;
  }
  return false;
}

std::string last_log_line(const std::string& log_text) {
  return last_console_message(log_text);
}

void take_facts(const ChannelTable& table, FileReport& r) {
  r.record.station = table.station;
  r.record.start_time = table.start_time;
  std::vector<std::string> components, units, peaks;
  for (const ChannelRow& row : table.rows()) {
    components.push_back(row.shown_component());
    std::string unit, peak;
    for (std::size_t k = 0; k < row.kinds.size(); ++k) {
      std::string join(k == 0 ? "" : kKindJoin);
      unit += join + row.kinds[k].unit.shown();
      peak += join + row.kinds[k].signed_peak();
    }
    units.push_back(unit);
    peaks.push_back(peak);
  }
  r.record.components = joined_entries(components);
  r.record.units = joined_entries(units);
  r.record.peaks = joined_entries(peaks);
}

void convert_in_temp(const Job& job, bool csv, bool xlsx, bool plot, bool facts, FileReport& r) {
  RealFileSystem disk(job.temp), source;
  FileSystem& from = job.source ? *job.source : source;
  r.nVol = volume_of(from, job.input);
  // The batch's own threads are the parallelism: each run goes in turn.
  std::vector<std::string> words{run_word(job.name)};
  for (const Job::More& m : job.more) words.push_back(run_word(m.name));
  words.push_back("--inline");
  if (csv) words.push_back("csv");
  if (xlsx) words.push_back("xlsx");
  if (plot) words.push_back("plot");
  HeldTemporaries folder(disk, HeldTemporaries::kRunBudget);
  RedirectFileSystem fs(folder, job.name, from, job.input);
  for (const Job::More& m : job.more) fs.add_input(m.name, m.source ? *m.source : source, m.input);
  std::ostringstream shown, failures;
  std::istringstream no_answer;
  Console console(shown, failures, no_answer);
  SystemClock clock;
  ChannelTable table;
  int status =
      run_quintrel_report(words, console, fs, clock, nullptr, facts ? &table : nullptr).status;
  folder.keep_on_disk();  // what a stopped run leaves, before its folder is looked at

  r.channels =
      static_cast<int>(std::count_if(fs.written().begin(), fs.written().end(),
                                     [](const std::string& n) { return is_hdr_file_name(n); }));
  if (status != 0) {
    r.status = FileStatus::kFailed;
    // Where a failure was shown, or else the last word of the log.
    r.message = last_console_message(failures.str());
    if (r.message.empty()) r.message = last_console_message(shown.str());
    if (r.message.empty()) r.message = last_log_line(file_text(below(job.temp, "quintrel.log")));
    if (r.message.empty()) r.message = "failed with exit status " + std::to_string(status);
    return;
  }
  r.rows = rows_of(fs);
  if (facts) take_facts(table, r);
  if (!write_marker(job.temp, r)) {
    r.status = FileStatus::kFailed;
    r.message = "cannot write " + below(r.folder, kDoneMarker);
    return;
  }
  r.status = FileStatus::kOk;
  r.message = "ok";
}

}  // namespace quintrel
