// An in-process run for the support tests: a console over string streams, an
// in-memory file system and a fixed clock (5 January 2014, 9:07:03).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "doubles/memory_file_system.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "support/run.h"
#include "support/stop.h"

namespace quintrel::testing {

/// The parts of a run in memory; tests build on it.
struct RunFixture {
  explicit RunFixture(const std::string& reply = "") : in(reply) {}
  RunFixture(const RunFixture&) = delete;
  RunFixture& operator=(const RunFixture&) = delete;
  virtual ~RunFixture() = default;

  std::ostringstream out;
  std::istringstream in;
  Console console{out, in};
  MemoryFileSystem fs;
  FixedClock clock{DateTime{2014, 1, 5, 9, 7, 3}};
  Run run{console, fs, clock};

  /// What the console shows so far (the last line ended).
  std::string screen() {
    console.finish();
    return out.str();
  }
  /// The lines of a file, without their line ends; empty when it does not exist.
  std::vector<std::string> lines(const std::string& name) {
    std::vector<std::string> v;
    auto it = fs.files().find(name);
    if (it == fs.files().end()) return v;
    std::istringstream s(it->second);
    for (std::string l; std::getline(s, l);) v.push_back(l);
    return v;
  }
  /// Opens "quintrel.log" on unit `lu` and hands it to the message log.
  void start_log(int lu = 20) {
    ASSERT_EQ(run.opnfil(lu, "quintrel.log", "output", 42), 0);
    run.mesag("Initialize", -lu);
  }
  /// As the program's start-up does: the log on the first unit handed out; returns it.
  int open_log() {
    int lu = run.nextlu();
    run.opnfil(lu, "quintrel.log", "output", 42);
    run.mesag("Initialize", -lu);
    return lu;
  }
  /// A file's content ("" when absent).
  std::string file(const std::string& name) {
    auto it = fs.files().find(name);
    return it == fs.files().end() ? "" : it->second;
  }
  /// Saves every open file.
  void close_all() { run.units.close_all(); }
};

/// Runs `body`, which must end the run; returns the Stop (message and status).
inline Stop stop_of(const std::function<void()>& body) {
  try {
    body();
  } catch (const Stop& s) {
    return s;
  }
  ADD_FAILURE() << "the run did not stop";
  return Stop("", -1, StopKind::kConsole);
}

}  // namespace quintrel::testing
