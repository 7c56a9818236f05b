// A run of the program inside the test process: console over string streams,
// files in memory, a fixed clock, and the log file open as at start-up.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "support/run_fixture.h"

namespace quintrel::testing {

struct InProcessRun : RunFixture {
  InProcessRun() { lulog = open_log(); }

  /// Runs `body`; a Stop is kept in `stop_message`, `stop_where` and `status`.
  template <typename Body>
  void attempt(Body body) {
    try {
      body();
      status = 0;
    } catch (const Stop& s) {
      stop_message = s.what();
      stop_where = s.where();
      status = s.status();
    }
    run.units.close_all();
    console.finish();
  }

  /// The console as the screen shows it, line by line (after attempt()).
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

  int lulog = -1;
  int status = -1;
  std::string stop_message;
  std::string stop_where;  ///< the line a stop gives to say where it was met
};

}  // namespace quintrel::testing
