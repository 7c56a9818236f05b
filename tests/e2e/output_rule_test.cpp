// The one rule of every output, for each kind of output of both programs and
// each thing that may stand at its name: the input itself, a link to a file
// outside, a dangling link, a second name of the input, a FIFO, a device, a
// directory, or a file whose name differs only in case. Each cell has one
// outcome: refused untouched with the message every output gives, or the file
// reused under its spelling; never written through, never a hang (every run is
// watched by a timer).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>

#include "testing/in_process.h"
#include "testing/spawned.h"
#include "testing/test_support.h"

namespace fs = std::filesystem;

namespace quintrel::testing {
namespace {

// What stands at the output name in one cell. For kInputItself and kOtherCase make_at creates
// nothing: the tests name the input so, or write the file in capitals, before they call it.
enum class At { kInputItself, kLink, kDangling, kHardLink, kFifo, kDevice, kDirectory, kOtherCase };

// Both tests loop over this list, not over the enum, so a new enumerator is tested only once it is
// added here as well.
constexpr At kAll[] = {At::kInputItself, At::kLink,   At::kFifo,      At::kDangling,
                       At::kHardLink,    At::kDevice, At::kDirectory, At::kOtherCase};

// Used in the failure labels. The switch has no default, which lets a compiler warn when an
// enumerator is left out.
const char* at_word(At at) {
  switch (at) {
    case At::kInputItself:
      return "the input itself";
    case At::kLink:
      return "a link";
    case At::kDangling:
      return "a dangling link";
    case At::kHardLink:
      return "a hard link to the input";
    case At::kFifo:
      return "a FIFO";
    case At::kDevice:
      return "a device";
    case At::kDirectory:
      return "a directory";
    case At::kOtherCase:
      return "another case";
  }
  return "";
}

// What the message says of the name; empty for the one cell that is not refused.
std::string refusal_of(At at) {
  // Both kinds of link share one text, since the link itself is refused whether or not its target
  // exists. A hard link is a second name of the same file, so it is told like the input itself.
  switch (at) {
    case At::kInputItself:
    case At::kHardLink:
      return "is the input file itself";
    case At::kLink:
    case At::kDangling:
      return "is a symbolic link, not a regular file";
    case At::kFifo:
      return "is a FIFO, not a regular file";
    case At::kDevice:
      return "is a device, not a regular file";
    case At::kDirectory:
      return "is a directory, not a regular file";
    case At::kOtherCase:
      break;
  }
  return "";
}

std::string upper(std::string s) {
  // toupper is undefined for negative values other than EOF, which a plain char above 127 can be;
  // hence the cast to unsigned char first.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string example(const std::string& name) {
  return read_file(std::string(QUINTREL_EXAMPLES) + "/" + name);
}

// Compares whole lines, so a message with text added before or after it does not count, while
// other lines around it do no harm.
bool has_line(const std::string& text, const std::string& line) {
  std::vector<std::string> lines = split_lines(text);
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Makes `at` at `path` in `dir`; false where the system does not let the test (a device
// needs privileges). The input is `input` in `dir`.
bool make_at(At at, const std::string& dir, const std::string& path, const std::string& input) {
  // A symbolic link's target is resolved from the folder the link stands in: for
  // root/run/quake_v2.acc, "../victim.txt" is root/victim.txt. The hard link needs the input to be
  // on disk already, so callers write it first.
  switch (at) {
    case At::kInputItself:
      return true;  // the input is named so instead
    case At::kLink:
      return ::symlink("../victim.txt", path.c_str()) == 0;
    case At::kDangling:
      return ::symlink("../nothing/here", path.c_str()) == 0;
    case At::kHardLink:
      return ::link((dir + "/" + input).c_str(), path.c_str()) == 0;
    case At::kFifo:
      return ::mkfifo(path.c_str(), 0644) == 0;
    case At::kDevice:
      return ::mknod(path.c_str(), S_IFCHR | 0644, ::makedev(1, 3)) == 0;
    case At::kDirectory:
      return ::mkdir(path.c_str(), 0755) == 0;
    case At::kOtherCase:
      return true;
  }
  return false;
}

// The thing made at `path` is there as it was made.
bool untouched(At at, const std::string& path, const std::string& input_bytes) {
  // lstat looks at the name itself; stat would follow a link and fail on the dangling one.
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return false;
  switch (at) {
    case At::kLink:
    case At::kDangling:
      return S_ISLNK(st.st_mode);
    case At::kFifo:
      return S_ISFIFO(st.st_mode);
    case At::kDevice:
      return S_ISCHR(st.st_mode);
    case At::kDirectory:
      // A file made inside the directory counts as touching it, hence the test for emptiness.
      return S_ISDIR(st.st_mode) && fs::is_empty(path);
    case At::kInputItself:
    case At::kHardLink:
      return read_file(path) == input_bytes;
    // The tests deal with this cell before they get here, because there the file is meant to be
    // rewritten.
    case At::kOtherCase:
      break;
  }
  return false;
}

// One row of the table below. `words` follow the input and "overwrite" on the command line, and
// `kind` serves the failure labels alone.
struct Output {
  const char* kind;
  const char* example;  // the input it comes from
  const char* name;     // as the program spells it
  std::vector<std::string> words;
  bool temporary = false;  // removed at the end of a complete run
};

// `name` must be spelled exactly as the program spells it: the refusal is compared with it, and
// the other-case cell expects that no file of this spelling appears.
const std::vector<Output>& single_outputs() {
  static const std::vector<Output> outputs = {
      {"log", "quake_v2.v2", "quintrel.log", {}},
      {"column file", "quake_v2.v2", "quake_v2.acc", {}},
      {"channel temporary", "quake_v2.v2", "V_chn.013", {}, true},
      {"pair file", "film_v1.v1", "film_v1.003", {}},
      {"spectra file", "quake_v3.v3", "quake_v3.Sd", {}},
      {"spectra temporary", "quake_v3.v3", "Chn002v3.spc", {}, true},
      {"header file", "quake_v2.v2", "Chn013v2.Hdr", {}},
      {"CSV twin", "quake_v2.v2", "quake_v2.vel.csv", {"csv"}},
      {"workbook", "quake_v2.v2", "quake_v2.xlsx", {"xlsx"}},
      {"workbook's temporary name", "quake_v2.v2", "quake_v2.xlsx.part", {"xlsx"}, true},
      {"plot page", "quake_v2.v2", "quake_v2.html", {"plot"}},
      {"plot page's temporary name", "quake_v2.v2", "quake_v2.html.part", {"plot"}, true},
  };
  return outputs;
}

// Goes by the first word, so the row for the workbook's temporary name counts too. Both rows are
// skipped in a build that writes no workbooks.
bool is_workbook(const Output& o) {
  return std::string(o.words.empty() ? "" : o.words[0]) == "xlsx";
}

// Takes each output through each thing that may stand at its name. A run in a clean folder first
// gives the files to compare with; then each cell gets a fresh root, with the program working in
// run/ and the file to protect one level above.
TEST(OutputRule, EveryOutputOfTheSingleProgramKeepsTheRule) {
  std::map<std::string, std::map<std::string, std::string>> solo;  // by input and words
  for (const Output& o : single_outputs()) {
    if (is_workbook(o) && !kWritesWorkbooks) continue;
    std::vector<std::string> words = {o.example, "overwrite"};
    words.insert(words.end(), o.words.begin(), o.words.end());
    std::string key;
    for (const std::string& w : words) key += w + " ";
    // Rows with the same input and words share one clean run: the log, column file, channel
    // temporary and header file all use the key "quake_v2.v2 overwrite ".
    if (!solo.count(key)) {
      ScratchDir dir;
      dir.write(o.example, example(o.example));
      ProgramResult r = run_program(dir.path(), words);
      ASSERT_EQ(r.status, 0) << key << r.err;
      solo[key] = read_tree(dir.path());
    }
    for (At at : kAll) {
      std::string label = std::string(o.kind) + " " + o.name + " as " + at_word(at);
      ScratchDir root;
      root.write("victim.txt", "not yours\n");
      // The input itself: the input bears the output's name.
      std::string input = at == At::kInputItself ? o.name : o.example;
      const std::string bytes = example(o.example);
      root.write("run/" + input, bytes);
      std::string dir = root.path() + "/run";
      // `at_name` is the name on disk and o.name the program's spelling. They differ in the
      // other-case cell alone, as QUAKE_V2.ACC and quake_v2.acc.
      std::string at_name = at == At::kOtherCase ? upper(o.name) : o.name;
      if (at == At::kOtherCase) root.write("run/" + at_name, "an earlier file\n");
      if (!make_at(at, dir, dir + "/" + at_name, input)) {
        // A device is the one thing that may fail to be made, and its cell is then skipped; a
        // failure with anything else ends the test.
        ASSERT_EQ(at, At::kDevice) << label;
        continue;
      }
      std::vector<std::string> run_words = {input, "overwrite"};
      run_words.insert(run_words.end(), o.words.begin(), o.words.end());
      Spawned run(dir, run_words);
      int status = run.wait();
      ASSERT_NE(status, -1) << label << ": it hung";
      EXPECT_EQ(root.read("victim.txt"), "not yours\n") << label;
      EXPECT_FALSE(fs::exists(root.path() + "/nothing")) << label << ": written through the link";
      EXPECT_EQ(root.read("run/" + input), bytes) << label << ": the input was touched";
      // The one cell that must succeed: QUAKE_V2.ACC takes the bytes the clean run gave
      // quake_v2.acc, and no second file appears. This needs a file system that tells case apart,
      // or the check for the second spelling would find the first.
      if (at == At::kOtherCase) {
        EXPECT_EQ(status, 0) << label << "\n" << run.err();
        EXPECT_FALSE(fs::exists(dir + "/" + o.name)) << label << ": a second spelling was made";
        const std::map<std::string, std::string>& want = solo[key];
        if (o.temporary) {
          EXPECT_FALSE(fs::exists(dir + "/" + at_name)) << label << ": the temporary stayed";
        } else if (is_workbook(o)) {
          // An .xlsx file is a zip archive, so its opening signature is checked here, not its
          // bytes against the clean run's.
          EXPECT_EQ(root.read("run/" + at_name).substr(0, 4), std::string("PK\3\4")) << label;
        } else {
          EXPECT_EQ(root.read("run/" + at_name), want.at(o.name)) << label;
        }
        continue;
      }
      EXPECT_EQ(status, 1) << label << "\n" << run.err();
      std::string message =
          "Output file \"" + std::string(o.name) + "\" " + refusal_of(at) + "; stop";
      // The log has its own message when the input bears its name or is hard-linked to it. It
      // names the input: "quintrel.log" in the first cell, "quake_v2.v2" in the second. Other
      // things at the log's name get the usual message.
      if (std::string(o.name) == "quintrel.log" &&
          (at == At::kInputItself || at == At::kHardLink)) {
        message = "Input file \"" + input +
                  "\" is the log file, which the run would replace; rename it; stop";
      }
      EXPECT_TRUE(has_line(run.err(), message)) << label << "\n" << run.err();
      EXPECT_TRUE(untouched(at, dir + "/" + at_name, bytes)) << label << ": it was replaced";
    }
  }
}

// The same cells for the files the batch program writes for the batch as a whole. A refusal here
// must come before the first conversion, so standard error is compared in full and the folder is
// searched for anything new.
TEST(OutputRule, TheBatchsSummaryAndIndexKeepTheRule) {
  struct BatchOutput {
    const char* kind;
    const char* name;  // below the folder the batch runs in
    std::vector<std::string> words;
  } outputs[] = {
      {"summary table", "s.csv", {"--summary", "s.csv"}},
      {"index page", "out/index.html", {"-o", "out", "--plot"}},
      {"index page's temporary name", "out/index.html.part", {"-o", "out", "--plot"}},
  };
  const std::string bytes = example("quake_v2.v2");
  for (const BatchOutput& o : outputs) {
    for (At at : kAll) {
      std::string label = std::string(o.kind) + " as " + at_word(at);
      ScratchDir root;
      root.write("victim.txt", "not yours\n");
      std::string input = at == At::kInputItself ? o.name : "quake_v2.v2";
      root.write("run/" + input, bytes);
      root.write("run/out/keep", "");  // the output folder is there
      std::string dir = root.path() + "/run";
      std::string name = o.name;
      // Without a slash find gives npos, and adding 1 wraps to 0, so the whole name is put in
      // capitals: s.csv becomes S.CSV. With one, the folder keeps its spelling: out/index.html
      // becomes out/INDEX.HTML.
      std::size_t slash = name.find('/') + 1;
      std::string at_name =
          at == At::kOtherCase ? name.substr(0, slash) + upper(name.substr(slash)) : name;
      if (at == At::kOtherCase) root.write("run/" + at_name, "an earlier file\n");
      if (!make_at(at, dir, dir + "/" + at_name, input)) {
        ASSERT_EQ(at, At::kDevice) << label;
        continue;
      }
      std::vector<std::string> words = o.words;
      words.push_back(input);
      Spawned run(dir, words, QUINTREL_BATCH_BINARY);
      int status = run.wait();
      ASSERT_NE(status, -1) << label << ": it hung";
      EXPECT_EQ(root.read("victim.txt"), "not yours\n") << label;
      EXPECT_FALSE(fs::exists(root.path() + "/nothing")) << label << ": written through the link";
      EXPECT_EQ(root.read("run/" + input), bytes) << label << ": the input was touched";
      std::string folder = o.words[0] == "-o" ? "out/" : "";
      if (at == At::kOtherCase) {
        EXPECT_EQ(status, 0) << label << "\n" << run.err();
        EXPECT_FALSE(fs::exists(dir + "/" + name)) << label << ": a second spelling was made";
        if (name.find(".part") != std::string::npos) continue;  // a leftover, replaced
        std::string got = root.read("run/" + at_name);
        // Looks for a telling piece only: the start of the record's row in the summary, or a table
        // in the index page. Either shows that the earlier content was replaced.
        EXPECT_NE(got.find(name == "s.csv" ? "quake_v2.v2,quake_v2_v2,V2,3" : "<table"),
                  std::string::npos)
            << label << "\n"
            << got;
        continue;
      }
      EXPECT_EQ(status, 1) << label << "\n" << run.err();
      EXPECT_EQ(run.err(), "quintrel-batch: Output file \"" + name + "\" " + refusal_of(at) +
                               "; nothing converted\n")
          << label;
      EXPECT_TRUE(untouched(at, dir + "/" + at_name, bytes)) << label << ": it was replaced";
      // Nothing was converted: no record's folder was made.
      for (const auto& e : fs::directory_iterator(dir + "/" + folder)) {
        std::string n = e.path().filename().string();
        // The names let through are those the test put there itself: the keep file, the output
        // folder, the thing at the output name and the input. The search covers one level, the
        // output folder or, for the summary, the run folder.
        EXPECT_TRUE(n == "keep" || n == "out" || n == "victim.txt" ||
                    e.path().string() == dir + "/" + at_name || n == fs::path(input).filename())
            << label << ": " << n << " was made";
      }
    }
  }
}

}  // namespace
}  // namespace quintrel::testing
