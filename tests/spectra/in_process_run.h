// A run of the program inside the test process: console over string streams,
// files in memory, a fixed clock, and the log file open as at start-up.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "support/clock.h"
#include "support/console.h"
#include "support/memory_file_system.h"
#include "support/run.h"
#include "support/stop.h"

namespace quintrel::testing {

struct InProcessRun {
  InProcessRun() {
    lulog = run.nextlu();
    run.opnfil(lulog, "quintrel.log", "output", 42);
    run.mesag("Initialize", -lulog);
  }

  /// Runs `body`; a Stop is kept in `stop_message` and `status`.
  template <typename Body>
  void attempt(Body body) {
    try {
      body();
      status = 0;
    } catch (const Stop& s) {
      stop_message = s.what();
      status = s.status();
    }
    run.units.close_all();
    console.finish();
  }

  /// The console as the screen shows it, line by line.
  std::vector<std::string> screen() const {
    std::vector<std::string> lines;
    std::istringstream s(out.str());
    for (std::string l; std::getline(s, l);) lines.push_back(l);
    return lines;
  }
  std::vector<std::string> log() {
    std::vector<std::string> lines;
    std::istringstream s(fs.files()["quintrel.log"]);
    for (std::string l; std::getline(s, l);) lines.push_back(l);
    return lines;
  }

  std::ostringstream out;
  std::istringstream in;
  Console console{out, in};
  MemoryFileSystem fs;
  FixedClock clock{DateTime{2014, 1, 5, 9, 7, 3}};
  Run run{console, fs, clock};
  int lulog = -1;
  int status = -1;
  std::string stop_message;
};

}  // namespace quintrel::testing
