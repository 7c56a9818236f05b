/*
 * Runs the converter inside the test process, with memory streams for its console and a clock that
 * stands still, and prepares the texts and example files that tests compare. A run's words, file
 * system and optional stop source go straight to run_quintrel; its status and console text come
 * back by value. Line splitting is done in one place, which the search for reported files and the
 * comparison of two texts both build on.
 */
#include "e2e/in_process.h"

#include <filesystem>
#include <regex>
#include <sstream>

#include "driver/quintrel_run.h"
#include "support/clock.h"
#include "support/console.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace quintrel::testing {

InProcessResult run_in_process(FileSystem& files, const std::vector<std::string>& words,
                               const std::string& input, const Interrupt* stop) {
  std::ostringstream out;
  std::istringstream in(input);
  Console console(out, in);
  FixedClock clock(DateTime{1994, 1, 17, 4, 30, 55});
  InProcessResult r;
  r.status = run_quintrel(words, console, files, clock, stop);
  r.console = out.str();
  return r;
}

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A closing newline adds no empty line, but a blank line inside is kept: "a\n\nb\n" gives "a",
  // "" and "b".
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> reported_files(std::string_view console) {
  static const std::regex success(R"(^\s*File (\S+)\s+(written|prepared) with)");
  std::vector<std::string> names;
  for (const std::string& line : split_lines(console)) {
    std::smatch m;
    if (std::regex_search(line, m, success)) names.push_back(m[1]);
  }
  return names;
}

std::vector<std::string> new_lines(std::string_view before, std::string_view after) {
  std::vector<std::string> a = split_lines(before), b = split_lines(after);
  std::size_t same = 0;
  while (same < a.size() && same < b.size() && a[same] == b[same]) ++same;
  // All from the first difference on counts as new, even a line `before` has too: lines a, b
  // against a, c, b give c and b. An `after` that is just a beginning of `before` gives nothing.
  return {b.begin() + static_cast<long>(same), b.end()};
}

bool contains_nocase(std::string_view text, std::string_view word) {
  auto lower = [](std::string_view s) {
    std::string t(s);
    for (char& c : t) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    return t;
  };
  return lower(text).find(lower(word)) != std::string::npos;
}

std::map<std::string, std::string> example_files() {
  std::map<std::string, std::string> files;
  fs::path dir = QUINTREL_EXAMPLES;
  if (!fs::is_directory(dir)) return files;
  for (const auto& e : fs::directory_iterator(dir)) {
    // The folder's notes are not volume files.
    if (e.is_regular_file() && e.path().extension() != ".md") {
      files[e.path().filename().string()] = read_file(e.path().string());
    }
  }
  return files;
}

}  // namespace quintrel::testing
