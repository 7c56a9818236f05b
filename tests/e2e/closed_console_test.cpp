// A console closed under a run: the single program's next write fails and the
// run ends as after any failed write, with the message it was writing and the
// I/O layer's report in its log and on standard error and exit 1, not by
// SIGPIPE; the batch goes on without its output. A batch whose summary name is
// a FIFO ends at once, whatever signal comes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "testing/in_process.h"
#include "testing/spawned.h"
#include "testing/test_support.h"

namespace fs = std::filesystem;

namespace quintrel::testing {
namespace {

// A program started in `dir` whose standard output is the pipe end `out_fd` (the other
// end `other` not kept), standard error the file `err_path` and standard input empty.
pid_t start(const std::string& program, const std::string& dir,
            const std::vector<std::string>& words, int out_fd, int other,
            const std::string& err_path) {
  pid_t pid = ::fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_RDONLY);
    int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(null, 0);
    ::dup2(out_fd, 1);
    ::dup2(err, 2);
    ::close(out_fd);
    if (other >= 0) ::close(other);
    ::close(null);
    ::close(err);
    ::signal(SIGPIPE, SIG_DFL);  // as a shell starts it, not as the tests ignore it
    exec_in(dir, program, words);
  }
  return pid;
}

// The exit status, 128 + the signal that ended it, or -1 when it did not end in time.
int wait_for(pid_t pid, std::chrono::milliseconds patience) {
  auto until = std::chrono::steady_clock::now() + patience;
  for (;;) {
    int st = 0;
    if (::waitpid(pid, &st, WNOHANG) == pid) {
      return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }
    if (std::chrono::steady_clock::now() > until) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The run reads its input from a FIFO the test fills only once it has read the first
// line of the console and closed it: the writes after that line fail, for certain.
TEST(ClosedConsole, ARunWhoseConsoleIsClosedAfterOneLineEndsWithTheWriteError) {
  ScratchDir dir, aside;
  ASSERT_EQ(::mkfifo((dir.path() + "/quake_v2.v2").c_str(), 0644), 0);
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  pid_t pid = start(QUINTREL_BINARY, dir.path(), {"quake_v2.v2", "overwrite"}, out[1], out[0],
                    aside.path() + "/err");
  ::close(out[1]);
  // The first line, whose line end comes with the next one.
  const std::string first = "Quintrel  quake_v2.v2    v2.5 1/14";
  std::string got;
  while (got.size() < first.size()) {
    char c = 0;
    ASSERT_EQ(::read(out[0], &c, 1), 1) << "the console closed before a line came";
    got += c;
  }
  EXPECT_EQ(got, first);
  ::close(out[0]);
  int feed = ::open((dir.path() + "/quake_v2.v2").c_str(), O_WRONLY);
  ASSERT_GE(feed, 0);
  std::string input = read_file(std::string(QUINTREL_EXAMPLES) + "/quake_v2.v2");
  ::signal(SIGPIPE, SIG_IGN);  // the run may be gone before the feed is written
  (void)!::write(feed, input.data(), input.size());
  ::close(feed);
  int status = wait_for(pid, std::chrono::seconds(30));
  ASSERT_NE(status, -1) << "it hung";
  EXPECT_EQ(status, 1) << "not a failed run of its own (141 is a death by SIGPIPE)";
  const std::string report = "Error writing to the console: Broken pipe";
  std::vector<std::string> log = split_lines(read_file(dir.path() + "/quintrel.log"));
  // The message whose console write failed (the record's first title line) is in the
  // log, before the report.
  ASSERT_EQ(log.size(), 3u) << read_file(dir.path() + "/quintrel.log");
  EXPECT_EQ(log[0], "Quintrel  quake_v2.v2    v2.5 1/14");
  EXPECT_EQ(log[1], "LAKE ORMOND EARTHQUAKE   JUNE 3, 1991   04:17:52 PDT");
  EXPECT_EQ(log[2], report);
  EXPECT_EQ(read_file(aside.path() + "/err"), report + "\n");
  // No file is reported written, so none stands under a final name but the headers.
  for (const auto& [name, bytes] : read_tree(dir.path())) {
    EXPECT_TRUE(name == "quake_v2.v2" || name == "quintrel.log" ||
                (name.size() == 12 && name.compare(0, 3, "Chn") == 0) || name.find("_chn.") == 1)
        << name << " is left";
  }
}

TEST(ClosedConsole, TheBatchConvertsWithItsOutputClosed) {
  ScratchDir dir, aside;
  dir.write("quake_v2.v2", read_file(std::string(QUINTREL_EXAMPLES) + "/quake_v2.v2"));
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  ::close(out[0]);  // nobody reads what it writes
  pid_t pid =
      start(QUINTREL_BATCH_BINARY, dir.path(), {"quake_v2.v2"}, out[1], -1, aside.path() + "/err");
  ::close(out[1]);
  EXPECT_EQ(wait_for(pid, std::chrono::seconds(30)), 0);
  EXPECT_TRUE(fs::exists(dir.path() + "/quake_v2_v2/quake_v2.acc"));
}

TEST(ClosedConsole, ABatchWhoseSummaryIsAFifoEndsWithinASecond) {
  for (int sig : {SIGTERM, SIGINT}) {
    ScratchDir dir;
    dir.write("quake_v2.v2", read_file(std::string(QUINTREL_EXAMPLES) + "/quake_v2.v2"));
    ASSERT_EQ(::mkfifo((dir.path() + "/s.csv").c_str(), 0644), 0);
    Spawned run(dir.path(), {"--summary", "s.csv", "quake_v2.v2"}, QUINTREL_BATCH_BINARY);
    run.wait_for_handlers();
    run.signal(sig);
    auto sent = std::chrono::steady_clock::now();
    int status = run.wait();
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(1)) << sig;
    // Refused at once, or stopped by the signal first.
    EXPECT_TRUE(status == 1 || status == 128 + sig) << status;
    struct stat st;
    ASSERT_EQ(::lstat((dir.path() + "/s.csv").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
  }
}

}  // namespace
}  // namespace quintrel::testing
