// The file layer's rules for outputs: a name that is not a regular file is
// refused untouched whatever stands there, the input is refused by any name, a
// temporary file is made new, a folder has one lock holder, and an output
// counts as finished only when it was closed after its last line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>

#include "doubles/memory_file_system.h"
#include "platform/file_system.h"
#include "platform/interrupt.h"
#include "support/output_files.h"
#include "testing/test_support.h"

namespace quintrel {
namespace {

using testing::ScratchDir;

TEST(RealFileSystemOutputs, ANameThatIsNotARegularFileIsRefusedUntouched) {
  struct Node {
    const char* what;
    NameKind kind;
    bool (*make)(const std::string& dir, const std::string& path);
  } nodes[] = {
      {"link to a file outside", NameKind::kLink,
       [](const std::string&, const std::string& p) {
         return ::symlink("../outside.txt", p.c_str()) == 0;
       }},
      {"dangling link", NameKind::kLink,
       [](const std::string&, const std::string& p) {
         return ::symlink("../nothing/here", p.c_str()) == 0;
       }},
      {"FIFO", NameKind::kFifo,
       [](const std::string&, const std::string& p) { return ::mkfifo(p.c_str(), 0644) == 0; }},
      {"directory", NameKind::kDirectory,
       [](const std::string&, const std::string& p) { return ::mkdir(p.c_str(), 0755) == 0; }},
      {"device", NameKind::kDevice,
       [](const std::string&, const std::string& p) {
         return ::mknod(p.c_str(), S_IFCHR | 0644, ::makedev(1, 3)) == 0;
       }},
  };
  enum Op { kReplace, kAppend, kCreateNew };
  for (const Node& n : nodes) {
    for (Op op : {kReplace, kAppend, kCreateNew}) {
      std::string label = std::string(n.what) + ", way " + std::to_string(op);
      ScratchDir root;
      root.write("outside.txt", "keep me\n");
      root.write("run/in.v2", "x");
      std::string dir = root.path() + "/run";
      if (!n.make(dir, dir + "/out.acc")) {
        ASSERT_EQ(n.kind, NameKind::kDevice) << label;  // devices need privileges
        continue;
      }
      RealFileSystem fs(dir);
      EXPECT_EQ(fs.kind_of("out.acc"), n.kind) << label;
      // A FIFO that has a reader would take what is written: it must be refused as well.
      int reader = n.kind == NameKind::kFifo
                       ? ::open((dir + "/out.acc").c_str(), O_RDONLY | O_NONBLOCK)
                       : -1;
      int err = 0;
      std::unique_ptr<ByteSink> sink = op == kCreateNew
                                           ? fs.create_new("out.acc", err)
                                           : fs.open_write("out.acc", op == kAppend, err);
      EXPECT_FALSE(sink) << label;
      EXPECT_EQ(err, kErrNotRegular) << label;
      EXPECT_EQ(fs.kind_of("out.acc"), n.kind) << label << ": it was replaced";
      EXPECT_EQ(root.read("outside.txt"), "keep me\n") << label;
      if (reader >= 0) ::close(reader);
    }
  }
}

TEST(RealFileSystemOutputs, TheProtectedFileIsRefusedByEveryName) {
  ScratchDir dir;
  dir.write("in.v2", "the record\n");
  dir.write("other.txt", "free\n");
  ASSERT_EQ(::link((dir.path() + "/in.v2").c_str(), (dir.path() + "/A_chn.001").c_str()), 0);
  ASSERT_EQ(::link((dir.path() + "/in.v2").c_str(), (dir.path() + "/in.acc").c_str()), 0);
  RealFileSystem fs(dir.path());
  std::optional<FileId> id = fs.identity("in.v2");
  ASSERT_TRUE(id);
  EXPECT_EQ(fs.identity("in.acc"), id);
  fs.never_write(*id);
  struct Case {
    const char* name;
    bool create_new;
  } cases[] = {{"in.v2", false}, {"in.acc", false}, {"A_chn.001", true}, {"in.acc", true}};
  for (const Case& c : cases) {
    int err = 0;
    std::unique_ptr<ByteSink> sink =
        c.create_new ? fs.create_new(c.name, err) : fs.open_write(c.name, false, err);
    EXPECT_FALSE(sink) << c.name;
    EXPECT_EQ(err, kErrProtected) << c.name;
    EXPECT_EQ(dir.read(c.name), "the record\n") << c.name << ": the input was touched";
  }
  int err = 0;
  std::unique_ptr<ByteSink> sink = fs.open_write("other.txt", false, err);
  ASSERT_TRUE(sink) << err;  // any other file is written as before
  ASSERT_TRUE(sink->write("new\n", 4));
  ASSERT_TRUE(sink->close());
  EXPECT_EQ(dir.read("other.txt"), "new\n");
}

TEST(RealFileSystemOutputs, ATemporaryFileIsMadeNewAndAStaleOneGoesFirst) {
  ScratchDir dir;
  dir.write("A_chn.001", "stale lines of an earlier run, longer than the new ones\n");
  dir.write("users.txt", "the user's\n");
  // A second name of a user's file: only the name goes, the user's file stays.
  ASSERT_EQ(::link((dir.path() + "/users.txt").c_str(), (dir.path() + "/V_chn.001").c_str()), 0);
  RealFileSystem fs(dir.path());
  for (const char* name : {"A_chn.001", "V_chn.001", "D_chn.001"}) {
    int err = 0;
    std::unique_ptr<ByteSink> sink = fs.create_new(name, err);
    ASSERT_TRUE(sink) << name << " " << err;
    ASSERT_TRUE(sink->write("1.5\n", 4));
    ASSERT_TRUE(sink->close());
    EXPECT_EQ(dir.read(name), "1.5\n") << name;
  }
  EXPECT_EQ(dir.read("users.txt"), "the user's\n");
}

TEST(RealFileSystemOutputs, AFileIsEmptiedOnlyOnceItMayBeWritten) {
  ScratchDir dir;
  dir.write("old.acc", "an old column file\n");
  RealFileSystem fs(dir.path());
  int err = 0;
  std::unique_ptr<ByteSink> sink = fs.open_write("old.acc", false, err);
  ASSERT_TRUE(sink);
  ASSERT_TRUE(sink->write("new\n", 4));
  ASSERT_TRUE(sink->close());
  EXPECT_EQ(dir.read("old.acc"), "new\n");
  sink = fs.open_write("old.acc", true, err);
  ASSERT_TRUE(sink);
  ASSERT_TRUE(sink->write("more\n", 5));
  ASSERT_TRUE(sink->close());
  EXPECT_EQ(dir.read("old.acc"), "new\nmore\n");
}

TEST(FolderLockTest, OneHolderPerFolderAndNothingLeftInIt) {
  ScratchDir a, b;
  RealFileSystem fa(a.path()), fa_again(a.path()), fb(b.path());
  int err = 0;
  std::unique_ptr<FolderLock> first = fa.lock_folder(err);
  ASSERT_TRUE(first) << err;
  EXPECT_TRUE(std::filesystem::is_empty(a.path())) << "the lock left a file";
  // Another holder of the same folder, in this very process, is refused.
  EXPECT_FALSE(fa_again.lock_folder(err));
  EXPECT_EQ(err, EWOULDBLOCK);
  std::unique_ptr<FolderLock> other = fb.lock_folder(err);
  EXPECT_TRUE(other) << "another folder is free: " << err;
  first.reset();
  std::unique_ptr<FolderLock> again = fa_again.lock_folder(err);
  EXPECT_TRUE(again) << "the lock goes with its holder: " << err;
  again.reset();
  EXPECT_TRUE(std::filesystem::is_empty(a.path()));
  EXPECT_EQ(fa.folder_name(), std::filesystem::canonical(a.path()).string());
}

// Where a folder cannot be locked itself, a lock file stands in: one holder at a time,
// removed by its holder as it ends, and a removed one is never taken for a lock.
TEST(FolderLockTest, TheLockFileIsRemovedByItsHolderAndARemovedOneIsNeverTrusted) {
  ScratchDir a;
  RealFileSystem fa(a.path()), fa_again(a.path());
  const std::string name = a.path() + "/" + RealFileSystem::kLockName;
  int err = 0;
  std::unique_ptr<FolderLock> first = fa.lock_with_file(err);
  ASSERT_TRUE(first) << err;
  EXPECT_EQ(a.read(RealFileSystem::kLockName), "");
  EXPECT_FALSE(fa_again.lock_with_file(err));
  EXPECT_EQ(err, EWOULDBLOCK);
  // A run that opened the lock file just before its holder ended holds a file no longer
  // named so once the holder lets go.
  int late = ::open(name.c_str(), O_RDWR);
  ASSERT_GE(late, 0);
  first.reset();
  EXPECT_FALSE(std::filesystem::exists(name)) << "the holder left its lock file";
  ASSERT_EQ(::flock(late, LOCK_EX | LOCK_NB), 0);  // a lock on a removed file
  std::unique_ptr<FolderLock> again = fa_again.lock_with_file(err);
  ASSERT_TRUE(again) << "a lock on a removed file must not exclude: " << err;
  EXPECT_FALSE(fa.lock_with_file(err)) << "the new lock file excludes";
  EXPECT_EQ(err, EWOULDBLOCK);
  ::close(late);
  again.reset();
  EXPECT_TRUE(std::filesystem::is_empty(a.path()));
}

TEST(FolderLockTest, ALockFileThatIsNotARegularFileIsRefused) {
  ScratchDir root;
  root.write("outside.txt", "keep\n");
  root.write("run/in.v2", "x");
  std::string dir = root.path() + "/run";
  ASSERT_EQ(::symlink("../outside.txt", (dir + "/.quintrel.lock").c_str()), 0);
  RealFileSystem fs(dir);
  int err = 0;
  EXPECT_FALSE(fs.lock_with_file(err));
  EXPECT_EQ(err, kErrNotRegular);
  EXPECT_EQ(root.read("outside.txt"), "keep\n");
  // The folder's own lock does not look at the name.
  EXPECT_TRUE(fs.lock_folder(err)) << err;
}

TEST(OutputFilesTest, AnOutputIsFinishedOnlyByAClose) {
  MemoryFileSystem mem;
  OutputFiles list;
  int err = 0;
  auto closed = list.track(mem.open_write("a.acc", false, err), "a.acc");
  auto cut = list.track(mem.open_write("b.vel", false, err), "b.vel");
  auto dropped = list.track(mem.open_write("c.dis", false, err), "c.dis");
  auto twice = list.track(mem.open_write("c.dis", false, err), "c.dis");
  EXPECT_TRUE(closed->write("x\n", 2));
  EXPECT_TRUE(closed->close());
  EXPECT_TRUE(cut->close_unfinished());
  dropped.reset();
  EXPECT_EQ(list.unfinished(), (std::vector<std::string>{"b.vel", "c.dis"}));
  EXPECT_TRUE(twice->close());
  EXPECT_EQ(list.unfinished(), (std::vector<std::string>{"b.vel", "c.dis"}));  // still the first
  EXPECT_EQ(mem.files()["a.acc"], "x\n");

  list.add_temporary("A_chn.001");
  list.add_temporary("V_chn.001");
  list.add_temporary("A_chn.001");
  EXPECT_EQ(list.temporaries(), (std::vector<std::string>{"A_chn.001", "V_chn.001"}));
}

class Flag : public Interrupt {
 public:
  int signal() const override { return sig; }
  int sig = 0;
};

TEST(WatchedSourceTest, ReadsFailOnceAStopIsAskedFor) {
  ScratchDir dir;
  dir.write("in.v2", std::string(100, 'x'));
  RealFileSystem fs(dir.path());
  Flag flag;
  int err = 0;
  std::unique_ptr<ByteSource> source = watched(fs.open_read("in.v2", err), flag);
  ASSERT_TRUE(source);
  char buf[40];
  EXPECT_EQ(source->read(buf, sizeof buf), 40);
  EXPECT_TRUE(source->rereadable());
  flag.sig = SIGTERM;
  EXPECT_EQ(source->read(buf, sizeof buf), -1);
  EXPECT_EQ(source->error(), EINTR);
}

}  // namespace
}  // namespace quintrel
