/*
 * Turns a request into command words and makes an ordinary run with them, over file systems that
 * take the input from where it lies and the outputs to the chosen folder. The console writes to
 * memory, and its text becomes the report's messages once the run has ended.
 */
#include "driver/file_conversion.h"

#include <sstream>
#include <vector>

#include "batch/batch_convert.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/redirect_file_system.h"
#include "support/temporary_files.h"
#include "support/text.h"

namespace quintrel {

std::string existing_log(const std::string& folder) {
  RealFileSystem disk(folder);
  bool found = false;
  std::string name = resolve_name(disk, "quintrel.log", &found);
  return found ? name : std::string();
}

RunReport convert_file(const ConversionRequest& request) {
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole text is the
  // name.
  std::string name = request.input.substr(request.input.find_last_of('/') + 1);
  std::vector<std::string> words{run_word(name)};
  if (request.overwrite) words.push_back("overwrite");
  if (request.csv) words.push_back("csv");
  if (request.xlsx) words.push_back("xlsx");
  if (request.plot) words.push_back("plot");
  RealFileSystem folder(request.folder), source;
  RedirectFileSystem fs(folder, name, source, request.input);
  std::ostringstream shown;
  // Empty, so a question would meet the end of input at once instead of waiting.
  std::istringstream no_answer;
  Console console(shown, no_answer);
  SystemClock clock;
  RunReport report =
      run_quintrel_report(words, console, fs, clock, nullptr, nullptr, TemporaryFiles::kRunBudget);
  std::istringstream lines(shown.str());
  for (std::string line; std::getline(lines, line);) {
    if (!trim_right(line).empty()) report.messages.emplace_back(trim_right(line));
  }
  return report;
}

}  // namespace quintrel
