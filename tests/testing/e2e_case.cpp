/*
 * Loads end-to-end test cases from their folders into memory. A case is found by listing the
 * fixture folder and then read by name, its optional parts becoming empty when absent. From the
 * loaded inputs, expected files and removals, the state of the directory after a run can be worked
 * out.
 */
#include "testing/e2e_case.h"

#include <algorithm>
#include <filesystem>

#include "testing/in_process.h"
#include "testing/test_support.h"

namespace fs = std::filesystem;

namespace quintrel::testing {

namespace {

fs::path root() {
  return fs::path(QUINTREL_TEST_DATA) / "e2e";
}

std::string text_if_there(const fs::path& path) {
  return fs::exists(path) ? read_file(path.string()) : "";
}

std::map<std::string, std::string> tree_if_there(const fs::path& dir) {
  // Walking a folder that does not exist would throw, hence the check first.
  return fs::exists(dir) ? read_tree(dir.string()) : std::map<std::string, std::string>{};
}

}  // namespace

std::map<std::string, std::string> E2eCase::after() const {
  std::map<std::string, std::string> files = expected;
  for (const auto& [path, bytes] : inputs) {
    // emplace leaves an existing entry alone, so for a file both in the inputs and in the expected
    // files the expected bytes win.
    if (!removed.count(path)) files.emplace(path, bytes);
  }
  return files;
}

std::vector<std::string> e2e_case_names() {
  std::vector<std::string> names;
  if (!fs::exists(root())) return names;
  for (const auto& e : fs::directory_iterator(root())) {
    if (e.is_directory()) names.push_back(e.path().filename().string());
  }
  // A directory iterator gives its entries in no specified order; sorting keeps the order of cases
  // the same between machines.
  std::sort(names.begin(), names.end());
  return names;
}

E2eCase e2e_case(const std::string& name) {
  fs::path dir = root() / name;
  E2eCase c;
  c.name = name;
  // An empty line in the middle of args gives an empty command word.
  c.words = split_lines(text_if_there(dir / "args"));
  c.stdin_text = text_if_there(dir / "stdin");
  c.inputs = tree_if_there(dir / "input");
  c.expected = tree_if_there(dir / "expected");
  for (const std::string& path : split_lines(text_if_there(dir / "removed"))) {
    c.removed.insert(path);
  }
  c.stdout_text = read_file((dir / "stdout").string());
  c.stderr_text = text_if_there(dir / "stderr");
  c.status = read_file((dir / "status").string());
  return c;
}

}  // namespace quintrel::testing
