// Real batches stopped by SIGINT and SIGTERM at several moments, then run
// again: every folder under a final name is a whole conversion, no temporary
// folder stays, and the rerun converts only what is missing, ending with the
// files of an uninterrupted batch. Also the --summary table of a mixed batch.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "batch/batch_folder.h"
#include "testing/in_process.h"
#include "testing/test_support.h"
#include "testing/volume_files.h"

namespace fs = std::filesystem;

namespace quintrel::testing {
namespace {

std::string v2_file(const std::vector<int>& channels, const std::vector<int>& counts) {
  std::vector<ChannelSpec> specs;
  for (std::size_t i = 0; i < channels.size(); ++i) {
    specs.push_back(v2_channel(channels[i], counts[i]));
  }
  return volume_file(specs);
}

// The batch binary started in `dir`, its output streams going to files there.
pid_t start_batch(const std::string& dir, const std::vector<std::string>& words) {
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    std::FILE* out = std::freopen("stdout.txt", "w", stdout);
    std::FILE* err = std::freopen("stderr.txt", "w", stderr);
    if (!out || !err) ::_exit(126);
    std::vector<std::string> copy = words;
    std::vector<char*> argv;
    std::string prog = QUINTREL_BATCH_BINARY;
    argv.push_back(prog.data());
    for (std::string& w : copy) argv.push_back(w.data());
    argv.push_back(nullptr);
    ::execv(prog.c_str(), argv.data());
    ::_exit(127);
  }
  return pid;
}

// Its exit status (128 + the signal when one ended it); -1 when it does not end in time.
int wait_for(pid_t pid) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (std::chrono::steady_clock::now() < until) {
    int st = 0;
    if (::waitpid(pid, &st, WNOHANG) == pid) {
      return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return -1;
}

// Names in `dir` of the temporary shape, and the others.
struct Entries {
  std::size_t temp = 0, final = 0;
};
Entries entries(const std::string& dir) {
  Entries e;
  std::error_code ec;
  for (const auto& d : fs::directory_iterator(dir, ec)) {
    (temp_owner(d.path().filename().string()) != 0 ? e.temp : e.final) += 1;
  }
  return e;
}

// Waits until `ready` holds for the entries of `dir`; false when it never does.
template <typename Ready>
bool wait_until(const std::string& dir, Ready ready) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < until) {
    if (ready(entries(dir))) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return false;
}

// Stops the batch (SIGSTOP) at a moment where `ready` holds for the entries of `dir`, as
// they stand while it is stopped; `frozen` gets them. False when it never gets there.
template <typename Ready>
bool freeze_when(pid_t pid, const std::string& dir, Ready ready, Entries& frozen) {
  for (;;) {
    if (!wait_until(dir, ready)) return false;
    ::kill(pid, SIGSTOP);
    int st = 0;
    if (::waitpid(pid, &st, WUNTRACED) != pid || !WIFSTOPPED(st)) return false;
    frozen = entries(dir);
    if (ready(frozen)) return true;
    ::kill(pid, SIGCONT);  // it moved past the moment meanwhile: the next one
  }
}

// The thread of `pid` made last, 0 when it has only its main thread: a batch's pool thread
// with -j 1 (a sanitizer's own thread, where there is one, is made before it).
pid_t newest_thread(pid_t pid) {
  pid_t newest = 0;
  for (const auto& d : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
    pid_t tid = static_cast<pid_t>(std::stol(d.path().filename().string()));
    if (tid != pid && tid > newest) newest = tid;
  }
  return newest;
}

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

constexpr int kFiles = 60;

// A generated batch of real-shaped V2 files, large enough that a run takes a while, and
// the folders an uninterrupted batch makes of them.
struct SignalBatch : ::testing::Test {
  static inline ScratchDir* inputs = nullptr;
  static inline std::map<std::string, std::string>* reference = nullptr;
  static std::vector<std::string> words(int jobs = 3) {
    std::vector<std::string> w = {"-j", std::to_string(jobs), "-o", "out"};
    for (int i = 1; i <= kFiles; ++i)
      w.push_back(inputs->path() + "/in/REC" + std::to_string(i) + ".V2");
    return w;
  }
  static void SetUpTestSuite() {
    inputs = new ScratchDir;
    for (int i = 1; i <= kFiles; ++i) {
      // The first file runs far longer than the time between the two signals, so the
      // second one meets it running even when the machine is slow to send it.
      int n = 6000 + 40 * i;
      std::string file = i == 1
                             ? v2_file({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, std::vector<int>(10, 90000))
                             : v2_file({1, 2, 5}, {n, n - 7, n});
      inputs->write("in/REC" + std::to_string(i) + ".V2", file);
    }
    ProgramResult r = run_executable(QUINTREL_BATCH_BINARY, inputs->path(), words());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    reference = new std::map<std::string, std::string>(read_tree(inputs->path() + "/out"));
  }
  static void TearDownTestSuite() {
    delete reference;
    delete inputs;
  }

  // The folders of `out`, each checked against the uninterrupted batch's; their count.
  static std::size_t check_whole(const std::string& out, const std::string& moment) {
    std::map<std::string, std::string> got = read_tree(out);
    std::set<std::string> folders;
    for (const auto& [path, bytes] : got) {
      std::string folder = path.substr(0, path.find('/'));
      if (temp_owner(folder) != 0) continue;  // not under a final name
      folders.insert(folder);
      auto want = reference->find(path);
      if (want == reference->end()) {
        ADD_FAILURE() << moment << ": " << path << " is in no uninterrupted batch";
      } else {
        EXPECT_EQ(bytes, want->second) << moment << ": " << path << " differs";
      }
    }
    for (const std::string& folder : folders) {
      for (const auto& [path, bytes] : *reference) {
        if (path.compare(0, folder.size() + 1, folder + "/") == 0) {
          EXPECT_TRUE(got.count(path)) << moment << ": " << path << " is missing: not whole";
        }
      }
    }
    return folders.size();
  }
};

TEST_F(SignalBatch, FirstSignalEndsTheRunningOnesAndAnswersWithTheSummary) {
  struct Moment {
    std::string name;
    int sig;
    std::size_t final_folders;  // how many folders are final when the signal goes
  } moments[] = {
      {"SIGINT at the first run", SIGINT, 0},
      {"SIGTERM at the first run", SIGTERM, 0},
      {"SIGINT after a quarter", SIGINT, kFiles / 4},
      {"SIGTERM after three quarters", SIGTERM, kFiles * 3 / 4},
  };
  for (const Moment& m : moments) {
    ScratchDir dir;
    // One conversion at a time, stopped while one runs and others are still to come. The
    // signal goes to the thread that converts, which then meets it before it can end its
    // conversion and look for the next: the moment is the one seen while stopped.
    pid_t pid = start_batch(dir.path(), words(1));
    Entries frozen;
    bool reached = freeze_when(
        pid, dir.path() + "/out",
        [&](const Entries& e) {
          return e.temp > 0 && e.final >= m.final_folders && e.final + e.temp < kFiles;
        },
        frozen);
    pid_t converting = reached ? newest_thread(pid) : 0;
    if (converting != 0) ::syscall(SYS_tgkill, pid, converting, m.sig);
    ::kill(pid, SIGCONT);
    if (converting == 0) ::kill(pid, SIGKILL);
    int status = wait_for(pid);
    ASSERT_TRUE(reached) << m.name << ": the batch never got there";
    ASSERT_NE(converting, 0) << m.name << ": a thread converts";
    EXPECT_EQ(status, 128 + m.sig) << m.name;

    std::vector<std::string> out = split_lines(dir.read("stdout.txt"));
    ASSERT_EQ(out.size(), static_cast<std::size_t>(kFiles)) << m.name;
    std::size_t ok = 0, not_started = 0;
    for (const std::string& line : out) {
      if (ends_with(line, " channels  ok"))
        ++ok;
      else if (ends_with(line, "  --   0 channels  not started"))
        ++not_started;
      else
        ADD_FAILURE() << m.name << ": " << line;
    }
    EXPECT_EQ(ok + not_started, static_cast<std::size_t>(kFiles)) << m.name;
    EXPECT_EQ(ok, frozen.final + frozen.temp)
        << m.name << ": the running one ends, no other starts";
    std::string sig = m.sig == SIGINT ? "SIGINT" : "SIGTERM";
    EXPECT_EQ(dir.read("stderr.txt"),
              "quintrel-batch: " + sig +
                  ": no more files are started; the running ones end (a second signal stops "
                  "them)\n"
                  "quintrel-batch: stopped by " +
                  sig + ": " + std::to_string(ok) +
                  " converted, 0 done earlier, 0 failed, 0 skipped, " +
                  std::to_string(not_started) + " not started\n")
        << m.name;
    Entries left = entries(dir.path() + "/out");
    EXPECT_EQ(left.temp, 0u) << m.name << ": no temporary folder stays";
    EXPECT_EQ(left.final, ok) << m.name << ": a folder for each converted one, and no other";
    EXPECT_EQ(check_whole(dir.path() + "/out", m.name), ok);

    // The rerun converts only what is missing, and ends with the uninterrupted files.
    ProgramResult again = run_executable(QUINTREL_BATCH_BINARY, dir.path(), words());
    EXPECT_EQ(again.status, 0) << m.name << again.err;
    std::vector<std::string> rerun = split_lines(again.out);
    ASSERT_EQ(rerun.size(), out.size()) << m.name;
    for (std::size_t i = 0; i < out.size(); ++i) {
      std::string want = ends_with(out[i], "ok") ? " channels  done earlier" : " channels  ok";
      EXPECT_TRUE(ends_with(rerun[i], want)) << m.name << ": " << out[i] << " then " << rerun[i];
    }
    EXPECT_EQ(read_tree(dir.path() + "/out"), *reference) << m.name;
  }
}

TEST_F(SignalBatch, SecondSignalEndsAtOnceAndRemovesTheRunningFolders) {
  struct Moment {
    std::string name;
    int first, second;
    std::size_t final_folders;
  } moments[] = {
      {"SIGINT twice at the first run", SIGINT, SIGINT, 0},
      {"SIGINT then SIGTERM halfway", SIGINT, SIGTERM, kFiles / 2},
      {"SIGTERM twice late", SIGTERM, SIGTERM, kFiles - 8},
  };
  std::size_t stopped = 0;
  for (const Moment& m : moments) {
    ScratchDir dir;
    pid_t pid = start_batch(dir.path(), words());
    bool reached = wait_until(dir.path() + "/out", [&](const Entries& e) {
      return e.temp > 0 && e.final >= m.final_folders;
    });
    ::kill(pid, m.first);
    // The second comes once the first is answered, while the running ones still run.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (dir.read("stderr.txt").find("no more files are started") == std::string::npos &&
           std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ::kill(pid, m.second);
    int status = wait_for(pid);
    ASSERT_TRUE(reached) << m.name;
    EXPECT_EQ(status, 128 + m.first) << m.name << ": the first signal names the end";

    std::vector<std::string> out = split_lines(dir.read("stdout.txt"));
    EXPECT_EQ(out.size(), static_cast<std::size_t>(kFiles)) << m.name;
    std::size_t ok = 0;
    for (const std::string& line : out) {
      if (ends_with(line, " channels  ok")) {
        ++ok;
      } else {
        bool cut = ends_with(line,
                             "  --   0 channels  stopped by a second signal; its folder was "
                             "removed");
        stopped += cut;
        EXPECT_TRUE(cut || ends_with(line, "  --   0 channels  not started"))
            << m.name << ": " << line;
      }
    }
    Entries left = entries(dir.path() + "/out");
    EXPECT_EQ(left.temp, 0u) << m.name << ": the running ones' folders are removed";
    EXPECT_EQ(left.final, ok) << m.name;
    EXPECT_EQ(check_whole(dir.path() + "/out", m.name), ok);

    ProgramResult again = run_executable(QUINTREL_BATCH_BINARY, dir.path(), words());
    EXPECT_EQ(again.status, 0) << m.name << again.err;
    EXPECT_EQ(read_tree(dir.path() + "/out"), *reference) << m.name;
  }
  EXPECT_GT(stopped, 0u) << "no second signal met a running conversion";
}

TEST_F(SignalBatch, TemporaryFoldersOfAKilledBatchGoWithTheNextRun) {
  ScratchDir dir;
  pid_t pid = start_batch(dir.path(), words());
  Entries frozen;
  bool reached = freeze_when(
      pid, dir.path() + "/out", [](const Entries& e) { return e.temp > 0 && e.final >= 5; },
      frozen);
  ::kill(pid, SIGKILL);  // no chance to tidy, stopped or not
  wait_for(pid);
  ASSERT_TRUE(reached);
  EXPECT_GT(entries(dir.path() + "/out").temp, 0u) << "a killed batch leaves its folders";
  check_whole(dir.path() + "/out", "after SIGKILL");  // temporary ones are not read as final
  ProgramResult again = run_executable(QUINTREL_BATCH_BINARY, dir.path(), words());
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(read_tree(dir.path() + "/out"), *reference);
  EXPECT_EQ(entries(dir.path() + "/out").temp, 0u);
}

}  // namespace
}  // namespace quintrel::testing
