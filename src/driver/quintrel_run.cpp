// Start-up, the choice of road by volume kind, and the closing steps. Every
// early end arrives here as a Stop; this is where its message is shown and the
// exit status chosen.
#include "driver/quintrel_run.h"

#include <exception>
#include <optional>

#include "columns/channel_table.h"
#include "columns/workbook.h"
#include "driver/channel_splitter.h"
#include "driver/command_line.h"
#include "spectra/response_road.h"
#include "support/command_runner.h"
#include "support/file_system.h"
#include "support/output_names.h"
#include "support/run.h"
#include "support/stop.h"
#include "support/text.h"

namespace quintrel {

namespace {

// Words without a file name are a mistake, not a request: the usage text, then a
// failure that says what was missing.
[[noreturn]] void show_usage(Console& console, const CommandLine& cl) {
  for (const std::string& line : usage_lines()) console.line(line);
  if (cl.full_help) {
    for (const std::string& line : full_help_lines()) console.line(line);
  }
  const char* last = " o The original headers are saved as separate files.";
  if (!cl.no_name) stop_run(last, 0);
  console.line(last);
  stop_run(no_name_line(cl.first_word));
}

// A word that names an existing file was most likely meant as a second input.
void note_ignored_words(Run& run, const CommandLine& cl) {
  for (const std::string& word : cl.ignored) {
    bool found = false;
    std::string name = lowered(trim_right(word));
    if (!name.empty()) resolve_name(run.fs, name, &found);
    run.console.error_line(ignored_word_line(word, found));
  }
}

// The workbook, when asked for, is the last file of a run: it gathers the others.
void write_workbook(Run& run) {
  if (run.workbook) run.mesag(run.workbook->finish(*run.channels), 2);
}

void convert(Run& run, const CommandLine& cl) {
  run.csv_twins = cl.csv;
  ChannelTable table;
  std::optional<Workbook> workbook;
  if (cl.xlsx) {
    run.channels = &table;
    workbook.emplace(run, output_names(cl.infile).with(".xlsx"));
    run.workbook = &*workbook;
  }
  struct Unset {  // the table and the workbook go with this call
    Run& run;
    ~Unset() {
      run.workbook = nullptr;
      run.channels = nullptr;
    }
  } unset{run};
  int lulog = run.nextlu();
  if (run.opnfil(lulog, "quintrel.log", "output", cl.log_kontrl) != 0) {
    stop_run("Error opening log file: Stop");
  }
  run.mesag("Initialize", -lulog);
  run.mesag(identification_line(cl.infile), 2);
  int luin = run.nextlu();
  if (run.opnfil(luin, cl.infile, "input", 2) != 0) stop_run("Input file couldnt be opened");
  if (run.workbook) run.workbook->prepare();

  FileDeleter runner(run.fs);
  ChannelSplitter splitter(run, cl.infile, cl.ktest);
  if (splitter.split(luin) == ChannelSplitter::Outcome::kResponse) {
    // The V3 road opens the file again from its start; a pipe would wait for ever.
    if (!run.units.reader(luin).source().rereadable()) {
      stop_run("*Error - V3 file " + cl.infile +
               " is not a regular file and cannot be read a second time; stop");
    }
    run.units.close(luin);
    vol3_quintrel(run, cl.infile, runner, cl.ktest);
    write_workbook(run);
    stop_run(" ", 0);
  }
  run.mesag(
      fit("Headers for each channel are in file ChnNNNv" + std::to_string(splitter.nVol()) + ".hdr",
          80),
      2);
  runner.run("del ?_chn.???");
  write_workbook(run);
}

// Saves what the open files hold; a failure turns the end into a failed one.
int close_files(Run& run, int status) {
  try {
    run.units.close_all();
  } catch (const Stop& s) {
    run.units.drop_all();
    run.console.failure_message(s.what());
    return kFailureStatus;
  }
  return status;
}

// A failed run's message goes to the error stream, a help request's to the output.
void show_stop_message(Run& run, const Stop& stop) {
  if (stop.status() == 0) {
    run.console.stop_message(stop.what());
    return;
  }
  run.console.failure_message(stop.what());
  if (!stop.where().empty()) run.console.failure_message(stop.where());
}

int end_with(Run& run, const Stop& stop) {
  if (stop.kind() == StopKind::kLogged) {
    try {
      if (stop.status() == 0) {
        run.mesag(stop.what(), 2);
      } else {
        run.log.error(stop.what());
        if (!stop.where().empty()) run.log.where(stop.where());
      }
    } catch (const Stop&) {
      show_stop_message(run, stop);
    }
  } else {
    show_stop_message(run, stop);
  }
  return close_files(run, stop.status());
}

}  // namespace

int run_quintrel(std::span<const std::string> words, Console& console, FileSystem& fs,
                 Clock& clock) {
  Run run(console, fs, clock);
  int status = 0;
  try {
    CommandLine cl = parse_command_line(words);
    if (cl.help) show_usage(console, cl);
    note_ignored_words(run, cl);
    convert(run, cl);
    status = close_files(run, 0);
  } catch (const Stop& stop) {
    status = end_with(run, stop);
  } catch (const std::exception& e) {
    run.units.drop_all();
    console.failure_message(std::string("quintrel: internal error: ") + e.what());
    status = kFailureStatus;
  }
  console.finish();
  return status;
}

}  // namespace quintrel
