/*
 * Starts the program as a child process and lets tests wait for it, signal it or look at its
 * output while it runs. The constructor forks with a pipe as standard input and files as output.
 * Waiting and polling both reap the child, and they share the stored status: negative means not
 * yet reaped, INT_MAX means killed for overrunning, other values are the result.
 */
#include "testing/spawned.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace quintrel::testing {

namespace {
constexpr auto kPatience = std::chrono::seconds(30);
}  // namespace

Spawned::Spawned(const std::string& dir, const std::vector<std::string>& words,
                 const std::string& program) {
  std::string base = out_dir_.path();
  int in_pipe[2];
  if (::pipe(in_pipe) != 0) throw std::runtime_error("pipe");
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(in_pipe[0], 0);
    ::close(in_pipe[0]);
    ::close(in_pipe[1]);
    // Opened before exec_in changes the folder, so the path is still resolved from the test's own
    // working folder.
    int out = ::open((base + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open((base + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, 1);
    ::dup2(err, 2);
    exec_in(dir, program.empty() ? std::string(QUINTREL_BINARY) : program, words);
  }
  ::close(in_pipe[0]);
  // The write end stays open, so a child that reads its standard input blocks instead of meeting
  // the end of input.
  stdin_ = in_pipe[1];
}

Spawned::~Spawned() {
  // Once reaped, the process number may be given to another process, so the kill is for a child
  // without a status only.
  if (status_ < 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (stdin_ >= 0) ::close(stdin_);
}

int Spawned::wait() {
  // Must come before the next test, which would otherwise return INT_MAX as if it were an exit
  // status.
  if (status_ == INT_MAX) return -1;
  if (status_ >= 0) return status_;
  auto until = std::chrono::steady_clock::now() + kPatience;
  for (;;) {
    int st = 0;
    if (::waitpid(pid_, &st, WNOHANG) == pid_) {
      // An exit with 3 gives 3; an end by SIGTERM (15) gives 143.
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      break;
    }
    if (std::chrono::steady_clock::now() > until) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      status_ = INT_MAX;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ::close(stdin_);
  stdin_ = -1;
  return status_;
}

bool Spawned::ended() {
  if (status_ >= 0) return true;
  int st = 0;
  if (::waitpid(pid_, &st, WNOHANG) != pid_) return false;
  // The system hands out a child's status only once, so it is stored here for a later wait().
  status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  ::close(stdin_);
  stdin_ = -1;
  return true;
}

void Spawned::signal(int sig) const {
  ::kill(pid_, sig);
}

bool Spawned::catches_signals() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigCgt:", 0) != 0) continue;
    unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
    // Signal n is bit n-1 of the mask: SIGINT (2) gives 0x2 and SIGTERM (15) gives 0x4000, so both
    // bits of 0x4002 must be set.
    unsigned long long both = (1ull << (SIGINT - 1)) | (1ull << (SIGTERM - 1));
    return (mask & both) == both;
  }
  return false;
}

bool Spawned::wait_for_handlers() {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!catches_signals() && !ended() && std::chrono::steady_clock::now() < until) {
    std::this_thread::yield();
  }
  // Asked afresh, because the loop also stops when the child has ended or time has run out.
  return catches_signals();
}

std::string Spawned::out() const {
  return read_file(out_dir_.path() + "/out");
}

std::string Spawned::err() const {
  return read_file(out_dir_.path() + "/err");
}

}  // namespace quintrel::testing
