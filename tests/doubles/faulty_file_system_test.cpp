// The fault-injecting file system itself: it counts every operation by kind,
// fails exactly the ones chosen, and otherwise passes data through unchanged.
#include "doubles/faulty_file_system.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "doubles/memory_file_system.h"

namespace quintrel {
namespace {

// Writes `text` to `path` in one block; returns the first error number met (0: none).
int write_file(FileSystem& fs, const std::string& path, const std::string& text) {
  int err = 0;
  std::unique_ptr<ByteSink> sink = fs.open_write(path, false, err);
  if (!sink) return err;
  if (!sink->write(text.data(), text.size())) {
    // Read before the close, which may fail in its turn and put its own error in place of this
    // one.
    err = sink->error();
    sink->close();
    return err;
  }
  // A close can be the first step to fail, so its result decides the outcome even after a good
  // write.
  return sink->close() ? 0 : sink->error();
}

// Reads `path` whole; the first error number met (0: none) goes to `err`.
std::string read_file(FileSystem& fs, const std::string& path, int& err) {
  std::unique_ptr<ByteSource> source = fs.open_read(path, err);
  std::string text;
  if (!source) return text;
  // Small on purpose of counting: a text longer than four bytes needs several reads, which lets a
  // test fail one in the middle.
  char buf[4];
  // Zero marks the end and a negative result an error; on an error the text gathered so far is
  // still returned.
  for (long got; (got = source->read(buf, sizeof buf)) != 0;) {
    if (got < 0) {
      err = source->error();
      return text;
    }
    text.append(buf, static_cast<std::size_t>(got));
  }
  return text;
}

TEST(FaultyFileSystem, PassesDataThroughAndCountsEveryOperation) {
  MemoryFileSystem mem;
  FaultyFileSystem fs(mem);
  EXPECT_EQ(write_file(fs, "a.txt", "hello"), 0);
  // Starts at a value that is neither success nor an expected error, so the 0 checked below must
  // have been stored by the open.
  int err = -1;
  EXPECT_EQ(read_file(fs, "a.txt", err), "hello");
  EXPECT_EQ(err, 0);
  EXPECT_EQ(mem.files()["a.txt"], "hello");

  EXPECT_EQ(fs.count(FileOp::kOpenWrite), 1);
  EXPECT_EQ(fs.count(FileOp::kWrite), 1);
  EXPECT_EQ(fs.count(FileOp::kClose), 1);
  EXPECT_EQ(fs.count(FileOp::kOpenRead), 1);
  EXPECT_EQ(fs.count(FileOp::kRead), 3);  // 4 + 1 bytes, then the end
  // Open-write, write, close and open-read make four, and the three reads bring it to seven.
  ASSERT_EQ(fs.trace().size(), 7u);
  EXPECT_EQ(fs.trace()[0].path, "a.txt");
  EXPECT_EQ(fs.trace()[6].op, FileOp::kRead);
  EXPECT_EQ(fs.trace()[6].nth, 3);
  EXPECT_TRUE(fs.failures().empty());
}

TEST(FaultyFileSystem, FailsExactlyTheChosenOperation) {
  struct Row {
    FileOp op;
    long nth;
    int err;
    int write_err[3];  // what each of three writes of files a, b, c returns
  };
  // Each unhindered write_file makes one open, one write and one close, so operation number n
  // belongs to the nth file. In the first row the second open is refused, which gives b EACCES
  // while a and c succeed.
  const Row rows[] = {
      {FileOp::kOpenWrite, 2, EACCES, {0, EACCES, 0}},
      {FileOp::kWrite, 1, ENOSPC, {ENOSPC, 0, 0}},
      {FileOp::kClose, 3, EIO, {0, 0, EIO}},
  };
  for (const Row& row : rows) {
    // Counts run for the life of the object, so each row needs a fresh one to start from 1 again.
    MemoryFileSystem mem;
    FaultyFileSystem fs(mem);
    fs.fail_once(row.op, row.nth, row.err);
    const char* names[] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(write_file(fs, names[i], "x"), row.write_err[i])
          << file_op_name(row.op) << " #" << row.nth << ", file " << names[i];
    }
    ASSERT_EQ(fs.failures().size(), 1u) << file_op_name(row.op);
    EXPECT_EQ(fs.failures()[0].op, row.op);
    EXPECT_EQ(fs.failures()[0].nth, row.nth);
  }
}

TEST(FaultyFileSystem, FailedOpenCreatesNothingAndFailedWritePassesNothing) {
  MemoryFileSystem mem;
  FaultyFileSystem fs(mem);
  fs.fail_once(FileOp::kOpenWrite, 1, EACCES);
  EXPECT_EQ(write_file(fs, "a", "data"), EACCES);
  EXPECT_FALSE(mem.exists("a"));

  // The refused open never got as far as a write, so the block for b is still write number 1. The
  // rule for opens stays set, but b's open is number 2 and passes.
  fs.fail_once(FileOp::kWrite, 1, ENOSPC);
  EXPECT_EQ(write_file(fs, "b", "data"), ENOSPC);
  EXPECT_EQ(mem.files()["b"], "");
}

TEST(FaultyFileSystem, FailFromKeepsFailingLikeAFullDisk) {
  MemoryFileSystem mem;
  FaultyFileSystem fs(mem);
  // The writes for a, b and c are numbers 1, 2 and 3, so the last two fail; opens and closes have
  // no rule and succeed.
  fs.fail_from(FileOp::kWrite, 2, ENOSPC);
  EXPECT_EQ(write_file(fs, "a", "1"), 0);
  EXPECT_EQ(write_file(fs, "b", "2"), ENOSPC);
  EXPECT_EQ(write_file(fs, "c", "3"), ENOSPC);
  EXPECT_EQ(fs.failures().size(), 2u);
}

TEST(FaultyFileSystem, ReadsFailWithTheChosenError) {
  MemoryFileSystem mem;
  mem.files()["in"] = "abcdefgh";
  FaultyFileSystem fs(mem);
  int err = 0;
  fs.fail_once(FileOp::kOpenRead, 1, EACCES);
  read_file(fs, "in", err);
  EXPECT_EQ(err, EACCES);

  // No read has been counted yet, since the first open failed. Read 1 delivers "abcd" and read 2
  // fails, so "efgh" is never returned.
  fs.fail_once(FileOp::kRead, 2, EIO);
  err = 0;
  EXPECT_EQ(read_file(fs, "in", err), "abcd");
  EXPECT_EQ(err, EIO);
}

}  // namespace
}  // namespace quintrel
