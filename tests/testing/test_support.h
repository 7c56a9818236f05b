// Shared helpers of the tests: scratch directories, running the real program,
// and reading whole directories for byte-exact comparison.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace quintrel::testing {

/// Whether the programs of this build write workbooks; without the workbook library
/// they refuse the xlsx word.
inline constexpr bool kWritesWorkbooks = QUINTREL_HAVE_XLSX != 0;

/// Skips the rest of a test that needs workbooks, in a build whose programs write none.
#define QUINTREL_SKIP_WITHOUT_WORKBOOKS()                                            \
  do {                                                                               \
    if (!::quintrel::testing::kWritesWorkbooks)                                      \
      GTEST_SKIP() << "built without libxlsxwriter: the programs write no workbook"; \
  } while (0)

/// A fresh directory that is removed with its content at the end of the scope.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }
  /// Writes a file (creating parent directories) below the directory.
  void write(const std::string& name, const std::string& content) const;
  std::string read(const std::string& name) const;

 private:
  std::string path_;
};

struct ProgramResult {
  int status = -1;
  std::string out;  ///< standard output
  std::string err;  ///< standard error
};

/// Reads `fd` to its end.
std::string drain(int fd);

/// In a forked child: enters `dir` and becomes `program` with `words` (exit 126 when `dir`
/// cannot be entered, 127 when `program` cannot be run).
[[noreturn]] void exec_in(const std::string& dir, const std::string& program,
                          const std::vector<std::string>& words);

/// Runs the real program in `dir` with `words`, feeding `input` to its standard input.
ProgramResult run_program(const std::string& dir, const std::vector<std::string>& words,
                          const std::string& input = "");

/// Runs the executable `program` the same way.
ProgramResult run_executable(const std::string& program, const std::string& dir,
                             const std::vector<std::string>& words, const std::string& input = "");

/// Every regular file below `dir`, by relative path, with its bytes.
std::map<std::string, std::string> read_tree(const std::string& dir);

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& content);

/// Replaces the date stamps of the fallback error file's banners by "<date>".
std::string mask_dates(const std::string& text);

/// Lines joined with CRLF, each ended by CRLF (as real volume files have them).
std::string crlf(const std::vector<std::string>& lines);

/// A batch's summary table with its last five columns (what each record says of itself)
/// cut off every row; only for tables whose last five fields hold no comma.
std::string summary_without_record(const std::string& table);

}  // namespace quintrel::testing
