/*
 * Runs the program inside the test process and offers helpers to examine what it showed. A run
 * gets string-backed streams and a fixed clock, and its console text is gathered per stream and
 * also in the joint order of writing. The variant with faults puts a failing layer over an
 * in-memory file system, delegates to the plain run and then collects files and operation records.
 * The text helpers build on one line splitter.
 */
#include "testing/in_process.h"

#include <filesystem>
#include <regex>
#include <sstream>

#include "doubles/memory_file_system.h"
#include "driver/quintrel_run.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "testing/test_support.h"

namespace fs = std::filesystem;

namespace quintrel::testing {

namespace {

// A stream's characters go to its own text and to the text of both streams in turn.
class Tee : public std::streambuf {
 public:
  Tee(std::string& own, std::string& both) : own_(own), both_(both) {}

 protected:
  // The buffer has no put area of its own, so single characters arrive here and blocks in xsputn.
  // Both append at once, which keeps the joint text in true order without any flush.
  int overflow(int c) override {
    if (c != traits_type::eof()) {
      own_ += static_cast<char>(c);
      both_ += static_cast<char>(c);
    }
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    own_.append(s, static_cast<std::size_t>(n));
    both_.append(s, static_cast<std::size_t>(n));
    return n;
  }

 private:
  std::string& own_;
  std::string& both_;
};

}  // namespace

InProcessResult run_in_process(FileSystem& files, const std::vector<std::string>& words,
                               const std::string& input, const Interrupt* stop) {
  InProcessResult r;
  // Both buffers refer to strings inside r, so r has to be declared before them; sharing r.console
  // is what interleaves the two streams.
  Tee out_buf(r.out, r.console), err_buf(r.err, r.console);
  std::ostream out(&out_buf), err(&err_buf);
  std::istringstream in(input);
  Console console(out, err, in);
  FixedClock clock(DateTime{1994, 1, 17, 4, 30, 55});
  r.status = run_quintrel(words, console, files, clock, stop);
  return r;
}

FaultyRun run_with_faults(const std::string& input, const std::vector<std::string>& words,
                          const std::function<void(FaultyFileSystem&)>& arm) {
  MemoryFileSystem mem;
  // The first word names the input file, so words must not be empty.
  mem.files()[words.front()] = input;
  FaultyFileSystem faulty(mem);
  // An empty std::function tests false; calling it would throw.
  if (arm) arm(faulty);
  FaultyRun r;
  r.result = run_in_process(faulty, words);
  // Taken from the file system beneath the faulty layer, so that collecting the files neither
  // meets a fault nor adds to the trace.
  r.files = mem.files();
  r.trace = faulty.trace();
  r.failures = faulty.failures();
  return r;
}

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // A last line without LF runs to the end of the text; start then passes the size and the loop
    // stops. So "a\n\nb" gives "a", "" and "b", and "a\n" gives just "a". A CR before the LF stays
    // in the line.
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
    // "  File x.v1  written with" yields "x.v1": the name runs up to the first blank, so a name
    // holding blanks would not match.
    if (std::regex_search(line, m, success)) names.push_back(m[1]);
  }
  return names;
}

std::vector<std::string> new_lines(std::string_view before, std::string_view after) {
  std::vector<std::string> a = split_lines(before), b = split_lines(after);
  std::size_t same = 0;
  while (same < a.size() && same < b.size() && a[same] == b[same]) ++same;
  // Only leading lines count as shared: from a, b, c to a, x, c the result is x and c, although c
  // was there before.
  return {b.begin() + static_cast<long>(same), b.end()};
}

bool contains_nocase(std::string_view text, std::string_view word) {
  auto lower = [](std::string_view s) {
    std::string t(s);
    // Only A-Z are shifted, so the result does not depend on the locale.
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
    // The folder's notes and scripts are not volume files.
    if (e.is_regular_file() && e.path().extension() != ".md" && e.path().extension() != ".py") {
      files[e.path().filename().string()] = read_file(e.path().string());
    }
  }
  return files;
}

}  // namespace quintrel::testing
