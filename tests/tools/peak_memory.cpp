// Runs a program and tells its peak resident memory: "peak kB N" as the last line
// on standard error, then exits with the program's status. The program is started
// from this small process, not from the test that asks: a process's peak counts the
// memory of the one that forked it, up to its start.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PROGRAM [WORDS...]\n", argv[0]);
    return 2;
  }
  pid_t pid = ::fork();
  if (pid < 0) return 2;
  if (pid == 0) {
    ::execv(argv[1], argv + 1);
    ::_exit(127);
  }
  int st = 0;
  rusage u{};
  if (::wait4(pid, &st, 0, &u) != pid) return 2;
  std::fprintf(stderr, "peak kB %ld\n", u.ru_maxrss);
  return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}
