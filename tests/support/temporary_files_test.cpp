// Temporary files spooled in memory must behave as files on the disk would, and the
// folder must end as it would without them.
#include "support/temporary_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "doubles/faulty_file_system.h"
#include "doubles/memory_file_system.h"
#include "testing/test_support.h"

namespace quintrel::testing {
namespace {

constexpr std::size_t kPiece = SpoolBudget::kPiece;

// Bytes that tell every position from the next, over several pieces.
std::string bytes_of(std::size_t n, char salt = 'a') {
  std::string s(n, ' ');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(salt + (i * 7 + i / 97) % 26);
  return s;
}

std::string read_from(std::unique_ptr<ByteSource> src, int err) {
  if (!src) return "<error " + std::to_string(err) + ">";
  std::string text;
  char buf[5000];  // not a divisor of a piece: reads cross the pieces' seams
  for (long n; (n = src->read(buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
  return text;
}

std::string read_all(TemporaryFiles& t, const std::string& path) {
  int err = 0;
  std::unique_ptr<ByteSource> src = t.open_read(path, err);
  return read_from(std::move(src), err);
}

// Writes `text` in parts of `part` bytes; the sink's close result, or false on a failed write.
bool write_file(TemporaryFiles& t, const std::string& path, const std::string& text,
                std::size_t part = 3000) {
  int err = 0;
  std::unique_ptr<ByteSink> sink = t.create(path, err);
  if (!sink) return false;
  for (std::size_t at = 0; at < text.size(); at += part) {
    if (!sink->write(text.data() + at, std::min(part, text.size() - at))) return false;
  }
  return sink->close();
}

TEST(TemporaryFiles, ASpooledFileIsReadBackWhileTheDiskNeverSeesIt) {
  MemoryFileSystem disk;
  disk.files()["quake.v2"] = "input";
  TemporaryFiles t(disk, 8 * kPiece);
  t.expect(1);
  const std::string text = bytes_of(2 * kPiece + 123);
  ASSERT_TRUE(write_file(t, "A_chn.001", text));
  EXPECT_EQ(disk.files().size(), 1u);
  EXPECT_EQ(t.held_bytes(), 3 * kPiece);
  // The column assembly opens the file as "A_Chn.001".
  EXPECT_EQ(t.find("A_Chn.001"), "A_chn.001");
  EXPECT_EQ(t.find("V_chn.001"), "");
  EXPECT_EQ(read_all(t, "A_chn.001"), text);
  EXPECT_EQ(read_all(t, "A_chn.001"), text) << "read again from its start";

  // A reader that is open keeps the bytes of a file removed under it.
  int err = 0;
  std::unique_ptr<ByteSource> reader = t.open_read("A_chn.001", err);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->size_hint(), static_cast<long long>(text.size()));
  t.remove("A_chn.001");
  EXPECT_EQ(t.find("A_chn.001"), "");
  EXPECT_EQ(read_all(t, "A_chn.001"), "<error " + std::to_string(ENOENT) + ">");
  std::string rest(text.size() + 10, '\0');
  EXPECT_EQ(reader->read(rest.data(), rest.size()), static_cast<long>(text.size()));
  EXPECT_EQ(t.held_bytes(), 3 * kPiece);
  reader.reset();
  EXPECT_EQ(t.held_bytes(), 0u);
  t.keep_on_disk();
  EXPECT_EQ(disk.files().size(), 1u) << "a removed file is not written at the end";
}

TEST(TemporaryFiles, WhatTheBudgetCannotHoldGoesOnInItsOwnFileWhole) {
  MemoryFileSystem disk;
  TemporaryFiles t(disk, 3 * kPiece);
  t.expect(1);
  const std::string small = bytes_of(kPiece + 1, 'b'), big = bytes_of(3 * kPiece + 5, 'c');
  ASSERT_TRUE(write_file(t, "A_chn.001", small));
  EXPECT_EQ(t.held_bytes(), 2 * kPiece);
  // One piece is left: the big file spills to its own file with what it held and goes on
  // there; the small one stays in memory.
  ASSERT_TRUE(write_file(t, "V_chn.001", big, 10000));
  EXPECT_EQ(disk.files()["V_chn.001"], big);
  EXPECT_EQ(t.find("v_chn.001"), "V_chn.001");
  EXPECT_EQ(read_all(t, "V_chn.001"), big);
  EXPECT_EQ(t.held_bytes(), 2 * kPiece) << "the spilled file's pieces are given back";
  EXPECT_EQ(disk.files().count("A_chn.001"), 0u);
  // Freed room is held again.
  t.remove("A_chn.001");
  ASSERT_TRUE(write_file(t, "D_chn.001", small));
  EXPECT_EQ(disk.files().count("D_chn.001"), 0u);
  t.remove("V_chn.001");
  EXPECT_EQ(disk.files().count("V_chn.001"), 0u) << "removing a spilled file removes its file";
  t.remove("D_chn.001");
  EXPECT_EQ(t.held_bytes(), 0u);
}

TEST(TemporaryFiles, NothingIsSpooledWithoutABudgetOrAHintThatItAllFits) {
  // No hint (an input of unknown size), or more than the budget: a large record's files
  // would fill the budget and stay to its end. No budget: the files are all on the disk.
  struct Case {
    std::size_t budget;
    long long hint;  // -2: none given
  };
  for (Case c : {Case{4 * kPiece, -2}, Case{4 * kPiece, -1}, Case{4 * kPiece, 4 * kPiece + 1},
                 Case{0, 0}, Case{0, 1}}) {
    MemoryFileSystem disk;
    TemporaryFiles t(disk, c.budget);
    if (c.hint != -2) t.expect(c.hint);
    ASSERT_TRUE(write_file(t, "A_chn.001", "on the disk\n"));
    EXPECT_EQ(disk.files()["A_chn.001"], "on the disk\n") << c.budget << " " << c.hint;
    EXPECT_EQ(t.find("A_chn.001"), "");
    EXPECT_EQ(t.held_bytes(), 0u);
    t.remove("A_chn.001");
    EXPECT_EQ(disk.files().count("A_chn.001"), 0u) << "removed from the disk";
  }
  MemoryFileSystem disk;
  TemporaryFiles t(disk, 4 * kPiece);
  t.expect(4 * static_cast<long long>(kPiece));
  ASSERT_TRUE(write_file(t, "A_chn.001", "held\n"));
  EXPECT_EQ(disk.files().count("A_chn.001"), 0u);
  EXPECT_EQ(t.find("A_chn.001"), "A_chn.001");
}

TEST(TemporaryFiles, AFailedSpillIsAFailedWriteAndLeavesNothing) {
  MemoryFileSystem disk;
  disk.unwritable().insert("A_chn.001");
  TemporaryFiles t(disk, kPiece);
  t.expect(1);
  int err = 0;
  std::unique_ptr<ByteSink> sink = t.create("A_chn.001", err);
  ASSERT_NE(sink, nullptr);
  const std::string text = bytes_of(kPiece + 10);
  EXPECT_FALSE(sink->write(text.data(), text.size()));
  EXPECT_EQ(sink->error(), EACCES);
  EXPECT_FALSE(sink->write("more", 4)) << "and every write after it";
  EXPECT_EQ(disk.files().count("A_chn.001"), 0u);
  EXPECT_EQ(t.held_bytes(), 0u);
  sink.reset();
  t.keep_on_disk();
  EXPECT_EQ(disk.files().count("A_chn.001"), 0u);
}

TEST(TemporaryFiles, WhatARunLeavesIsWrittenToTheDiskAtItsEnd) {
  MemoryFileSystem disk;
  const std::string a = bytes_of(5000, 'd'), v = bytes_of(kPiece + 7, 'e');
  {
    TemporaryFiles t(disk, 8 * kPiece);
    t.expect(1);
    ASSERT_TRUE(write_file(t, "A_chn.001", a));
    ASSERT_TRUE(write_file(t, "V_chn.001", v));
    ASSERT_TRUE(write_file(t, "D_chn.001", "gone"));
    t.remove("D_chn.001");
    t.keep_on_disk();
    EXPECT_EQ(disk.files()["A_chn.001"], a);
    EXPECT_EQ(disk.files()["V_chn.001"], v);
    EXPECT_EQ(t.held_bytes(), 0u);
    EXPECT_EQ(t.find("A_chn.001"), "") << "kept: a file of the disk now";
    ASSERT_TRUE(write_file(t, "chn001v3.spc", "spectra\n"));
    // A writer let go of without its close, as a stop leaves it: its file is as written.
    int err = 0;
    std::unique_ptr<ByteSink> cut = t.create("A_chn.002", err);
    ASSERT_TRUE(cut->write("part of a blo", 13));
    cut.reset();
    EXPECT_EQ(read_all(t, "A_chn.002"), "part of a blo");
  }  // and when it is let go of
  EXPECT_EQ(disk.files()["A_chn.002"], "part of a blo");
  EXPECT_EQ(disk.files()["chn001v3.spc"], "spectra\n");
  EXPECT_EQ(disk.files().count("D_chn.001"), 0u);
}

TEST(TemporaryFiles, AFailedWriteAtTheEndLeavesNoPartOfTheFile) {
  // The second piece's write fails, or the close: no part of the file stays.
  for (FileOp op : {FileOp::kWrite, FileOp::kClose}) {
    MemoryFileSystem mem;
    FaultyFileSystem disk(mem);
    disk.fail_once(op, op == FileOp::kWrite ? 2 : 1, ENOSPC);
    TemporaryFiles t(disk, 8 * kPiece);
    t.expect(1);
    ASSERT_TRUE(write_file(t, "A_chn.001", bytes_of(kPiece + 100)));
    ASSERT_TRUE(write_file(t, "V_chn.001", "small\n"));
    t.keep_on_disk();
    EXPECT_EQ(disk.failures().size(), 1u) << file_op_name(op);
    EXPECT_EQ(mem.files().count("A_chn.001"), 0u) << file_op_name(op);
    EXPECT_EQ(mem.files()["V_chn.001"], "small\n") << "the next one is kept still";
  }
}

TEST(TemporaryFiles, ANameInUseOnTheDiskIsLeftToTheDisk) {
  MemoryFileSystem disk;
  disk.files()["A_chn.001"] = "stale lines of an earlier run, longer than the new ones\n";
  TemporaryFiles t(disk, 8 * kPiece);
  t.expect(1);
  ASSERT_TRUE(write_file(t, "A_chn.001", "new\n"));
  EXPECT_EQ(disk.files()["A_chn.001"], "new\n");
  EXPECT_EQ(t.held_bytes(), 0u);
  t.remove("A_chn.001");
  EXPECT_EQ(disk.files().count("A_chn.001"), 0u);

  // A link of the name is refused as the disk refuses it, and stays.
  ScratchDir dir;
  dir.write("kept.txt", "the user's\n");
  ASSERT_EQ(::symlink("kept.txt", (dir.path() + "/A_chn.002").c_str()), 0);
  RealFileSystem real(dir.path());
  TemporaryFiles on_real(real, 8 * kPiece);
  on_real.expect(1);
  int err = 0;
  EXPECT_EQ(on_real.create("A_chn.002", err), nullptr);
  EXPECT_EQ(err, kErrNotRegular);
  on_real.keep_on_disk();
  EXPECT_EQ(real.kind_of("A_chn.002"), NameKind::kLink);
  EXPECT_EQ(read_file(dir.path() + "/kept.txt"), "the user's\n");
}

TEST(TemporaryFiles, AFileMadeAgainOrRemovedWhileWrittenIsAFileOfTheDiskWouldBe) {
  MemoryFileSystem disk;
  TemporaryFiles t(disk, 2 * kPiece);
  t.expect(1);
  int err = 0;
  std::unique_ptr<ByteSink> first = t.create("A_chn.001", err);
  ASSERT_TRUE(first->write("old", 3));
  // Made again: the first writer goes on into a file that has no name any more.
  std::unique_ptr<ByteSink> second = t.create("A_chn.001", err);
  ASSERT_TRUE(second->write("new", 3));
  const std::string more = bytes_of(3 * kPiece);
  EXPECT_TRUE(first->write(more.data(), more.size()));
  EXPECT_TRUE(first->close());
  EXPECT_EQ(read_all(t, "A_chn.001"), "<error " + std::to_string(EBUSY) + ">")
      << "the second is still being written";
  ASSERT_TRUE(second->close());
  EXPECT_EQ(read_all(t, "A_chn.001"), "new");
  EXPECT_EQ(disk.files().count("A_chn.001"), 0u);
  first.reset();
  EXPECT_EQ(t.held_bytes(), kPiece);

  // Removed while written: the rest of the writing is dropped.
  std::unique_ptr<ByteSink> third = t.create("V_chn.001", err);
  ASSERT_TRUE(third->write("abc", 3));
  t.remove("V_chn.001");
  EXPECT_TRUE(third->write(more.data(), more.size()));
  EXPECT_TRUE(third->close());
  t.keep_on_disk();
  EXPECT_EQ(disk.files().count("V_chn.001"), 0u);
  EXPECT_EQ(disk.files()["A_chn.001"], "new");
}

TEST(TemporaryFiles, AFileHandedOverReachesTheDiskAsItStands) {
  MemoryFileSystem disk;
  TemporaryFiles t(disk, 8 * kPiece);
  t.expect(1);
  ASSERT_TRUE(write_file(t, "A_chn.001", "held\n"));
  t.hand_over("a_CHN.001");
  EXPECT_EQ(disk.files()["A_chn.001"], "held\n");
  EXPECT_EQ(t.find("A_chn.001"), "");
  EXPECT_EQ(t.held_bytes(), 0u);
  t.hand_over("V_chn.001");  // none of that name: nothing happens
  EXPECT_EQ(disk.files().size(), 1u);
}

// Helper threads copy blocks to their temporary files side by side; some fit, some
// outgrow what is left and spill while the others write.
TEST(TemporaryFiles, WritersOnManyThreadsEachGetTheirWholeFile) {
  ScratchDir dir;
  RealFileSystem disk(dir.path());
  TemporaryFiles t(disk, 12 * kPiece);
  t.expect(1);
  constexpr int kFiles = 12;
  std::vector<std::string> texts, names;
  std::vector<std::unique_ptr<ByteSink>> sinks;
  for (int i = 0; i < kFiles; ++i) {
    texts.push_back(bytes_of(static_cast<std::size_t>(i + 1) * kPiece / 2 + 11,
                             static_cast<char>('a' + i % 5)));
    names.push_back("A_chn." + std::to_string(100 + i));
    int err = 0;
    sinks.push_back(t.create(names.back(), err));
    ASSERT_NE(sinks.back(), nullptr);
    EXPECT_TRUE(sinks.back()->writes_on_any_thread());
  }
  std::vector<std::thread> writers;
  std::vector<int> ok(kFiles, 0);
  for (int i = 0; i < kFiles; ++i) {
    writers.emplace_back([&, i] {
      bool good = true;
      for (std::size_t at = 0; at < texts[i].size(); at += 4096) {
        good = good && sinks[i]->write(texts[i].data() + at,
                                       std::min<std::size_t>(4096, texts[i].size() - at));
      }
      ok[i] = good && sinks[i]->close();
    });
  }
  for (std::thread& w : writers) w.join();
  for (int i = 0; i < kFiles; ++i) {
    EXPECT_TRUE(ok[i]) << names[i];
    EXPECT_EQ(read_all(t, names[i]), texts[i]) << names[i];
  }
  EXPECT_LE(t.held_bytes(), 12 * kPiece);
  EXPECT_GT(t.held_bytes(), 0u);
  EXPECT_FALSE(disk.list_dir("").empty()) << "some spilled";
  sinks.clear();
  for (const std::string& name : names) t.remove(name);
  EXPECT_EQ(t.held_bytes(), 0u);
  EXPECT_TRUE(disk.list_dir("").empty()) << "every file, held or spilled, is gone";
}

}  // namespace
}  // namespace quintrel::testing
