// The program's parts in memory, for tests of those parts: a console over string
// streams, an in-memory file system and a fixed clock (5 January 2014, 9:07:03).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "doubles/memory_file_system.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/stop.h"
#include "support/run.h"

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

/// A run of the program's parts with the log file open as at start-up, whose stop is
/// kept rather than thrown on.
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
