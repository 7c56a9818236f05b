// An input may arrive through a pipe (a named one, or a shell's process
// substitution). Its bytes can be read only once: a V1 or V2 file must convert
// as from a regular file, with no helper reading its lines again, and a V3 file,
// which is opened a second time, must end with a message rather than wait.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "testing/in_process.h"
#include "testing/test_support.h"
#include "testing/volume_files.h"

namespace quintrel::testing {
namespace {

struct PipedRun {
  int status = -1;
  std::string out;
  std::string err;
  std::map<std::string, std::string> files;
};

// Runs the program in a fresh folder on `name`, a named pipe that a second process
// fills with `input`. The program is killed if it runs for more than 30 s.
PipedRun run_through_pipe(const std::string& name, const std::string& input) {
  ScratchDir dir;
  const std::string fifo = dir.path() + "/" + name;
  PipedRun r;
  if (::mkfifo(fifo.c_str(), 0600) != 0) {
    ADD_FAILURE() << "no named pipe";
    return r;
  }
  pid_t feeder = ::fork();
  if (feeder == 0) {
    ::signal(SIGPIPE, SIG_IGN);
    int fd = ::open(fifo.c_str(), O_WRONLY);
    for (std::size_t at = 0; fd >= 0 && at < input.size();) {
      ssize_t n = ::write(fd, input.data() + at, input.size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  int out_pipe[2], err_pipe[2];
  if (::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0) return r;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(30);
    ::dup2(out_pipe[1], 1);
    ::dup2(err_pipe[1], 2);
    for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) ::close(fd);
    exec_in(dir.path(), QUINTREL_BINARY, {name, "overwrite"});
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  std::thread err_reader([&] { r.err = drain(err_pipe[0]); });
  char buf[4096];
  for (ssize_t n; (n = ::read(out_pipe[0], buf, sizeof buf)) > 0;) {
    r.out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(out_pipe[0]);
  err_reader.join();
  int st = 0;
  ::waitpid(pid, &st, 0);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  ::kill(feeder, SIGKILL);  // it may still wait for a reader
  ::waitpid(feeder, nullptr, 0);
  ::unlink(fifo.c_str());
  r.files = read_tree(dir.path());
  return r;
}

// The same conversion from a regular file.
PipedRun run_from_file(const std::string& name, const std::string& input) {
  ScratchDir dir;
  dir.write(name, input);
  RealFileSystem fs(dir.path());
  InProcessResult got = run_in_process(fs, {name, "overwrite"});
  PipedRun r{got.status, got.out, got.err, read_tree(dir.path())};
  r.files.erase(name);
  return r;
}

TEST(PipeInput, VolumesOneAndTwoConvertAsFromAFile) {
  std::vector<ChannelSpec> v2 = {v2_channel(1, 3001), v2_channel(2, 2999), v2_channel(12, 4000)};
  std::vector<ChannelSpec> film = {v1_film_channel(1, 9000), v1_film_channel(2, 9001),
                                   v1_film_channel(3, 20)};
  struct Case {
    const char* name;
    std::string input;
  } cases[] = {{"quake.v2", volume_file(v2)}, {"film.v1", volume_file(film)}};
  for (const Case& c : cases) {
    PipedRun piped = run_through_pipe(c.name, c.input);
    PipedRun want = run_from_file(c.name, c.input);
    ASSERT_EQ(want.status, 0) << c.name << "\n" << want.out;
    EXPECT_EQ(piped.status, 0) << c.name << "\n" << piped.out;
    EXPECT_EQ(piped.out, want.out) << c.name;
    EXPECT_EQ(piped.files.size(), want.files.size()) << c.name;
    for (const auto& [file, bytes] : want.files) {
      auto it = piped.files.find(file);
      ASSERT_NE(it, piped.files.end()) << c.name << ": no " << file;
      EXPECT_TRUE(it->second == bytes) << c.name << ": " << file << " differs";
    }
  }
}

TEST(PipeInput, AVolumeThreeFileEndsWithAMessage) {
  std::map<std::string, std::string> examples = example_files();
  ASSERT_EQ(examples.count("quake_v3.v3"), 1u) << "no V3 example";
  for (std::size_t size : {std::size_t{4000}, examples["quake_v3.v3"].size()}) {
    // Small, it is wholly in the pipe before the program reads it.
    PipedRun r = run_through_pipe("quake.v3", examples["quake_v3.v3"].substr(0, size));
    EXPECT_EQ(r.status, 1) << size << "\n" << r.out << r.err;
    EXPECT_EQ(r.err,
              "*Error - V3 file quake.v3 is not a regular file and cannot be read a second time; "
              "stop\n")
        << size;
  }
}

}  // namespace
}  // namespace quintrel::testing
