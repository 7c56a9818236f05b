// Both programs end on the first signal wherever they wait: a signal pending before
// they begin meets their handlers, a console nobody reads keeps no write waiting, and
// a pipe among a batch's inputs is not waited for.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "batch/batch_convert.h"
#include "batch/batch_folder.h"
#include "platform/interrupt.h"
#include "testing/test_support.h"

namespace quintrel::testing {
namespace {

struct Ended {
  bool exited = false;  ///< by exit, not by a signal
  int status = -1;      ///< its exit status, or the signal's number
};

// The program started in `dir`, its standard output going to `out`, standard error to
// `err_file`; with `pending`, SIGTERM is already pending (and blocked) as it begins.
pid_t start(const std::string& program, const std::string& dir,
            const std::vector<std::string>& words, int out, const std::string& err_file,
            bool pending = false) {
  pid_t pid = ::fork();
  if (pid == 0) {
    int err = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int none = ::open("/dev/null", O_RDONLY);
    if (err < 0 || none < 0) ::_exit(126);
    ::dup2(none, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (pending) {
      sigset_t term;
      sigemptyset(&term);
      sigaddset(&term, SIGTERM);
      ::sigprocmask(SIG_BLOCK, &term, nullptr);
      ::raise(SIGTERM);
    }
    exec_in(dir, program, words);
  }
  return pid;
}

// How `pid` ended; killed, and not exited, when it is still running after `patience`.
Ended wait_for(pid_t pid, std::chrono::seconds patience = std::chrono::seconds(20)) {
  auto until = std::chrono::steady_clock::now() + patience;
  for (;;) {
    int st = 0;
    if (::waitpid(pid, &st, WNOHANG) == pid) {
      return WIFEXITED(st) ? Ended{true, WEXITSTATUS(st)} : Ended{false, WTERMSIG(st)};
    }
    if (std::chrono::steady_clock::now() > until) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      return Ended{};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// True once `pid` catches SIGTERM, as the system tells.
bool catches_term(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigCgt:", 0) == 0) {
      return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
    }
  }
  return false;
}

struct Program {
  std::string name, binary;
};
const Program kPrograms[] = {{"quintrel", QUINTREL_BINARY},
                             {"quintrel-batch", QUINTREL_BATCH_BINARY}};

std::string example() {
  return read_file(std::string(QUINTREL_EXAMPLES) + "/quake_v2.v2");
}

TEST(SignalWaits, ASignalPendingAsTheProgramBeginsMeetsItsHandlers) {
  for (const Program& p : kPrograms) {
    ScratchDir dir, aside;
    dir.write("quake_v2.v2", example());
    int out = ::open((aside.path() + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(out, 0);
    pid_t pid = start(p.binary, dir.path(), {"quake_v2.v2"}, out, aside.path() + "/err", true);
    ::close(out);
    Ended end = wait_for(pid);
    EXPECT_TRUE(end.exited) << p.name << ": ended by signal " << end.status;
    EXPECT_EQ(end.status, 128 + SIGTERM) << p.name << aside.read("err");
    if (p.name == "quintrel") {
      EXPECT_NE(dir.read("quintrel.log").find("Interrupted by SIGTERM"), std::string::npos);
    } else {
      EXPECT_EQ(aside.read("out"), "quake_v2.v2  --   0 channels  not started\n");
    }
  }
}

TEST(SignalWaits, AConsoleNobodyReadsEndsOnTheFirstSignal) {
  for (const Program& p : kPrograms) {
    ScratchDir dir, aside;
    dir.write("quake_v2.v2", example());
    // A pipe already full: every write to it waits for a reader that never comes.
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_NONBLOCK), 0);
    std::string block(4096, 'x');
    while (::write(pipe[1], block.data(), block.size()) > 0) {
    }
    ASSERT_EQ(::fcntl(pipe[1], F_SETFL, 0), 0);
    pid_t pid = start(p.binary, dir.path(), {"quake_v2.v2"}, pipe[1], aside.path() + "/err");
    ::close(pipe[1]);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!catches_term(pid) && std::chrono::steady_clock::now() < until) {
      std::this_thread::yield();
    }
    ::kill(pid, SIGTERM);
    Ended end = wait_for(pid);
    ::close(pipe[0]);
    EXPECT_TRUE(end.exited) << p.name << ": still waiting, or ended by signal " << end.status;
    EXPECT_EQ(end.status, 128 + SIGTERM) << p.name << aside.read("err");
  }
}

TEST(SignalWaits, AJoinedBatchDoesNotWaitForAPipeAmongItsInputs) {
  ScratchDir dir, aside;
  dir.write("quake_v2.v2", example());
  ASSERT_EQ(::mkfifo((dir.path() + "/pipe.v2").c_str(), 0644), 0);
  int out = ::open((aside.path() + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(out, 0);
  pid_t pid = start(QUINTREL_BATCH_BINARY, dir.path(), {"--join", "pipe.v2", "quake_v2.v2"}, out,
                    aside.path() + "/err");
  ::close(out);
  Ended end = wait_for(pid);
  EXPECT_TRUE(end.exited) << "still waiting for a writer, or ended by signal " << end.status;
  EXPECT_EQ(end.status, 1) << aside.read("err");
  EXPECT_EQ(aside.read("out"),
            "pipe.v2      --   0 channels  the input is not a regular file\n"
            "quake_v2.v2  V2   3 channels  ok\n");
}

// A signal that came before the stop is looked at, as the batch gives its conversions.
class Signalled : public Interrupt {
 public:
  int signal() const override { return SIGTERM; }
};

TEST(SignalWaits, ABatchConversionOfAPipeEndsOnTheFirstSignal) {
  ScratchDir dir;
  std::string fifo = dir.path() + "/pipe.v2";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  Job job;
  job.input = fifo;
  job.name = "pipe.v2";
  job.temp = dir.path() + "/temp";
  ASSERT_EQ(::mkdir(job.temp.c_str(), 0777), 0);
  Signalled stop;
  FileReport r;
  auto done = std::async(std::launch::async,
                         [&] { convert_in_temp(job, false, false, false, false, r, &stop); });
  bool ended = done.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  if (!ended) {
    // A writer that comes and goes lets the waiting open and read end, so the test can.
    int writer = ::open(fifo.c_str(), O_WRONLY);
    ::close(writer);
  }
  done.wait();
  EXPECT_TRUE(ended) << "the conversion waited for the pipe's writer past the signal";
  EXPECT_EQ(r.status, FileStatus::kFailed);
}

}  // namespace
}  // namespace quintrel::testing
