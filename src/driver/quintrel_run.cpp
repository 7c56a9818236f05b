// Start-up, the choice of road by volume kind, and the closing steps. Every
// early end arrives here as a Stop; this is where its message is shown and the
// exit status chosen.
#include "driver/quintrel_run.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "driver/channel_splitter.h"
#include "driver/command_line.h"
#include "spectra/response_road.h"
#include "support/command_runner.h"
#include "support/run.h"
#include "support/stop.h"
#include "support/text.h"

namespace quintrel {

namespace {

const std::string kLogName = "quintrel.log";

[[noreturn]] void show_usage(Console& console) {
  for (const std::string& line : usage_lines()) console.line(line);
  stop_run(" o The original headers are saved as separate files.", 0);
}

// The input is never written, and an input named like the log would be replaced by
// it before it is read: that ends the run before the log is opened.
void protect_input(Run& run, const std::string& infile) {
  run.input_id = run.fs.identity(resolve_name(run.fs, infile));
  if (!run.input_id) return;
  std::string log = resolve_name(run.fs, kLogName);
  // A link there is refused as such when the log is opened.
  if (run.fs.kind_of(log) == NameKind::kRegular && run.fs.identity(log) == run.input_id) {
    stop_run("Input file \"" + infile +
             "\" is the log file, which the run would replace; rename it; stop");
  }
  run.fs.never_write(*run.input_id);
}

void convert(Run& run, const CommandLine& cl) {
  run.csv_twins = cl.csv;
  protect_input(run, cl.infile);
  int lulog = run.nextlu();
  if (run.opnfil(lulog, kLogName, "output", cl.log_kontrl) != 0) {
    stop_run("Error opening log file: Stop");
  }
  run.mesag("Initialize", -lulog);
  run.mesag(identification_line(cl.infile), 2);
  int luin = run.nextlu();
  if (run.opnfil(luin, cl.infile, "input", 2) != 0) stop_run("Input file couldnt be opened");

  FileDeleter runner(run.fs, run.outputs);
  ChannelSplitter splitter(run, cl.infile, cl.ktest);
  if (splitter.split(luin) == ChannelSplitter::Outcome::kResponse) {
    // The V3 road opens the file again from its start; a pipe would wait for ever.
    if (!run.units.reader(luin).source().rereadable()) {
      stop_run("*Error - V3 file " + cl.infile +
               " is not a regular file and cannot be read a second time; stop");
    }
    run.units.close(luin);
    vol3_quintrel(run, cl.infile, runner, cl.ktest);
    stop_run(" ", 0);
  }
  run.check_interrupt();
  run.mesag(
      fit("Headers for each channel are in file ChnNNNv" + std::to_string(splitter.nVol()) + ".hdr",
          80),
      2);
  runner.run("del ?_chn.???");
}

// Saves what the open files hold; a failure turns the end into a failed one.
int close_files(Run& run, int status) {
  try {
    run.units.close_all();
  } catch (const Stop& s) {
    run.units.drop_all();
    run.console.stop_message(s.what());
    return kFailureStatus;
  }
  return status;
}

int end_with(Run& run, const Stop& stop) {
  if (stop.kind() == StopKind::kLogged) {
    try {
      run.mesag(stop.what(), 2);
    } catch (const Stop&) {
      run.console.stop_message(stop.what());
    }
  } else {
    run.console.stop_message(stop.what());
  }
  return close_files(run, stop.status());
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
      run.mesag(line, 2);
      run.units.close(run.log.log_unit());
    } catch (const Stop&) {
      logged = false;
    }
  }
  if (!logged) run.console.stop_message(line);
  run.units.drop_all();
  std::vector<std::string> doomed = run.outputs.unfinished();
  for (const std::string& t : run.outputs.temporaries()) {
    if (std::find(doomed.begin(), doomed.end(), t) == doomed.end()) doomed.push_back(t);
  }
  for (const std::string& path : doomed) {
    if (run.fs.is_regular(path)) run.fs.remove(path);
  }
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

int run_quintrel(std::span<const std::string> words, Console& console, FileSystem& fs, Clock& clock,
                 const Interrupt* interrupt) {
  std::unique_ptr<FolderLock> lock;  // outlives the run, whose files it guards
  Run run(console, fs, clock, interrupt);
  int status = 0;
  try {
    CommandLine cl = parse_command_line(words);
    if (cl.help) show_usage(console);
    lock = lock_folder(fs);
    convert(run, cl);
    status = close_files(run, 0);
  } catch (const Stop& stop) {
    // A V3 run and the usage text end by a stop too: a signal after their last look
    // changes nothing.
    int sig = stop.status() != 0 ? run.interrupted() : 0;
    status = sig != 0 ? end_interrupted(run, sig) : end_with(run, stop);
  } catch (const std::exception& e) {
    run.units.drop_all();
    console.stop_message(std::string("quintrel: internal error: ") + e.what());
    status = kFailureStatus;
  }
  console.finish();
  return status;
}

}  // namespace quintrel
