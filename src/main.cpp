// The program entry: the real console, file system and clock, then one run.
#include <malloc.h>
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "driver/quintrel_run.h"
#include "driver/version.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/interrupt.h"
#include "support/temporary_files.h"

int main(int argc, char** argv) {
  // Ctrl-C and SIGTERM end the run at its next safe point, tidily, and end every wait; the
  // handlers come first, so that no signal finds the program without them. A closed
  // console is a failed write, reported as every other, not a death by SIGPIPE.
  quintrel::SignalWatch interrupt;
  ::signal(SIGPIPE, SIG_IGN);
  // A console nobody reads keeps no write waiting past a signal.
  quintrel::InterruptibleOutput out_buf(STDOUT_FILENO, interrupt),
      err_buf(STDERR_FILENO, interrupt);
  std::ostream out(&out_buf), err(&err_buf);
  err.setf(std::ios::unitbuf);
  // A run frees and takes back buffers of the same sizes again and again: keeping the
  // freed memory saves the system from clearing new pages for every file.
  ::mallopt(M_TRIM_THRESHOLD, 64 << 20);
  ::mallopt(M_MMAP_THRESHOLD, 64 << 20);
  std::ios::sync_with_stdio(false);
  std::vector<std::string> words(argv + 1, argv + argc);
  if (!words.empty() && words[0] == "--version") {
    out << quintrel::version_line("quintrel") << '\n';
    return 0;
  }
  quintrel::InterruptibleInput input(STDIN_FILENO, interrupt);
  std::istream in(&input);
  quintrel::SystemTerminals terminals;
  quintrel::Console console(out, err, in, terminals);
  quintrel::RealFileSystem fs;
  fs.watch(&interrupt);
  quintrel::SystemClock clock;
  return quintrel::run_quintrel(words, console, fs, clock, &interrupt,
                                quintrel::TemporaryFiles::kRunBudget);
}
