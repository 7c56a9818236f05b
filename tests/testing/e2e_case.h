// The case folders of the end-to-end fixtures, below tests/data/e2e. A case
// folder holds:
//   args      the command words, one per line (absent: no words)
//   stdin     optional: the console input
//   input/    the files in the directory before the run
//   expected/ every file the run writes or changes, as the run leaves it
//   removed   optional: the input files the run removes, one per line
//   stdout    what the console shows on standard output
//   stderr    optional: what it shows on standard error (absent: nothing)
//   status    the exit status
// An input file neither in expected/ nor in removed must be there after the run,
// unchanged.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace quintrel::testing {

struct E2eCase {
  std::string name;
  std::vector<std::string> words;
  std::string stdin_text;
  std::map<std::string, std::string> inputs;    ///< input/, by relative path
  std::map<std::string, std::string> expected;  ///< expected/, by relative path
  std::set<std::string> removed;
  std::string stdout_text;
  std::string stderr_text;
  std::string status;  ///< the status file's text, its line end included

  /// Every file the directory holds after the run: the inputs the run leaves alone,
  /// and what it writes or changes.
  std::map<std::string, std::string> after() const;
};

/// The names of every case folder, sorted.
std::vector<std::string> e2e_case_names();

/// The case folder `name`.
E2eCase e2e_case(const std::string& name);

}  // namespace quintrel::testing
