// The batch program's entry: its command words, then the batch itself.
#include <malloc.h>
#include <unistd.h>

#include <csignal>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "batch/batch_options.h"
#include "batch/batch_runner.h"
#include "driver/version.h"
#include "platform/interrupt.h"

int main(int argc, char** argv) {
  // The batch's handlers come first, so that no signal finds it without them; a closed
  // output only loses the lines written to it, and one nobody reads keeps no write
  // waiting past a signal.
  quintrel::SignalWatch signals;
  ::signal(SIGPIPE, SIG_IGN);
  quintrel::InterruptibleOutput out_buf(STDOUT_FILENO, signals), err_buf(STDERR_FILENO, signals);
  std::ostream out(&out_buf), err(&err_buf);
  err.setf(std::ios::unitbuf);
  // Conversion after conversion takes buffers of the same sizes: keep what is freed.
  ::mallopt(M_TRIM_THRESHOLD, 64 << 20);
  ::mallopt(M_MMAP_THRESHOLD, 64 << 20);
  std::ios::sync_with_stdio(false);
  std::vector<std::string> words(argv + 1, argv + argc);
  quintrel::BatchOptions opts;
  std::string problem = quintrel::parse_batch_options(words, opts);
  if (!problem.empty()) {
    err << "quintrel-batch: " << problem << '\n' << quintrel::batch_usage_line() << '\n';
    return quintrel::kUsageStatus;
  }
  if (opts.version) {
    out << quintrel::version_line("quintrel-batch") << '\n';
    return 0;
  }
  if (opts.help) {
    for (const std::string& line : quintrel::batch_help_lines()) out << line << '\n';
    return 0;
  }
  try {
    // Progress only for someone watching: output that goes to a file or a pipe gets
    // nothing but the summary lines.
    bool watched = ::isatty(STDOUT_FILENO) != 0 && ::isatty(STDERR_FILENO) != 0;
    return quintrel::run_batch(opts, out, err, watched);
  } catch (const std::exception& e) {
    err << "quintrel-batch: " << e.what() << '\n';
    return 1;
  }
}
