// The real program with standard error on a pseudo-terminal: a run that writes a
// workbook and a plot page shows how far it is there, and the terminal ends as
// empty as it began; standard output keeps the bytes it has with both streams on
// pipes, and there standard error stays empty.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testing/test_support.h"
#include "testing/volume_files.h"

namespace quintrel::testing {
namespace {

struct Shown {
  std::string terminal, out;
  int status = -1;
};

// Both sides are read as they come, so that neither can fill and stop the program.
Shown run_with_terminal_error(const std::string& dir, const std::vector<std::string>& words) {
  int master = -1, slave = -1, out_pipe[2];
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0 || ::pipe(out_pipe) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return {};
  }
  pid_t pid = ::fork();
  if (pid == 0) {
    int null_in = ::open("/dev/null", O_RDONLY);
    ::dup2(null_in, 0);
    ::dup2(out_pipe[1], 1);
    ::dup2(slave, 2);
    for (int fd : {master, slave, out_pipe[0], out_pipe[1], null_in}) ::close(fd);
    exec_in(dir, QUINTREL_BINARY, words);
  }
  ::close(slave);
  ::close(out_pipe[1]);
  Shown s;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {master, POLLIN, 0}};
  std::string* into[2] = {&s.out, &s.terminal};
  char buf[4096];
  // The terminal's reads end with an error once the program has closed its side.
  for (int open = 2; open > 0;) {
    if (::poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        into[i]->append(buf, static_cast<std::size_t>(n));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int st = 0;
  ::waitpid(pid, &st, 0);
  s.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return s;
}

TEST(ProgressTerminal, WorkbookAndPageShowHowFarTheyAre) {
  const std::string record = volume_file({v2_channel(1, 5000), v2_channel(2, 5000)});
  struct Case {
    std::vector<std::string> words;
    std::vector<std::string> shown;
  } cases[] = {
      // The files read back show the workbook's sheets; the page then draws its three
      // panels in turn.
      {{"quake.v2", "xlsx", "plot"},
       {"\rWriting quake.xlsx: quake.acc 0%", "\rWriting quake.xlsx: quake.dis 0%",
        "\rWriting quake.xlsx: header files 50%", "\rWriting quake.xlsx: packing the sheets",
        "\rWriting quake.xlsx: checking what was written ", "\rWriting quake.html: quake.acc 0%",
        "\rWriting quake.html: quake.vel 33%", "\rWriting quake.html: quake.dis 66%"}},
      // Without a workbook, each file read back shows the page's work on it.
      {{"quake.v2", "plot"},
       {"\rWriting quake.html: quake.vel 0%", "\rWriting quake.html: quake.dis 0%",
        "\rWriting quake.html: quake.vel 33%"}},
  };
  for (const Case& c : cases) {
    bool workbook = c.words[1] == "xlsx";
    if (workbook && !kWritesWorkbooks) continue;
    ScratchDir watched_dir, plain_dir;
    watched_dir.write("quake.v2", record);
    plain_dir.write("quake.v2", record);

    Shown watched = run_with_terminal_error(watched_dir.path(), c.words);
    ProgramResult plain = run_program(plain_dir.path(), c.words);
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(watched.status, 0) << watched.terminal;
    EXPECT_EQ(plain.err, "");
    EXPECT_EQ(watched.out, plain.out);

    const std::string& t = watched.terminal;
    for (const std::string& shown : c.shown) {
      EXPECT_NE(t.find(shown), std::string::npos) << shown << " not in\n" << t;
    }
    EXPECT_EQ(t.find("quake.xlsx") != std::string::npos, workbook) << t;
    // Each line is wiped before the next output, and the last of all: blanks between
    // two carriage returns. Nothing else reaches the terminal.
    EXPECT_EQ(t.find('\n'), std::string::npos) << t;
    ASSERT_GE(t.size(), 2u);
    EXPECT_EQ(t.back(), '\r');
    std::size_t wipe = t.rfind('\r', t.size() - 2);
    ASSERT_NE(wipe, std::string::npos);
    EXPECT_EQ(t.find_first_not_of(' ', wipe + 1), t.size() - 1) << t;
  }
}

}  // namespace
}  // namespace quintrel::testing
