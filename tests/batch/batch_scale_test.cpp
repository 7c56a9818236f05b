// A long batch of small files holds no more descriptors and no more memory at
// its end than after its first part: nothing is kept per file but its summary.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "batch/batch_options.h"
#include "batch/batch_runner.h"
#include "testing/test_support.h"
#include "testing/volume_files.h"

namespace fs = std::filesystem;

namespace quintrel::testing {
namespace {

// Open descriptors of process `pid`; -1 once it has gone.
long open_descriptors(pid_t pid) {
  std::error_code ec;
  auto it = fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec);
  if (ec) return -1;
  return static_cast<long>(std::distance(it, fs::directory_iterator()));
}

// Resident memory of process `pid` in KiB; -1 once it has gone.
long resident_kib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.compare(0, 6, "VmRSS:") == 0) return std::stol(line.substr(6));
  }
  return -1;
}

struct Sample {
  double part;  // share of the folders made
  long fds, kib;
};

TEST(BatchScale, DescriptorsAndMemoryStayFlat) {
  constexpr int kFiles = 1500;
  ScratchDir dir;
  constexpr long kJobs = 2, kPerRun = 10;  // a run of these files holds fewer at once
  std::vector<std::string> words = {"-j", std::to_string(kJobs), "-o", "out"};
  for (int i = 0; i < kFiles; ++i) {
    std::string name = "in/S" + std::to_string(i) + ".V2";
    dir.write(name, volume_file({v2_channel(1, 24 + i % 5), v2_channel(3, 24)}));
    words.push_back(name);
  }
  pid_t pid = ::fork();
  if (pid == 0) {
    if (!std::freopen("/dev/null", "w", stdout)) ::_exit(126);
    // A sanitizer build would hold freed blocks back for a while, which looks like growth.
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::string options =
        std::string(asan ? asan : "") + ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
    ::setenv("ASAN_OPTIONS", options.c_str(), 1);
    exec_in(dir.path(), QUINTREL_BATCH_BINARY, words);
  }
  std::vector<Sample> samples;
  int status = -1;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(300);
  while (std::chrono::steady_clock::now() < until) {
    int st = 0;
    if (::waitpid(pid, &st, WNOHANG) == pid) {
      status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      break;
    }
    std::error_code ec;
    auto it = fs::directory_iterator(dir.path() + "/out", ec);
    double made = ec ? 0 : static_cast<double>(std::distance(it, fs::directory_iterator()));
    long fds = open_descriptors(pid), kib = resident_kib(pid);
    if (fds > 0 && kib > 0) samples.push_back({made / kFiles, fds, kib});
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (status < 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  ASSERT_EQ(status, 0);

  // Warmed up (the pool's threads and their buffers) after a fifth; compared with the end.
  // Descriptors: the fewest open in each part, the batch's own plus what the running
  // conversions hold at that moment; a leak raises that floor by one per file or more.
  long early_fds = 1 << 30, early_kib = 0, late_fds = 1 << 30, late_kib = 0;
  std::size_t early = 0, late = 0;
  for (const Sample& s : samples) {
    if (s.part >= 0.2 && s.part < 0.4) {
      early_fds = std::min(early_fds, s.fds);
      early_kib = std::max(early_kib, s.kib);
      ++early;
    } else if (s.part >= 0.8) {
      late_fds = std::min(late_fds, s.fds);
      late_kib = std::max(late_kib, s.kib);
      ++late;
    }
  }
  ASSERT_GT(early, 0u) << "no sample in the batch's second fifth";
  ASSERT_GT(late, 0u) << "no sample in its last fifth";
  EXPECT_LE(late_fds, early_fds + kJobs * kPerRun) << "descriptors grow with the files converted";
  // The summary rows are made before the first run; a page kept per file would add 3.5 MiB.
  EXPECT_LE(late_kib, early_kib + 1024) << "memory grows with the files converted";
}

long own_descriptors() {
  return static_cast<long>(
      std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// In the test's own process, every conversion has ended when run_batch returns: any
// descriptor still open is a leak, however few files leak one.
TEST(BatchScale, EveryDescriptorIsClosedAtTheEnd) {
  ScratchDir dir;
  BatchOptions opts;
  for (int i = 0; i < 200; ++i) {
    std::string name = "in/S" + std::to_string(i) + ".V2";
    // Every fourth fails half-way, every fifth is converted already.
    std::string bytes = volume_file({v2_channel(1, 30), v2_channel(3, 30)});
    if (i % 4 == 1) bytes.resize(bytes.size() / 2);
    dir.write(name, bytes);
    opts.files.push_back(dir.path() + "/" + name);
  }
  opts.out_dir = dir.path() + "/out";
  opts.jobs = 4;
  opts.summary = dir.path() + "/t.csv";
  std::ostringstream out, err;
  run_batch(opts, out, err, false);
  long before = own_descriptors();
  opts.files.push_back(dir.path() + "/in/missing.V2");
  std::ostringstream out2, err2;
  EXPECT_EQ(run_batch(opts, out2, err2, false), 1) << err2.str();
  EXPECT_EQ(own_descriptors(), before);
  for (int i = 0; i < 200; i += 5) fs::remove_all(opts.out_dir + "/S" + std::to_string(i) + "_V2");
  opts.overwrite = true;
  std::ostringstream out3, err3;
  EXPECT_EQ(run_batch(opts, out3, err3, false), 1) << err3.str();
  EXPECT_EQ(own_descriptors(), before);
}

}  // namespace
}  // namespace quintrel::testing
