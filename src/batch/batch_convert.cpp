// The run sees the temporary folder as its current directory, with the input
// file in it (RedirectFileSystem), and gets a console of its own with an empty
// standard input, so it never waits for an answer.
#include "batch/batch_convert.h"

#include <fstream>
#include <sstream>

#include "batch/batch_folder.h"
#include "columns/channel_table.h"
#include "driver/command_line.h"
#include "driver/quintrel_run.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/redirect_file_system.h"
#include "platform/stop.h"
#include "support/temporary_files.h"
#include "support/text.h"

namespace quintrel {

// The test is made on a lowered copy without trailing blanks, but the name is returned as it was
// written: "Help" gives "./Help".
std::string run_word(const std::string& name) {
  std::string first(trim_right(lowered(name)));
  bool help =
      first == "help" || first == "-h" || first == "--help" || (!first.empty() && first[0] == '?');
  return help || is_program_word(name) ? "./" + name : name;
}

namespace {

// A file that cannot be opened gives an empty text, which lets the search for a message in
// convert_in_temp go on to its next source.
std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

void take_facts(const ChannelTable& table, FileReport& r) {
  r.record.station = table.station;
  r.record.start_time = table.start_time;
  std::vector<std::string> components, units, peaks;
  for (const ChannelRow& row : table.rows()) {
    components.push_back(row.shown_component());
    std::string unit, peak;
    // Each channel gives one entry to each list, also when it has several kinds; these are joined
    // within the entry by kKindJoin, so the lists stay in step with each other.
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

void convert_in_temp(const Job& job, bool csv, bool xlsx, bool plot, bool facts, FileReport& r,
                     const Interrupt* stop) {
  RealFileSystem folder(job.temp), source;
  source.watch(stop);
  // An input without a source of its own is read from disk through `source`, which is the one that
  // watches `stop`.
  FileSystem& from = job.source ? *job.source : source;
  // The batch's own threads are the parallelism: each run goes in turn.
  std::vector<std::string> words{run_word(job.name)};
  for (const Job::More& m : job.more) words.push_back(run_word(m.name));
  words.push_back("--inline");
  if (csv) words.push_back("csv");
  if (xlsx) words.push_back("xlsx");
  if (plot) words.push_back("plot");
  // `folder`, `from` and `source` are declared before `fs` and so outlive it, as they must while
  // the run reads and writes through it.
  RedirectFileSystem fs(folder, job.name, from, job.input);
  for (const Job::More& m : job.more) fs.add_input(m.name, m.source ? *m.source : source, m.input);
  std::ostringstream shown, failures;
  std::istringstream no_answer;
  Console console(shown, failures, no_answer);
  SystemClock clock;
  ChannelTable table;
  RunReport run = run_quintrel_report(words, console, fs, clock, nullptr, facts ? &table : nullptr,
                                      TemporaryFiles::kRunBudget);
  r.nVol = run.nVol;
  r.channels = run.channels;
  if (run.status != 0) {
    r.status = FileStatus::kFailed;
    // Where a failure was shown, or else the last word of the log.
    r.message = last_console_message(failures.str());
    if (r.message.empty()) r.message = last_console_message(shown.str());
    if (r.message.empty())
      r.message = last_console_message(file_text(below(job.temp, "quintrel.log")));
    if (r.message.empty()) r.message = "failed with exit status " + std::to_string(run.status);
    return;
  }
  r.rows = run.rows;
  if (facts) take_facts(table, r);
  // The marker is written only after a run with status 0 and after the facts are in `r`, because
  // it stores them. If it cannot be written the conversion counts as failed; the message names the
  // final folder, not the temporary one.
  if (!write_marker(job.temp, r)) {
    r.status = FileStatus::kFailed;
    r.message = "cannot write " + below(r.folder, kDoneMarker);
    return;
  }
  r.status = FileStatus::kOk;
  r.message = "ok";
}

}  // namespace quintrel
