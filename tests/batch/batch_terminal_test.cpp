// The progress line shows only to someone watching: standard output and
// standard error both terminals (pseudo-terminals here).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testing/test_support.h"
#include "testing/volume_files.h"

namespace quintrel::testing {
namespace {

struct Shown {
  std::string terminal, pipe;
  int status = -1;
};

// The batch with standard error on a terminal, and standard output there too or on a pipe.
Shown run_on_terminal(const std::string& dir, const std::vector<std::string>& words,
                      bool out_on_terminal) {
  int master = -1, slave = -1, pipe_fds[2];
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0 || ::pipe(pipe_fds) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return {};
  }
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out_on_terminal ? slave : pipe_fds[1], 1);
    ::dup2(slave, 2);
    for (int fd : {master, slave, pipe_fds[0], pipe_fds[1]}) ::close(fd);
    exec_in(dir, QUINTREL_BATCH_BINARY, words);
  }
  ::close(slave);
  ::close(pipe_fds[1]);
  Shown s;
  char buf[4096];
  for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;) s.pipe.append(buf, n);
  // The terminal reads end with an error once the batch has closed its side.
  for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;) s.terminal.append(buf, n);
  ::close(master);
  ::close(pipe_fds[0]);
  int st = 0;
  ::waitpid(pid, &st, 0);
  s.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return s;
}

TEST(BatchTerminal, ProgressOnlyWhenBothStreamsAreTerminals) {
  ScratchDir dir;
  dir.write("in/a.v2", volume_file({v2_channel(1, 40), v2_channel(2, 40)}));
  dir.write("in/b.v2", volume_file({v2_channel(3, 40)}));
  std::vector<std::string> words = {"-j", "1", "-o", "out", "in/a.v2", "in/b.v2", "in/gone.v2"};
  // A terminal shows line ends as CR LF.
  const std::string summary =
      "in/a.v2     V2   2 channels  ok\r\n"
      "in/b.v2     V2   1 channels  ok\r\n"
      "in/gone.v2  --   0 channels  cannot read the input: No such file or directory\r\n";

  Shown watched = run_on_terminal(dir.path(), words, true);
  EXPECT_EQ(watched.status, 1);
  EXPECT_EQ(watched.pipe, "");
  ASSERT_GE(watched.terminal.size(), summary.size()) << watched.terminal;
  EXPECT_EQ(watched.terminal.substr(watched.terminal.size() - summary.size()), summary);
  std::string progress = watched.terminal.substr(0, watched.terminal.size() - summary.size());
  EXPECT_EQ(progress.front(), '\r') << progress;
  std::string last = progress.substr(progress.rfind('\r', progress.size() - 3) + 1);
  EXPECT_EQ(last.compare(0, 36, "quintrel-batch: 3/3 done, 1 failed, "), 0) << progress;
  // Blanks wipe out what a longer earlier line showed.
  ASSERT_EQ(last.compare(last.size() - 2, 2, "\r\n"), 0) << progress;
  last.erase(last.find_last_not_of(' ', last.size() - 3) + 1);
  EXPECT_EQ(last.compare(last.size() - 2, 2, " s"), 0) << progress;

  // Standard output on a pipe: the terminal stays empty, the pipe has the summary alone.
  Shown piped = run_on_terminal(
      dir.path(), {"-j", "1", "-o", "out2", "in/a.v2", "in/b.v2", "in/gone.v2"}, false);
  EXPECT_EQ(piped.status, 1);
  EXPECT_EQ(piped.terminal, "");
  std::string plain = summary;
  for (std::size_t at; (at = plain.find("\r\n")) != std::string::npos;) plain.erase(at, 1);
  EXPECT_EQ(piped.pipe, plain);
}

}  // namespace
}  // namespace quintrel::testing
