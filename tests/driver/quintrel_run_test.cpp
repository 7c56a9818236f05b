#include "driver/quintrel_run.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "driver/command_line.h"
#include "support/clock.h"
#include "support/console.h"
#include "support/memory_file_system.h"

namespace quintrel {
namespace {

// Reads of "bad.v2" fail after its first line.
class FailingReads : public MemoryFileSystem {
 public:
  std::unique_ptr<ByteSource> open_read(const std::string& path, int& err) override {
    if (path != "bad.v2") return MemoryFileSystem::open_read(path, err);
    err = 0;
    return std::make_unique<Failing>();
  }

 private:
  struct Failing : ByteSource {
    long read(char*, std::size_t) override { return -1; }
    int error() const override { return EIO; }
  };
};

struct Result {
  int status;
  std::string screen;
};

Result run(MemoryFileSystem& fs, const std::vector<std::string>& words,
           const std::string& reply = "") {
  std::ostringstream out;
  std::istringstream in(reply);
  Console console(out, in);
  FixedClock clock(DateTime{2014, 1, 5, 9, 7, 3});
  int status = run_quintrel(words, console, fs, clock);
  return {status, out.str()};
}

std::string usage_screen() {
  std::string s;
  for (const std::string& l : usage_lines()) s += l + "\n";
  return s + " o The original headers are saved as separate files.\n";
}

TEST(QuintrelRunTest, HelpOpensNothing) {
  for (std::vector<std::string> words : {std::vector<std::string>{}, {"?"}, {"-h", "x.v2"}}) {
    MemoryFileSystem fs;
    Result r = run(fs, words);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.screen, usage_screen());
    EXPECT_TRUE(fs.files().empty());
  }
}

TEST(QuintrelRunTest, EndsBeforeTheConversion) {
  const std::string id = "Quintrel  quintrel.log   v2.5 1/14";
  struct Case {
    const char* what;
    std::vector<std::string> words;
    std::string screen;
    std::string log;
  } cases[] = {
      {"the log file given as the input",
       {"QUINTREL.LOG"},
       id + "\n*Opnfil: Error - File already open: quintrel.log\nInput file couldnt be opened\n",
       id + "\n*Opnfil: Error - File already open: quintrel.log\n"},
      {"an empty name",
       {""},
       "Quintrel                 v2.5 1/14\nOpnfil: File to be opened not found:\n"
       "Input file couldnt be opened\n",
       "Quintrel                 v2.5 1/14\nOpnfil: File to be opened not found:\n"},
  };
  for (const Case& c : cases) {
    MemoryFileSystem fs;
    Result r = run(fs, c.words);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.screen, c.screen) << c.what;
    EXPECT_EQ(fs.files()["quintrel.log"], c.log) << c.what;
  }
}

TEST(QuintrelRunTest, AFailedReadIsLoggedAndEndsTheRun) {
  FailingReads fs;
  fs.files()["bad.v2"] = "";
  Result r = run(fs, {"bad.v2"});
  std::string failure = "Error reading file \"bad.v2\" at line 1: " + std::string(strerror(EIO));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.screen, "Quintrel  bad.v2         v2.5 1/14\n" + failure + "\n");
  EXPECT_EQ(fs.files()["quintrel.log"], "Quintrel  bad.v2         v2.5 1/14\n" + failure + "\n");
}

TEST(QuintrelRunTest, RunsInOneProcessShareNothing) {
  const std::string question = "Output file \"quintrel.log\" already exists.  Overwrite it? \n";
  MemoryFileSystem first, second;
  first.files()["quintrel.log"] = "old\n";
  second.files()["quintrel.log"] = "old\n";
  Result a = run(first, {"none.v2", "overwrite", "ktest=9"});
  Result b = run(second, {"none.v2"}, "n\n");
  EXPECT_EQ(a.status, 1);
  EXPECT_EQ(b.status, 1);
  EXPECT_EQ(b.screen, question + "Aborting.\n");  // the second run asks again
  EXPECT_EQ(second.files()["quintrel.log"], "old\n");
  Result c = run(first, {"none.v2"}, "y\n");
  EXPECT_EQ(c.screen, question + a.screen);  // the same units and messages as the first time
  EXPECT_EQ(first.files()["quintrel.log"],
            "Quintrel  none.v2        v2.5 1/14\n"
            "Opnfil: File to be opened not found: none.v2\n");
}

}  // namespace
}  // namespace quintrel
