// SIGINT and SIGTERM sent to the real program at several moments of a large
// generated run, each moment told by the log the run writes as it goes: the
// run ends at once with 130 or 143 and one line saying so, the log shows how
// far it got, no temporary file and no partial file under a final name is
// left, and a rerun gives the files of a run never interrupted. A run that
// waits for the answer to the overwrite question ends on a signal too, and so does
// one waiting for the bytes of a FIFO.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/file_system.h"
#include "testing/in_process.h"
#include "testing/spawned.h"
#include "testing/test_support.h"

namespace fs = std::filesystem;

namespace quintrel::testing {
namespace {

std::string interrupted_line(int sig) {
  return std::string("Interrupted by ") + (sig == SIGINT ? "SIGINT" : "SIGTERM") +
         ": unfinished and temporary files removed; stop";
}

// A large file made by the project's generator.
std::string generate(const std::string& dir, const std::string& name, const std::string& args) {
  std::string path = dir + "/" + name;
  std::string command = "python3 " + std::string(QUINTREL_SOURCE_DIR) + "/tools/make_volume.py " +
                        args.substr(0, args.find(' ')) + " " + path + args.substr(args.find(' ')) +
                        " > /dev/null";
  if (std::system(command.c_str()) != 0) return "";
  return path;
}

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

bool is_temporary(const std::string& name) {
  return matches_pattern(name, "?_chn.???") || matches_pattern(name, "chn???v3.spc");
}

bool is_header(const std::string& name) {
  return matches_pattern(name, "chn???v?.hdr");
}

struct Moment {
  const char* what;
  std::function<bool(const std::string& log)> reached;
  int sig;
};

// Runs `name` (a hard link to `input`) in a fresh folder, sends `m.sig` once the log
// shows the moment, and checks what the run leaves against the solo run's `want`.
// On a loaded machine the run may finish before the signal lands; it must then have
// written what the solo run wrote, and `*finished_first` tells the caller to try again.
void interrupt_at(const std::string& input, const std::string& name, const Moment& m,
                  const std::map<std::string, std::string>& want, const std::string& solo_out,
                  bool* finished_first) {
  *finished_first = false;
  std::string at = name + ", " + m.what;
  ScratchDir dir;
  ASSERT_EQ(::link(input.c_str(), (dir.path() + "/" + name).c_str()), 0);
  const std::vector<std::string> words = {name, "overwrite"};
  Spawned run(dir.path(), words);
  bool sent = false;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!run.ended() && std::chrono::steady_clock::now() < until) {
    if (m.reached(read_file(dir.path() + "/quintrel.log"))) {
      run.signal(m.sig);
      sent = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ASSERT_TRUE(sent) << at << ": the run ended before the moment came\n" << run.out();
  int status = run.wait();
  if (status == 0) {
    EXPECT_EQ(run.out(), solo_out) << at << ": finished before the signal";
    EXPECT_TRUE(read_tree(dir.path()) == want) << at << ": finished before the signal";
    *finished_first = true;
    return;
  }
  ASSERT_EQ(status, 128 + m.sig) << at << "\n" << run.out();
  // The line on standard error, all else on standard output as in the solo run.
  EXPECT_EQ(run.err(), interrupted_line(m.sig) + "\n") << at;
  EXPECT_EQ(solo_out.compare(0, run.out().size(), run.out()), 0) << at << "\n" << run.out();

  std::map<std::string, std::string> got = read_tree(dir.path());
  std::vector<std::string> log = split_lines(got["quintrel.log"]);
  std::vector<std::string> solo_log = split_lines(want.at("quintrel.log"));
  ASSERT_GE(log.size(), 2u) << at;
  EXPECT_EQ(log.back(), interrupted_line(m.sig)) << at;
  ASSERT_LE(log.size() - 1, solo_log.size()) << at;
  for (std::size_t i = 0; i + 1 < log.size(); ++i) EXPECT_EQ(log[i], solo_log[i]) << at;

  std::vector<std::string> reported = reported_files(got["quintrel.log"]);
  for (const auto& [file, bytes] : got) {
    if (file == name || file == "quintrel.log") continue;
    EXPECT_FALSE(is_temporary(file)) << at << ": " << file << " is left";
    bool told = std::find(reported.begin(), reported.end(), file) != reported.end();
    EXPECT_TRUE(told || is_header(file)) << at << ": " << file << " is left, not reported written";
    EXPECT_TRUE(want.count(file) && bytes == want.at(file))
        << at << ": " << file << " differs from the solo run's";
  }

  Spawned again(dir.path(), words);
  EXPECT_EQ(again.wait(), 0) << at;
  EXPECT_EQ(again.out(), solo_out) << at;
  EXPECT_TRUE(read_tree(dir.path()) == want) << at << ": the rerun differs from the solo run";
}

TEST(Signals, ALargeRunStoppedAtSeveralMomentsEndsCleanly) {
  ScratchDir big;
  struct Input {
    const char* name;
    const char* args;
    std::vector<Moment> moments;
  };
  std::vector<Input> inputs = {
      {"big.v2",
       "v2 --channels 20 --points 50000",
       {
           {"the first line logged", [](const std::string& l) { return !l.empty(); }, SIGINT},
           {"channel 12 read", [](const std::string& l) { return count_of(l, "CHANNEL 12:") > 0; },
            SIGTERM},
           {"the acceleration file written",
            [](const std::string& l) { return count_of(l, "big.acc written") > 0; }, SIGINT},
           {"the velocity file written",
            [](const std::string& l) { return count_of(l, "big.vel written") > 0; }, SIGTERM},
       }},
      {"film.v1",
       "film --channels 20 --points 50000",
       {
           {"the first pair file written",
            [](const std::string& l) { return count_of(l, "t(i),a(i) pairs") >= 1; }, SIGTERM},
           {"the sixth pair file written",
            [](const std::string& l) { return count_of(l, "t(i),a(i) pairs") >= 6; }, SIGINT},
       }},
  };
  for (const Input& in : inputs) {
    std::string input = generate(big.path(), in.name, in.args);
    ASSERT_FALSE(input.empty()) << "tools/make_volume.py could not make " << in.name;
    ScratchDir solo;
    ASSERT_EQ(::link(input.c_str(), (solo.path() + "/" + in.name).c_str()), 0);
    Spawned alone(solo.path(), {in.name, "overwrite"});
    ASSERT_EQ(alone.wait(), 0) << alone.out();
    const std::map<std::string, std::string> want = read_tree(solo.path());
    for (const Moment& m : in.moments) {
      bool finished_first = true;
      for (int attempt = 0; attempt < 5 && finished_first && !::testing::Test::HasFatalFailure();
           ++attempt)
        interrupt_at(input, in.name, m, want, alone.out(), &finished_first);
      EXPECT_FALSE(finished_first)
          << in.name << ", " << m.what << ": the run finished before the signal five times";
    }
  }
}

TEST(Signals, ARunWaitingForTheOverwriteAnswerEnds) {
  for (int sig : {SIGINT, SIGTERM}) {
    ScratchDir dir;
    dir.write("quake_v2.v2", read_file(std::string(QUINTREL_EXAMPLES) + "/quake_v2.v2"));
    dir.write("quintrel.log", "an earlier run's log\n");
    std::map<std::string, std::string> before = read_tree(dir.path());
    Spawned run(dir.path(), {"quake_v2.v2"});
    const std::string question = "Output file \"quintrel.log\" already exists.  Overwrite it? ";
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The question is asked on standard error.
    while (run.err() != question && !run.ended() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(run.err(), question);
    run.signal(sig);
    EXPECT_EQ(run.wait(), 128 + sig) << "it did not end on the signal";
    EXPECT_EQ(run.err(), question + "\n" + interrupted_line(sig) + "\n");
    EXPECT_EQ(run.out(), "");
    std::map<std::string, std::string> after = read_tree(dir.path());
    EXPECT_TRUE(after == before) << "the folder was touched";
  }
}

// The signal at many moments around the question: from the moment the handlers exist,
// before the question is shown, while it is being shown and while the run waits for the
// answer. Whenever it lands, the run ends on it, says so, and leaves the folder as it was.
TEST(Signals, ASignalAtAnyMomentAroundTheOverwriteQuestionEndsTheRun) {
  const std::string question = "Output file \"quintrel.log\" already exists.  Overwrite it? ";
  const std::string input = read_file(std::string(QUINTREL_EXAMPLES) + "/quake_v2.v2");
  int k = 0;
  for (int delay_us : {0, 0, 20, 50, 100, 200, 300, 500, 700, 1000, 1500, 2000, 3000, 5000, 8000,
                       12000, 20000, 40000}) {
    int sig = k++ % 2 == 0 ? SIGINT : SIGTERM;
    std::string at = "signal " + std::to_string(sig) + " " + std::to_string(delay_us) + " us";
    ScratchDir dir;
    dir.write("quake_v2.v2", input);
    dir.write("quintrel.log", "an earlier run's log\n");
    std::map<std::string, std::string> before = read_tree(dir.path());
    Spawned run(dir.path(), {"quake_v2.v2"});
    ASSERT_TRUE(run.wait_for_handlers()) << at << ": the handlers never came";
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us));
    run.signal(sig);
    ASSERT_EQ(run.wait(), 128 + sig) << at << ": it did not end on the signal\n" << run.err();
    // Shown before the question was asked, or after it.
    std::string err = run.err();
    EXPECT_TRUE(err == interrupted_line(sig) + "\n" ||
                err == question + "\n" + interrupted_line(sig) + "\n")
        << at << "\n"
        << err;
    EXPECT_EQ(run.out(), "") << at;
    EXPECT_TRUE(read_tree(dir.path()) == before) << at << ": the folder was touched";
  }
}

// An input that is a FIFO: with no writer at all, or with one that sends the first part
// of a record and then stays silent. At whatever moment the signal lands, the run ends
// on it within a second and says so.
TEST(Signals, ARunWaitingForTheBytesOfAFifoEndsOnASignalAtAnyMoment) {
  const std::string input = read_file(std::string(QUINTREL_EXAMPLES) + "/quake_v2.v2");
  ASSERT_GT(input.size(), 4000u);
  int k = 0;
  for (bool writer : {false, true}) {
    for (int delay_us :
         {0, 0, 20, 50, 100, 200, 300, 500, 700, 1000, 1500, 2000, 3000, 5000, 8000, 20000}) {
      int sig = k++ % 2 == 0 ? SIGINT : SIGTERM;
      std::string at = std::string(writer ? "a silent writer, " : "no writer, ") + "signal " +
                       std::to_string(sig) + " " + std::to_string(delay_us) + " us";
      ScratchDir dir;
      std::string fifo = dir.path() + "/quake_v2.v2";
      ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
      Spawned run(dir.path(), {"quake_v2.v2", "overwrite"});
      int feed = -1;
      if (writer) {
        // Opening waits for the run to open its end.
        feed = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(feed, 0) << at;
        ASSERT_EQ(::write(feed, input.data(), 4000), 4000) << at;
      }
      ASSERT_TRUE(run.wait_for_handlers()) << at << ": the handlers never came";
      std::this_thread::sleep_for(std::chrono::microseconds(delay_us));
      run.signal(sig);
      auto sent = std::chrono::steady_clock::now();
      while (!run.ended() && std::chrono::steady_clock::now() < sent + std::chrono::seconds(1)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      EXPECT_TRUE(run.ended()) << at << ": still running a second after the signal";
      if (feed >= 0) ::close(feed);  // lets a run that missed the signal end
      ASSERT_EQ(run.wait(), 128 + sig) << at << ": it did not end on the signal\n" << run.err();
      EXPECT_EQ(run.err(), interrupted_line(sig) + "\n") << at;
      std::map<std::string, std::string> left = read_tree(dir.path());
      ASSERT_TRUE(left.count("quintrel.log")) << at;
      EXPECT_EQ(split_lines(left["quintrel.log"]).back(), interrupted_line(sig)) << at;
      for (const auto& [file, bytes] : left) {
        EXPECT_TRUE(file == "quake_v2.v2" || file == "quintrel.log" || is_header(file))
            << at << ": " << file << " is left";
      }
    }
  }
}

}  // namespace
}  // namespace quintrel::testing
