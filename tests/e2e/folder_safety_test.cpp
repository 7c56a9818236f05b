// The real program in the folders users run it in: a folder another run is
// using, output names taken by links, FIFOs, devices and directories, an
// output name that is the input itself. Every run is watched by a timer, so a
// run that would wait for ever fails the test instead of hanging it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>

#include "testing/in_process.h"
#include "testing/spawned.h"
#include "testing/test_support.h"

namespace fs = std::filesystem;

namespace quintrel::testing {
namespace {

std::string example(const std::string& name) {
  return read_file(std::string(QUINTREL_EXAMPLES) + "/" + name);
}

std::string real_path(const std::string& dir) {
  return fs::canonical(dir).string();
}

bool has_line(const std::string& text, const std::string& line) {
  std::vector<std::string> lines = split_lines(text);
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// An exclusive lock on the folder, as a run holds it.
class HeldLock {
 public:
  explicit HeldLock(const std::string& dir) : fd_(::open(dir.c_str(), O_RDONLY | O_DIRECTORY)) {
    if (fd_ < 0 || ::flock(fd_, LOCK_EX | LOCK_NB) != 0) throw std::runtime_error("lock");
  }
  ~HeldLock() { ::close(fd_); }

 private:
  int fd_;
};

TEST(FolderLock, ARunRefusesAFolderAnotherRunHoldsAndTouchesNothing) {
  ScratchDir dir;
  dir.write("quake_v2.v2", example("quake_v2.v2"));
  dir.write("quintrel.log", "an earlier run's log\n");
  std::map<std::string, std::string> before;
  {
    HeldLock held(dir.path());
    before = read_tree(dir.path());
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"quake_v2.v2", "overwrite"},
          {"quake_v2.v2"},
          {"nothere.v2", "overwrite"}}) {
      Spawned run(dir.path(), words);
      EXPECT_EQ(run.wait(), 1) << words[0];
      EXPECT_EQ(run.err(), "Another conversion is running in folder \"" + real_path(dir.path()) +
                               "\"; stop\n");
      EXPECT_EQ(run.out(), "");
      EXPECT_TRUE(read_tree(dir.path()) == before) << "the folder was touched";
    }
    // The usage text and the version need no lock.
    for (const char* word : {"help", "--version"}) {
      Spawned run(dir.path(), {word});
      EXPECT_EQ(run.wait(), 0) << word;
      EXPECT_NE(run.out().find(word[0] == 'h' ? "USE: Quintrel" : "quintrel "), std::string::npos);
    }
  }
  Spawned run(dir.path(), {"quake_v2.v2", "overwrite"});
  EXPECT_EQ(run.wait(), 0) << run.out();  // the lock is let go with its holder
}

TEST(FolderLock, TheUsageTextLeavesNoLockFile) {
  ScratchDir dir;
  for (const char* word : {"help", "--version", "-h"}) {
    Spawned run(dir.path(), {word});
    EXPECT_EQ(run.wait(), 0);
    EXPECT_FALSE(fs::exists(dir.path() + "/.quintrel.lock")) << word;
  }
}

// The first run reads its input from a FIFO the test fills in two halves: between them it
// holds the folder for certain, and the second run started then must refuse.
TEST(FolderLock, OfTwoRunsStartedTogetherTheSecondRefusesAndTheFirstGivesTheSoloFiles) {
  const std::string input = example("quake_v2.v2");
  ScratchDir solo;
  solo.write("quake_v2.v2", input);
  Spawned alone(solo.path(), {"quake_v2.v2", "overwrite"});
  ASSERT_EQ(alone.wait(), 0) << alone.out();
  std::map<std::string, std::string> want = read_tree(solo.path());
  want.erase("quake_v2.v2");

  ScratchDir dir;
  ASSERT_EQ(::mkfifo((dir.path() + "/quake_v2.v2").c_str(), 0644), 0);
  Spawned first(dir.path(), {"quake_v2.v2", "overwrite"});
  int feed = ::open((dir.path() + "/quake_v2.v2").c_str(), O_WRONLY);
  ASSERT_GE(feed, 0);
  std::size_t half = input.size() / 2;
  ASSERT_EQ(::write(feed, input.data(), half), static_cast<ssize_t>(half));

  Spawned second(dir.path(), {"quake_v2.v2", "overwrite"});
  EXPECT_EQ(second.wait(), 1);
  EXPECT_EQ(second.err(),
            "Another conversion is running in folder \"" + real_path(dir.path()) + "\"; stop\n");

  ASSERT_EQ(::write(feed, input.data() + half, input.size() - half),
            static_cast<ssize_t>(input.size() - half));
  ::close(feed);
  EXPECT_EQ(first.wait(), 0) << first.out();
  EXPECT_EQ(first.out(), alone.out());
  EXPECT_TRUE(read_tree(dir.path()) == want) << "the first run's files differ from a solo run's";
}

// Runs started at the same moment, again and again: each one either converts, giving the
// solo run's files, or refuses with the message; never a mix of the two runs' data.
TEST(FolderLock, RunsStartedAtOnceNeverMixTheirFiles) {
  const std::string input = example("quake_v2.v2");
  ScratchDir solo;
  solo.write("quake_v2.v2", input);
  Spawned alone(solo.path(), {"quake_v2.v2", "overwrite"});
  ASSERT_EQ(alone.wait(), 0);
  const std::map<std::string, std::string> want = read_tree(solo.path());
  for (int round = 0; round < 10; ++round) {
    ScratchDir dir;
    dir.write("quake_v2.v2", input);
    std::vector<std::unique_ptr<Spawned>> runs;
    for (int k = 0; k < 4; ++k) {
      runs.push_back(std::make_unique<Spawned>(
          dir.path(), std::vector<std::string>{"quake_v2.v2", "overwrite"}));
    }
    int converted = 0;
    for (auto& r : runs) {
      int status = r->wait();
      if (status == 0) {
        ++converted;
        EXPECT_EQ(r->out(), alone.out()) << "round " << round;
      } else {
        EXPECT_EQ(status, 1) << "round " << round;
        EXPECT_EQ(r->err(), "Another conversion is running in folder \"" + real_path(dir.path()) +
                                "\"; stop\n")
            << "round " << round;
      }
    }
    EXPECT_GE(converted, 1) << "round " << round;
    EXPECT_TRUE(read_tree(dir.path()) == want) << "round " << round;
  }
}

// What stands at an output name, made in `dir`; the file outside the folder a link points to.
enum class Node { kLink, kFifo, kDirectory, kDevice };

const char* node_word(Node n) {
  switch (n) {
    case Node::kLink:
      return "a symbolic link";
    case Node::kFifo:
      return "a FIFO";
    case Node::kDirectory:
      return "a directory";
    case Node::kDevice:
      return "a device";
  }
  return "";
}

bool make_node(Node n, const std::string& path, const std::string& outside) {
  switch (n) {
    case Node::kLink:
      return ::symlink(outside.c_str(), path.c_str()) == 0;
    case Node::kFifo:
      return ::mkfifo(path.c_str(), 0644) == 0;
    case Node::kDirectory:
      return ::mkdir(path.c_str(), 0755) == 0;
    case Node::kDevice:  // the system's null device, where we may make one
      return ::mknod(path.c_str(), S_IFCHR | 0644, ::makedev(1, 3)) == 0;
  }
  return false;
}

bool still_there(Node n, const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return false;
  switch (n) {
    case Node::kLink:
      return S_ISLNK(st.st_mode);
    case Node::kFifo:
      return S_ISFIFO(st.st_mode);
    case Node::kDirectory:
      return S_ISDIR(st.st_mode) && fs::is_empty(path);
    case Node::kDevice:
      return S_ISCHR(st.st_mode);
  }
  return false;
}

TEST(OutputNames, ALinkAFifoADeviceOrADirectoryAtAnOutputNameEndsTheRun) {
  struct Case {
    const char* input;
    const char* name;  // the output name taken
    bool csv = false;
  } cases[] = {
      {"quake_v2.v2", "quintrel.log"},
      {"quake_v2.v2", "Chn013v2.Hdr"},
      {"quake_v2.v2", "A_chn.012"},
      {"quake_v2.v2", "V_chn.014"},
      {"quake_v2.v2", "quake_v2.acc"},
      {"quake_v2.v2", "quake_v2.dis"},
      {"quake_v2.v2", "quake_v2.vel.csv", true},
      {"quake_v1.v1", "quake_v1.ac1"},
      {"film_v1.v1", "film_v1.003"},
      {"quake_v3.v3", "Chn002v3.spc"},
      {"quake_v3.v3", "Chn003v3.Hdr"},
      {"quake_v3.v3", "quake_v3.Sd"},
  };
  for (Node node : {Node::kLink, Node::kFifo, Node::kDirectory, Node::kDevice}) {
    for (const Case& c : cases) {
      std::string label = std::string(c.name) + " as " + node_word(node);
      ScratchDir root;
      root.write("victim.txt", "not yours\n");
      root.write("run/" + std::string(c.input), example(c.input));
      std::string dir = root.path() + "/run";
      if (!make_node(node, dir + "/" + c.name, "../victim.txt")) {
        ASSERT_EQ(node, Node::kDevice) << label;  // devices need privileges
        break;
      }
      std::vector<std::string> words = {c.input, "overwrite"};
      if (c.csv) words.push_back("csv");
      Spawned run(dir, words);
      ASSERT_EQ(run.wait(), 1) << label << ": it hung or did not fail\n" << run.err();
      std::string message = "Output file \"" + std::string(c.name) + "\" is " + node_word(node) +
                            ", not a regular file; stop";
      EXPECT_TRUE(has_line(run.err(), message)) << label << "\n" << run.err();
      EXPECT_EQ(root.read("victim.txt"), "not yours\n") << label;
      EXPECT_TRUE(still_there(node, dir + "/" + c.name)) << label;
      EXPECT_EQ(root.read("run/" + std::string(c.input)), example(c.input)) << label;
      // The message is logged too, where the log could be opened.
      if (std::string(c.name) != "quintrel.log") {
        EXPECT_TRUE(has_line(root.read("run/quintrel.log"), message)) << label;
      }
    }
  }
}

TEST(OutputNames, TheInputIsNeverWrittenThroughAnyName) {
  struct Case {
    const char* name;
    bool hard;  // a second name of the input, or a link to it
    const char* what;
  } cases[] = {
      {"quake_v2.dis", false, "a symbolic link, not a regular file"},
      {"quake_v2.dis", true, "the input file itself"},
      {"Chn012v2.Hdr", true, "the input file itself"},
      {"A_chn.013", true, "the input file itself"},
      {"quintrel.log", false, "a symbolic link, not a regular file"},
  };
  const std::string input = example("quake_v2.v2");
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.write("quake_v2.v2", input);
    std::string from = dir.path() + "/quake_v2.v2", to = dir.path() + "/" + c.name;
    ASSERT_EQ(c.hard ? ::link(from.c_str(), to.c_str()) : ::symlink("quake_v2.v2", to.c_str()), 0);
    Spawned run(dir.path(), {"quake_v2.v2", "overwrite"});
    EXPECT_EQ(run.wait(), 1) << c.name << "\n" << run.err();
    EXPECT_TRUE(
        has_line(run.err(), "Output file \"" + std::string(c.name) + "\" is " + c.what + "; stop"))
        << c.name << "\n"
        << run.err();
    EXPECT_EQ(dir.read("quake_v2.v2"), input) << c.name;
    EXPECT_TRUE(fs::exists(to)) << c.name;
  }
}

// Without "overwrite" an existing log is asked about; a log name the run would refuse is
// not: the question would wait for an answer that changes nothing.
TEST(OutputNames, NoQuestionIsAskedAboutALogNameThatIsRefused) {
  for (Node node : {Node::kLink, Node::kFifo, Node::kDirectory}) {
    ScratchDir root;
    root.write("victim.txt", "not yours\n");
    root.write("run/quake_v2.v2", example("quake_v2.v2"));
    std::string dir = root.path() + "/run";
    ASSERT_TRUE(make_node(node, dir + "/quintrel.log", "../victim.txt"));
    Spawned run(dir, {"quake_v2.v2"});
    ASSERT_EQ(run.wait(), 1) << node_word(node) << "\n" << run.err();
    EXPECT_EQ(run.err().find("Overwrite it?"), std::string::npos) << run.err();
    EXPECT_TRUE(has_line(run.err(), std::string("Output file \"quintrel.log\" is ") +
                                        node_word(node) + ", not a regular file; stop"))
        << run.err();
    EXPECT_EQ(root.read("victim.txt"), "not yours\n");
  }
}

}  // namespace
}  // namespace quintrel::testing
