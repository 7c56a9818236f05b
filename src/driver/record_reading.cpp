/*
 * Runs the conversion's reading steps on a private console, whose output goes to a string and
 * whose input is empty, so a prompt meets the end of input at once. The splitter goes through the
 * file first and, when it finds a response file, vol3_quintrel takes over; both work on one run,
 * which carries the caller's sink. When a stop without a reason of its own ends the reading, the
 * failure is looked up in the captured console text.
 */
#include "driver/record_reading.h"

#include <sstream>
#include <vector>

#include "batch/batch_report.h"
#include "driver/channel_splitter.h"
#include "driver/run_extras.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/stop.h"
#include "spectra/v3_conversion.h"
#include "support/command_runner.h"
#include "support/run.h"
#include "support/text.h"

namespace quintrel {

ReadFailure failure_shown(const std::string& console_text) {
  ReadFailure f;
  f.message = last_console_message(console_text);
  if (f.message.empty()) return f;
  // The lines set in by two blanks after the message say where it was met.
  std::vector<std::string> lines;
  std::istringstream in(console_text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Searched from the end, as the same text may have been shown earlier; the last match settles
  // it, even when no indented line follows and `where` stays empty.
  for (std::size_t i = lines.size(); i-- > 0;) {
    if (trim_right(lines[i]).find(f.message) == std::string::npos) continue;
    if (i + 1 < lines.size() && lines[i + 1].rfind("  ", 0) == 0 &&
        !trim_right(lines[i + 1]).empty()) {
      std::string_view w = trim_right(lines[i + 1]);
      while (!w.empty() && w.front() == ' ') w.remove_prefix(1);
      f.where = std::string(w);
    }
    break;
  }
  return f;
}

std::optional<ReadFailure> read_record(FileSystem& fs, const std::string& name, RecordSink& sink,
                                       ChannelTable* table) {
  std::ostringstream shown;
  std::istringstream no_answer;
  Console console(shown, no_answer);
  SystemClock clock;
  Run run(console, fs, clock);
  run.sink = &sink;
  RunExtras extras(run, table);
  try {
    // The log the messages go to besides the console, as in a conversion; its lines are dropped.
    int lulog = run.nextlu();
    if (run.opnfil(lulog, "quintrel.log", "output", 42) == 0) run.mesag("Initialize", -lulog);
    int luin = run.nextlu();
    if (run.opnfil(luin, name, "input", 2) != 0) {
      ReadFailure f{"Input file couldnt be opened", "", true};
      return f;
    }
    ChannelSplitter splitter(run, name, 0);
    if (splitter.split(luin) == ChannelSplitter::Outcome::kResponse) {
      // vol3_quintrel is given the file's name and not this unit, so the unit is closed first.
      run.units.close(luin);
      FileDeleter none(run.temporaries, run.outputs);
      vol3_quintrel(run, name, none, 0);
    }
    run.units.drop_all();
  } catch (const Stop& stop) {
    run.units.drop_all();
    console.finish();
    // A stop that only says the run ends follows the message that says why.
    std::string_view what = trim_right(stop.what());
    if (what.empty() || what == "Stopping.." || what == "Stop - Program terminated.") {
      return failure_shown(shown.str());
    }
    std::string_view where = stop.where();
    while (!where.empty() && where.front() == ' ') where.remove_prefix(1);
    // The blanks around `where` go, so it has the same form as one found by failure_shown.
    return ReadFailure{std::string(what), std::string(trim_right(where))};
  }
  return std::nullopt;
}

}  // namespace quintrel
