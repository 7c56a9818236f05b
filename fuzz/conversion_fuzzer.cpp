// A whole run of the program on one input file held in memory: the input is
// the file's bytes, whatever volume kind they claim to be. Every run must end
// with exit status 0 or 1, never with an internal error (an exception the
// program did not expect), and a run that succeeds must have written every
// file it reports. Inputs whose size is a multiple of 8 run with "ktest=3",
// so the trace lines are exercised too.
#include <cstdint>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "doubles/memory_file_system.h"
#include "driver/quintrel_run.h"
#include "fuzz_check.h"
#include "platform/clock.h"
#include "platform/console.h"

using quintrel::fuzz::require;

namespace {

// True when the run ended on one of the program's reports of an unexpected
// state. Only the last line counts: header text echoed from the input may say
// anything, but something of the program's own always follows it.
bool ended_on_internal_error(const std::string& shown) {
  std::size_t end = shown.find_last_not_of('\n');
  if (end == std::string::npos) return false;
  std::size_t start = shown.rfind('\n', end);
  std::string last = shown.substr(start == std::string::npos ? 0 : start + 1);
  return last.rfind("quintrel: internal error", 0) == 0 || last.rfind("Internal error", 0) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quintrel::MemoryFileSystem fs;
  const std::string input(reinterpret_cast<const char*>(data), size);
  fs.files()["input.v2"] = input;
  std::vector<std::string> words = {"input.v2", "overwrite"};
  if (size % 8 == 0) words.push_back("ktest=3");
  std::ostringstream out;
  std::istringstream in;
  quintrel::Console console(out, in);
  quintrel::FixedClock clock(quintrel::DateTime{1994, 1, 17, 4, 30, 55});

  int status = quintrel::run_quintrel(words, console, fs, clock);

  const std::string shown = out.str();
  require(status == 0 || status == 1, "the exit status is 0 or 1");
  require(!ended_on_internal_error(shown), "no internal error");
  if (status == 0) {
    static const std::regex success(R"((^|\n)\s*File (\S+)\s+(written|prepared) with)");
    for (std::sregex_iterator it(shown.begin(), shown.end(), success), end; it != end; ++it) {
      require(fs.files().count((*it)[2]) == 1, "a file reported as written exists");
    }
  }
  return 0;
}
