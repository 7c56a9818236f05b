// The batch program: many files, each converted by an ordinary run of its own
// in an output folder of its own, several at once.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace quintrel {

struct BatchOptions;

/// What became of one FILE.
struct FileReport {
  std::string file;        ///< as named on the command line
  bool converted = false;  ///< a run was made (false: refused or not found)
  int nVol = 0;            ///< volume kind named by the file's first line; 0 for none
  int channels = 0;        ///< header files the run wrote, one per channel
  bool ok = false;
  std::string message;  ///< "ok", or why the file failed
};

/// The last stop or fatal message a run showed on its console's error stream: its final
/// non-blank line other than "*Terminating*" and the lines set in by two blanks that
/// follow a message (where it was met, the system's reason); empty when it showed none.
std::string last_console_message(std::string_view console_text);

/// The summary lines, one per file, names padded to a common width.
std::vector<std::string> summary_lines(const std::vector<FileReport>& reports);

/// Converts every file of `opts`; summary on `out`, progress (when `progress`) and
/// problems that concern no single file on `err`. Returns the exit status.
int run_batch(const BatchOptions& opts, std::ostream& out, std::ostream& err, bool progress);

}  // namespace quintrel
