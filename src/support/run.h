// The state of one run of the program: its platform (console, file system,
// clock), its table of open files, and the support operations that every
// converter calls (file opening, message log, error counter). Nothing of a run
// lives outside this object, so one process can run many conversions.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/interrupt.h"
#include "platform/stop.h"
#include "support/announcements.h"
#include "support/error_counter.h"
#include "support/file_opener.h"
#include "support/message_log.h"
#include "support/output_files.h"
#include "support/run_report.h"
#include "support/sequencer/jobs.h"
#include "support/temporary_files.h"
#include "support/unit_table.h"

namespace quintrel {

class RecordSink;

struct Run {
  /// A run spools its temporary files within `spooled` bytes (0: all on the disk).
  Run(Console& console_, FileSystem& fs_, Clock& clock_, const Interrupt* interrupt_ = nullptr,
      std::size_t spooled = 0)
      : console(console_),
        fs(fs_),
        clock(clock_),
        interrupt(interrupt_),
        temporaries(fs_, spooled),
        opener(*this),
        log(*this),
        errors(*this) {}
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  Console& console;
  FileSystem& fs;
  Clock& clock;
  const Interrupt* interrupt;  ///< where a stop request shows; none for a run that cannot get one
  OutputFiles outputs;         ///< before the units, whose writers report to it
  TemporaryFiles temporaries;  ///< before the units: what is left of them is kept after those
  UnitTable units;
  FileOpener opener;
  MessageLog log;
  ErrorCounter errors;
  Announcements news;             ///< where the outputs are told to those who follow the run
  std::vector<FileId> input_ids;  ///< the input files, which are never written
  /// What the run tells of itself as it goes: its volume number once the input's first
  /// line is read, and its header files; the rest is filled as it ends.
  RunReport report;
  /// Where a reading hands the headers and values; none when null, for a conversion,
  /// which writes files instead.
  RecordSink* sink = nullptr;
  InTurnJobs in_turn_jobs;
  /// Where the conversion hands its jobs, and what orders the run's words with them:
  /// everything in turn unless a conversion sets another while it lasts.
  Jobs* jobs = &in_turn_jobs;

  /// The signal that asked the run to stop, 0 while none did.
  int interrupted() const { return interrupt ? interrupt->signal() : 0; }
  /// Ends the run, at a point where it may, when a signal asked it to stop.
  void check_interrupt() const {
    if (interrupted() != 0) stop_run("Interrupted", kFailureStatus, StopKind::kConsole);
  }

  // Shorthands for the operations every converter uses.
  int nextlu() { return opener.nextlu(); }
  int opnfil(int lu, const std::string& filnam, const std::string& mode, int kontrl) {
    int err = 0;
    opener.opnfil(lu, filnam, mode, kontrl, err);
    return err;
  }
  /// Opens a temporary file for writing, created new; the run deletes it at its end.
  int open_temporary(int lu, const std::string& filnam) {
    int err = 0;
    opener.opnfil(lu, filnam, "output", 42, err, FileOpener::kTemporary);
    return err;
  }
  void mesag(std::string_view text, int iwhere) { log.mesag(text, iwhere); }
  int nerrmsg(std::string_view text, int code, std::string_view where = {}) {
    return errors.nerrmsg(text, code, where);
  }
  [[noreturn]] void fatal(std::string_view text, std::string_view where = {}) {
    errors.fatal(text, where);
  }
};

}  // namespace quintrel
