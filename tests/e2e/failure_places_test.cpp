// Every failing case folder below tests/data/e2e says where its failure was met.
// A failure in the record names the input file and a line of it that exists; a
// failure before the record is read names the word or file it is about. The cases' standard error
// is what the program shows: the fixture test checks that byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>

#include "support/text.h"
#include "testing/in_process.h"
#include "testing/test_support.h"

namespace fs = std::filesystem;

namespace quintrel::testing {
namespace {

// The cases that end before the conversion reads the record (the command line, the
// log file, opening the input, the check that the inputs are one record's files),
// with what each names.
const std::map<std::string, std::string> kBeforeTheRecord = {
    {"join_refused_mixed_kinds", "Not one record: valley.v1 is"},
    {"join_refused_not_volume", "Not one record: other.v2 is"},
    {"join_refused_other_station", "Not one record: chan012.v2 has"},
    {"join_refused_same_channel", "Not one record: again.v2 has"},
    {"cli_words_without_name", "\"csv\""},
    {"start_bad_ktest_digit", "\"ktest=x\""},
    {"start_input_named_like_log", "\"quintrel.log\""},
    {"start_input_named_like_log_upper", "\"quintrel.log\""},
    {"start_log_kept_on_no", "\"quintrel.log\""},
    {"start_log_kept_on_no_capital", "\"quintrel.log\""},
    {"start_log_kept_without_stdin", "\"quintrel.log\""},
    {"start_log_unwritable", "\"quintrel.log\""},
    {"start_log_unwritable_asked", "\"quintrel.log\""},
    {"start_log_overwrite_word", "not found: nothere.v2"},
    {"start_log_replaced_on_empty_reply", "not found: nothere.v2"},
    {"start_log_replaced_on_yes", "not found: nothere.v2"},
    {"start_missing_input", "not found: nothere.v2"},
};

struct Named {
  std::string file;
  long line = 0;
  bool at_end = false;
};

// The where-line of a failure: "  line N of FILE: ..." or "  FILE ends at line N, ...".
std::optional<Named> where_of(const std::string& err) {
  static const std::regex in_file("^  line ([0-9]+) of (.+?): .+$");
  static const std::regex at_end("^  (.+?) ends at line ([0-9]+), .+$");
  for (const std::string& l : split_lines(err)) {
    std::smatch m;
    if (std::regex_match(l, m, in_file)) return Named{m[2], std::stol(m[1]), false};
    if (std::regex_match(l, m, at_end)) return Named{m[1], std::stol(m[2]), true};
  }
  return std::nullopt;
}

// The lines of the case's input file of that name, spelled in any case; none without one.
std::optional<long> lines_of(const fs::path& input, const std::string& name) {
  if (!fs::exists(input)) return std::nullopt;
  for (const auto& [path, bytes] : read_tree(input.string())) {
    if (!same_nocase(path, name)) continue;
    // A Ctrl-Z ends the text, as on the disks the files come from.
    std::string_view text(bytes);
    text = text.substr(0, text.find('\x1a'));
    long n = static_cast<long>(std::count(text.begin(), text.end(), '\n'));
    if (!text.empty() && text.back() != '\n') ++n;
    return n;
  }
  return std::nullopt;
}

TEST(FailurePlaces, EveryFailingCaseNamesItsFileAndLine) {
  fs::path root = fs::path(QUINTREL_TEST_DATA) / "e2e";
  int failing = 0, placed = 0;
  for (const auto& e : fs::directory_iterator(root)) {
    fs::path dir = e.path();
    std::string name = dir.filename().string();
    if (read_file((dir / "status").string()) == "0\n") continue;
    ++failing;
    std::string err = fs::exists(dir / "stderr") ? read_file((dir / "stderr").string()) : "";
    EXPECT_FALSE(err.empty()) << name << ": a failure that shows nothing";
    if (auto before = kBeforeTheRecord.find(name); before != kBeforeTheRecord.end()) {
      EXPECT_NE(err.find(before->second), std::string::npos)
          << name << " does not name " << before->second << ":\n"
          << err;
      EXPECT_FALSE(where_of(err)) << name << " is listed as ending before the record:\n" << err;
      continue;
    }
    std::optional<Named> where = where_of(err);
    if (!where) {
      ADD_FAILURE() << name << ": the failure names no file and line:\n" << err;
      continue;
    }
    ++placed;
    std::optional<long> lines = lines_of(dir / "input", where->file);
    if (!lines) {
      ADD_FAILURE() << name << ": " << where->file << " is not an input file of the case";
      continue;
    }
    if (where->at_end) {
      EXPECT_EQ(where->line, *lines) << name << ": the file ends at another line\n" << err;
    } else {
      EXPECT_GE(where->line, 1) << name;
      EXPECT_LE(where->line, *lines) << name << ": past the end of " << where->file << "\n" << err;
    }
  }
  // The walk found the cases: the folder is not empty, and both kinds are there.
  EXPECT_GT(failing, static_cast<int>(kBeforeTheRecord.size()));
  EXPECT_GT(placed, 0);
}

}  // namespace
}  // namespace quintrel::testing
