// Whole runs of the program inside the test process, over any file system:
// the console is a pair of string streams and the clock is fixed, so a run is
// fast and repeatable, and its files can be inspected or broken on purpose.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "doubles/faulty_file_system.h"

namespace quintrel {
class FileSystem;
class Interrupt;
}  // namespace quintrel

namespace quintrel::testing {

/// What an in-process run showed and returned.
struct InProcessResult {
  int status = -1;
  std::string console;  ///< everything the console showed, both streams in turn
  std::string out;      ///< what it showed on its output stream
  std::string err;      ///< what it showed on its error stream
};

/// Runs the program with `words` over `fs`, `input` being the console's input; `stop`,
/// when given, is where the run looks for a stop request.
InProcessResult run_in_process(FileSystem& fs, const std::vector<std::string>& words,
                               const std::string& input = "", const Interrupt* stop = nullptr);

/// What a run over a file system failing on cue showed and left.
struct FaultyRun {
  InProcessResult result;
  std::map<std::string, std::string> files;  ///< every file after the run
  std::vector<FileOpRecord> trace;           ///< every file operation, in turn
  std::vector<FileOpRecord> failures;        ///< the operations made to fail
};

/// Runs the program with `words` on `input`, an in-memory file named by the first word,
/// over a file system whose faults `arm` sets up (none when not given).
FaultyRun run_with_faults(const std::string& input, const std::vector<std::string>& words,
                          const std::function<void(FaultyFileSystem&)>& arm = {});

/// The lines of `text` (LF ends; a last line without one counts).
std::vector<std::string> split_lines(std::string_view text);

/// The files named by the success messages of a console output ("File x written
/// with", "File x prepared with"), in order, as the messages spell them.
std::vector<std::string> reported_files(std::string_view console);

/// The lines of `after` past the longest run of leading lines it shares with `before`.
std::vector<std::string> new_lines(std::string_view before, std::string_view after);

/// True when `text` holds `word`, letters compared without regard to case.
bool contains_nocase(std::string_view text, std::string_view word);

/// Every example volume file, by its name, with its bytes.
std::map<std::string, std::string> example_files();

}  // namespace quintrel::testing
