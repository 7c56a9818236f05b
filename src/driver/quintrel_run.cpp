// Start-up, the choice of conversion by volume kind, and the closing steps. Every
// early end arrives here as a Stop; this is where its message is shown and the
// exit status chosen.
#include "driver/quintrel_run.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "columns/channel_table.h"
#include "driver/channel_splitter.h"
#include "driver/command_line.h"
#include "driver/record_join.h"
#include "driver/run_extras.h"
#include "platform/file_system.h"
#include "platform/stop.h"
#include "platform/thread_policy.h"
#include "plot/plot_page.h"
#include "spectra/v3_conversion.h"
#include "support/command_runner.h"
#include "support/output_names.h"
#include "support/run.h"
#include "support/text.h"
#include "workbook/workbook.h"

namespace quintrel {

namespace {

const std::string kLogName = "quintrel.log";

// Words without a file name are a mistake, not a request: the usage text, then a
// failure that says what was missing.
// A console closed under the text is told on the error stream only: nothing is opened.
[[noreturn]] void show_usage(Console& console, const CommandLine& cl) {
  const char* last = " o The original headers are saved as separate files.";
  try {
    for (const std::string& line : usage_lines()) console.line(line);
    if (cl.full_help) {
      for (const std::string& line : full_help_lines()) console.line(line);
    }
    if (cl.no_name) console.line(last);
  } catch (const Stop& failed) {
    stop_run(failed.what());
  }
  if (!cl.no_name) stop_run(last, 0);
  stop_run(no_name_line(cl.first_word));
}

// A later word that names an existing file is an input too: the channel files of one
// record. The other words are ignored, each with a line of its own.
std::vector<std::string> take_more_inputs(Run& run, CommandLine& cl) {
  std::vector<std::string> inputs, ignored;
  for (const std::string& word : cl.ignored) {
    bool found = false;
    std::string name = lowered(trim_right(word));
    std::string path = name.empty() ? name : resolve_name(run.fs, name, &found);
    NameKind kind = found ? run.fs.kind_of(path) : NameKind::kMissing;
    if (kind != NameKind::kMissing && kind != NameKind::kDirectory && kind != NameKind::kOther) {
      inputs.push_back(name);
    } else {
      ignored.push_back(word);
    }
  }
  cl.ignored = std::move(ignored);
  return inputs;
}

void note_ignored_words(Run& run, const CommandLine& cl) {
  for (const std::string& word : cl.ignored) run.console.error_line(ignored_word_line(word, false));
}

// The inputs of a run: the one file, or a record's channel files in station-channel order.
JoinedRecord inputs_of(Run& run, CommandLine& cl) {
  std::vector<std::string> more = take_more_inputs(run, cl);
  if (more.empty()) return JoinedRecord{{cl.infile}, cl.infile, -1};
  more.insert(more.begin(), cl.infile);
  return join_record(run.fs, more, &run.report.nVol);
}

// The workbook, when asked for, gathers the files before it; only the plot page,
// which links to it, comes after.
void write_workbook(Run& run, RunExtras& extras) {
  Workbook* workbook = extras.workbook();
  if (!workbook) return;
  run.mesag(workbook->finish(*extras.table()), 2);
  run.report.files.push_back(workbook->name());
  // The library opens the workbook itself, past the file opening that tells of the others.
  extras.opened(workbook->name());
}

// The input is never written, and an input named like the log would be replaced by
// it before it is read: that ends the run before the log is opened.
void protect_input(Run& run, const std::string& infile) {
  std::optional<FileId> id = run.fs.identity(resolve_name(run.fs, infile));
  if (!id) return;
  std::string log = resolve_name(run.fs, kLogName);
  // A link there is refused as such when the log is opened.
  if (run.fs.kind_of(log) == NameKind::kRegular && run.fs.identity(log) == id) {
    stop_run("Input file \"" + infile +
             "\" is the log file, which the run would replace; rename it; stop");
  }
  run.input_ids.push_back(*id);
  run.fs.never_write(*id);
}

// A joined run names its inputs in the order they are read.
void log_joined(Run& run, const JoinedRecord& record) {
  if (record.inputs.size() < 2) return;
  std::string line = "Channels of one record, read in station-channel order from";
  for (std::size_t i = 0; i < record.inputs.size(); ++i) {
    line += (i == 0 ? " " : ", ") + record.inputs[i];
  }
  for (const std::string& piece :
       wrap_at_commas(line, MessageLog::kLongestMessage, MessageLog::kContinued)) {
    run.mesag(piece, 2);
  }
}

void convert(Run& run, const CommandLine& cl, const JoinedRecord& record, RunExtras& extras) {
  const std::string& base = record.base;
  for (const std::string& input : record.inputs) protect_input(run, input);
  extras.take_words(cl.csv, cl.xlsx ? output_names(base).with(".xlsx") : "",
                    cl.plot ? plot_page_name(base) : "", cl.ktest);
  struct Unset {  // the table and the workbook go with this call
    RunExtras& extras;
    ~Unset() { extras.end_conversion(); }
  } unset{extras};
  int lulog = run.nextlu();
  if (run.opnfil(lulog, kLogName, "output", cl.log_kontrl) != 0) {
    stop_run("Error opening log file: Stop");
  }
  run.mesag("Initialize", -lulog);
  run.mesag(identification_line(cl.infile), 2);
  log_joined(run, record);
  int luin = run.nextlu();
  if (run.opnfil(luin, record.inputs.front(), "input", 2) != 0) {
    stop_run("Input file couldnt be opened");
  }
  // The temporary files hold the input's values once more.
  run.temporaries.expect(record.inputs.size() > 1 ? record.bytes
                                                  : run.units.reader(luin).source().size_hint());
  // The one decision on threads; the writers follow it, whatever the other words.
  ThreadPolicy policy = cl.in_turn ? ThreadPolicy::in_turn() : ThreadPolicy::for_machine();
  run.units.set_writes_behind(policy.helpers > 0);
  run.temporaries.set_helpers(policy.helpers);
  if (Workbook* workbook = extras.workbook()) workbook->prepare();
  // The page's names are known from the start: a page that could not take its name is
  // refused before anything is converted.
  if (cl.plot)
    run.opener.writable_name(plot_page_temp_name(run.opener.writable_name(plot_page_name(base))));

  FileDeleter runner(run.temporaries, run.outputs);
  ChannelSplitter splitter(run, base, cl.ktest);
  splitter.share_jobs(policy.helpers);
  std::span<const std::string> inputs(record.inputs);
  if (splitter.split(luin, inputs.subspan(1)) == ChannelSplitter::Outcome::kResponse) {
    // The V3 conversion opens the file again from its start; a pipe would wait for ever.
    if (!run.units.reader(luin).source().rereadable()) {
      stop_run("*Error - V3 file " + cl.infile +
               " is not a regular file and cannot be read a second time; stop");
    }
    run.units.close(luin);
    vol3_quintrel(run, inputs, base, runner, cl.ktest);
    write_workbook(run, extras);
    if (cl.plot) PlotPage(run, extras.plot(), extras.table()).write(base, 3, cl.ktest);
    run.console.stop_message(" ");  // a V3 run ends with a blank line of its own
    return;
  }
  run.check_interrupt();
  run.mesag(
      fit("Headers for each channel are in file ChnNNNv" + std::to_string(splitter.nVol()) + ".hdr",
          80),
      2);
  runner.run("del ?_chn.???");
  write_workbook(run, extras);
  if (cl.plot) PlotPage(run, extras.plot(), extras.table()).write(base, splitter.nVol(), cl.ktest);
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

// A run that fails leaves no page of its own, not even one finished just before
// the log could not be saved.
int drop_page_if_failed(Run& run, const PlotNotes& plot, int status) {
  if (status != 0 && !plot.page.empty()) {
    run.fs.remove(plot.page_temp);
    if (plot.page_done) run.fs.remove(plot.page);
  }
  return status;
}

// A signal asked the run to stop: it says so, keeps the log and every file it finished,
// and removes the file it was writing and its temporary files. The helpers have all
// ended by now: their owners wait for them as the stop passes.
int end_interrupted(Run& run, int sig) {
  std::string line = std::string("Interrupted by ") + (sig == SIGINT ? "SIGINT" : "SIGTERM") +
                     ": unfinished and temporary files removed; stop";
  bool logged = run.log.log_set() && run.units.is_open(run.log.log_unit());
  if (logged) {
    try {
      run.log.error(line);
      run.units.close(run.log.log_unit());
    } catch (const Stop&) {
      logged = false;
    }
  }
  if (!logged) run.console.failure_message(line);
  run.units.drop_all();
  std::vector<std::string> to_remove = run.outputs.unfinished();
  for (const std::string& t : run.outputs.temporaries()) {
    if (std::find(to_remove.begin(), to_remove.end(), t) == to_remove.end()) to_remove.push_back(t);
  }
  for (const std::string& path : to_remove) run.temporaries.remove(path);
  return 128 + sig;
}

// One run per folder: a second one would mix its temporary files, headers and log with
// the first's. The lock is let go when the run object ends.
std::unique_ptr<FolderLock> lock_folder(FileSystem& fs) {
  int err = 0;
  std::unique_ptr<FolderLock> lock = fs.lock_folder(err);
  if (lock) return lock;
  std::string folder = fs.folder_name();
  if (err == EWOULDBLOCK) {
    stop_run("Another conversion is running in folder \"" + folder + "\"; stop");
  }
  if (err == kErrNotRegular) {
    stop_run(std::string("Lock file \"") + RealFileSystem::kLockName + "\" in folder \"" + folder +
             "\" is not a regular file; stop");
  }
  stop_run("Could not lock folder \"" + folder + "\": " + std::strerror(err) + "; stop");
}

}  // namespace

RunReport run_quintrel_report(std::span<const std::string> words, Console& console, FileSystem& fs,
                              Clock& clock, const Interrupt* interrupt, ChannelTable* channels,
                              std::size_t spooled) {
  std::unique_ptr<FolderLock> lock;  // outlives the run, whose files it guards
  Run run(console, fs, clock, interrupt, spooled);
  RunExtras extras(run, channels);
  int status = 0;
  try {
    CommandLine cl = parse_command_line(words);
    if (cl.help) show_usage(console, cl);
    // Inputs that are not one record are refused before anything is written.
    JoinedRecord record = inputs_of(run, cl);
    lock = lock_folder(fs);
    note_ignored_words(run, cl);
    convert(run, cl, record, extras);
    status = close_files(run, 0);
  } catch (const Stop& stop) {
    // The usage text ends by a stop too: a signal after its last look changes nothing.
    int sig = stop.status() != 0 ? run.interrupted() : 0;
    status = sig != 0 ? end_interrupted(run, sig) : end_with(run, stop);
  } catch (const std::exception& e) {
    run.units.drop_all();
    console.failure_message(std::string("quintrel: internal error: ") + e.what());
    status = kFailureStatus;
  }
  status = drop_page_if_failed(run, extras.plot(), status);
  run.temporaries.keep_on_disk();  // what a stopped run leaves, before its folder is looked at
  console.finish();
  RunReport& report = run.report;
  report.status = status;
  // The page is written under another name and then given its own.
  if (status == 0 && extras.plot().page_done) report.files.push_back(extras.plot().page);
  // The workbook's library writes it past the file opening: it comes last.
  std::vector<std::string> files = run.outputs.finished_files();
  files.insert(files.end(), report.files.begin(), report.files.end());
  report.files.clear();
  for (const std::string& path : files) {
    if (fs.is_regular(path)) report.files.push_back(path);  // not a failed run's page, removed
  }
  report.rows = run.outputs.rows_text();
  return std::move(report);
}

int run_quintrel(std::span<const std::string> words, Console& console, FileSystem& fs, Clock& clock,
                 const Interrupt* interrupt, std::size_t spooled) {
  return run_quintrel_report(words, console, fs, clock, interrupt, nullptr, spooled).status;
}

}  // namespace quintrel
