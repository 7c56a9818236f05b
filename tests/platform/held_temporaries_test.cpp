// Temporary files held in memory must behave as files on the disk would, and the
// folder must end as it would without them.
#include "platform/held_temporaries.h"

#include <gtest/gtest.h>

#include <thread>

#include "doubles/memory_file_system.h"
#include "testing/test_support.h"

namespace quintrel::testing {
namespace {

constexpr std::size_t kPiece = HeldTemporaries::kPiece;

// Bytes that tell every position from the next, over several pieces.
std::string bytes_of(std::size_t n, char salt = 'a') {
  std::string s(n, ' ');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(salt + (i * 7 + i / 97) % 26);
  return s;
}

std::string read_all(FileSystem& fs, const std::string& path) {
  int err = 0;
  std::unique_ptr<ByteSource> src = fs.open_read(path, err);
  if (!src) return "<error " + std::to_string(err) + ">";
  std::string text;
  char buf[5000];  // not a divisor of a piece: reads cross the pieces' seams
  for (long n; (n = src->read(buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
  return text;
}

// Writes `text` in parts of `part` bytes; the sink's close result, or false on a failed write.
bool write_file(FileSystem& fs, const std::string& path, const std::string& text,
                std::size_t part = 3000) {
  int err = 0;
  std::unique_ptr<ByteSink> sink = fs.create_temporary(path, err);
  if (!sink) return false;
  for (std::size_t at = 0; at < text.size(); at += part) {
    if (!sink->write(text.data() + at, std::min(part, text.size() - at))) return false;
  }
  return sink->close();
}

TEST(HeldTemporaries, AHeldFileIsAFileOfTheFolderThatTheDiskNeverSees) {
  MemoryFileSystem disk;
  disk.files()["quake.v2"] = "input";
  HeldTemporaries fs(disk, 8 * kPiece);
  fs.expect_temporaries(1);
  const std::string text = bytes_of(2 * kPiece + 123);
  ASSERT_TRUE(write_file(fs, "A_chn.001", text));
  EXPECT_EQ(disk.files().count("A_chn.001"), 0u);
  EXPECT_EQ(fs.held_bytes(), 3 * kPiece);
  EXPECT_TRUE(fs.exists("A_chn.001"));
  EXPECT_TRUE(fs.is_regular("A_chn.001"));
  EXPECT_EQ(fs.kind_of("A_chn.001"), NameKind::kRegular);
  EXPECT_EQ(fs.list_dir(""), (std::vector<std::string>{"quake.v2", "A_chn.001"}));
  EXPECT_EQ(fs.list_dir("sub").size(), 0u);
  // The column assembly opens the file as "A_Chn.001".
  EXPECT_EQ(resolve_name(fs, "A_Chn.001"), "A_chn.001");
  EXPECT_EQ(read_all(fs, "A_chn.001"), text);
  EXPECT_EQ(read_all(fs, "A_chn.001"), text) << "read again from its start";

  // A reader that is open keeps the bytes of a file removed under it.
  int err = 0;
  std::unique_ptr<ByteSource> reader = fs.open_read("A_chn.001", err);
  ASSERT_NE(reader, nullptr);
  EXPECT_TRUE(fs.remove("A_chn.001"));
  EXPECT_FALSE(fs.exists("A_chn.001"));
  EXPECT_EQ(read_all(fs, "A_chn.001"), "<error 2>");
  std::string rest(text.size() + 10, '\0');
  EXPECT_EQ(reader->read(rest.data(), rest.size()), static_cast<long>(text.size()));
  EXPECT_EQ(fs.held_bytes(), 3 * kPiece);
  reader.reset();
  EXPECT_EQ(fs.held_bytes(), 0u);
  fs.keep_on_disk();
  EXPECT_EQ(disk.files().size(), 1u) << "a removed file is not written at the end";
}

TEST(HeldTemporaries, WhatTheBudgetCannotHoldGoesOnOnTheDiskWhole) {
  MemoryFileSystem disk;
  HeldTemporaries fs(disk, 3 * kPiece);
  fs.expect_temporaries(1);
  const std::string small = bytes_of(kPiece + 1, 'b'), big = bytes_of(3 * kPiece + 5, 'c');
  ASSERT_TRUE(write_file(fs, "A_chn.001", small));
  EXPECT_EQ(fs.held_bytes(), 2 * kPiece);
  // One piece is left: the big file moves to the disk with what it held and goes on there.
  ASSERT_TRUE(write_file(fs, "V_chn.001", big, 10000));
  EXPECT_EQ(disk.files()["V_chn.001"], big);
  EXPECT_EQ(read_all(fs, "V_chn.001"), big);
  EXPECT_EQ(fs.held_bytes(), 2 * kPiece) << "the moved file's pieces are given back";
  EXPECT_EQ(disk.files().count("A_chn.001"), 0u);
  // Freed room is held again.
  EXPECT_TRUE(fs.remove("A_chn.001"));
  ASSERT_TRUE(write_file(fs, "D_chn.001", small));
  EXPECT_EQ(disk.files().count("D_chn.001"), 0u);
  EXPECT_TRUE(fs.remove("V_chn.001"));
  EXPECT_EQ(disk.files().count("V_chn.001"), 0u);
}

TEST(HeldTemporaries, NothingIsHeldWithoutAHintThatItAllFits) {
  // No hint (an input of unknown size), or more than the budget: a large record's files
  // would fill the budget and stay to its end.
  for (long long hint : {-2LL, -1LL, 4 * static_cast<long long>(kPiece) + 1}) {
    MemoryFileSystem disk;
    HeldTemporaries fs(disk, 4 * kPiece);
    if (hint != -2) fs.expect_temporaries(hint);
    ASSERT_TRUE(write_file(fs, "A_chn.001", "on the disk\n"));
    EXPECT_EQ(disk.files()["A_chn.001"], "on the disk\n") << hint;
    EXPECT_EQ(fs.held_bytes(), 0u);
  }
  MemoryFileSystem disk;
  HeldTemporaries fs(disk, 4 * kPiece);
  fs.expect_temporaries(4 * static_cast<long long>(kPiece));
  ASSERT_TRUE(write_file(fs, "A_chn.001", "held\n"));
  EXPECT_EQ(disk.files().count("A_chn.001"), 0u);
}

TEST(HeldTemporaries, AFailedMoveToTheDiskIsAFailedWriteAndLeavesNothing) {
  MemoryFileSystem disk;
  disk.unwritable().insert("A_chn.001");
  HeldTemporaries fs(disk, kPiece);
  fs.expect_temporaries(1);
  int err = 0;
  std::unique_ptr<ByteSink> sink = fs.create_temporary("A_chn.001", err);
  ASSERT_NE(sink, nullptr);
  const std::string text = bytes_of(kPiece + 10);
  EXPECT_FALSE(sink->write(text.data(), text.size()));
  EXPECT_EQ(sink->error(), EACCES);
  EXPECT_EQ(disk.files().count("A_chn.001"), 0u);
  EXPECT_FALSE(fs.exists("A_chn.001"));
  EXPECT_EQ(fs.held_bytes(), 0u);
}

TEST(HeldTemporaries, WhatARunLeavesIsWrittenToTheDiskAtItsEnd) {
  MemoryFileSystem disk;
  const std::string a = bytes_of(5000, 'd'), v = bytes_of(kPiece + 7, 'e');
  {
    HeldTemporaries fs(disk, 8 * kPiece);
    fs.expect_temporaries(1);
    ASSERT_TRUE(write_file(fs, "A_chn.001", a));
    ASSERT_TRUE(write_file(fs, "V_chn.001", v));
    ASSERT_TRUE(write_file(fs, "D_chn.001", "gone"));
    EXPECT_TRUE(fs.remove("D_chn.001"));
    fs.keep_on_disk();
    EXPECT_EQ(disk.files()["A_chn.001"], a);
    EXPECT_EQ(disk.files()["V_chn.001"], v);
    EXPECT_EQ(fs.held_bytes(), 0u);
    ASSERT_TRUE(write_file(fs, "chn001v3.spc", "spectra\n"));
    // A writer let go of without its close, as a stop leaves it: its file is as written.
    int err = 0;
    std::unique_ptr<ByteSink> cut = fs.create_temporary("A_chn.002", err);
    ASSERT_TRUE(cut->write("part of a blo", 13));
    cut.reset();
    EXPECT_EQ(read_all(fs, "A_chn.002"), "part of a blo");
  }  // and when it is let go of
  EXPECT_EQ(disk.files()["A_chn.002"], "part of a blo");
  EXPECT_EQ(disk.files()["chn001v3.spc"], "spectra\n");
  EXPECT_EQ(disk.files().count("D_chn.001"), 0u);
}

TEST(HeldTemporaries, ANameInUseOnTheDiskIsLeftToTheDisk) {
  MemoryFileSystem disk;
  disk.files()["A_chn.001"] = "stale lines of an earlier run, longer than the new ones\n";
  HeldTemporaries fs(disk, 8 * kPiece);
  fs.expect_temporaries(1);
  ASSERT_TRUE(write_file(fs, "A_chn.001", "new\n"));
  EXPECT_EQ(disk.files()["A_chn.001"], "new\n");
  EXPECT_EQ(fs.held_bytes(), 0u);
  EXPECT_TRUE(fs.remove("A_chn.001"));
  EXPECT_EQ(disk.files().count("A_chn.001"), 0u);
}

TEST(HeldTemporaries, AFileMadeAgainOrRemovedWhileWrittenIsAFileOfTheDiskWouldBe) {
  MemoryFileSystem disk;
  HeldTemporaries fs(disk, 2 * kPiece);
  fs.expect_temporaries(1);
  int err = 0;
  std::unique_ptr<ByteSink> first = fs.create_temporary("A_chn.001", err);
  ASSERT_TRUE(first->write("old", 3));
  // Made again: the first writer goes on into a file that has no name any more.
  std::unique_ptr<ByteSink> second = fs.create_temporary("A_chn.001", err);
  ASSERT_TRUE(second->write("new", 3));
  const std::string more = bytes_of(3 * kPiece);
  EXPECT_TRUE(first->write(more.data(), more.size()));
  EXPECT_TRUE(first->close());
  EXPECT_EQ(read_all(fs, "A_chn.001"), "<error " + std::to_string(EBUSY) + ">")
      << "the second is still being written";
  ASSERT_TRUE(second->close());
  EXPECT_EQ(read_all(fs, "A_chn.001"), "new");
  EXPECT_EQ(disk.files().count("A_chn.001"), 0u);
  first.reset();
  EXPECT_EQ(fs.held_bytes(), kPiece);

  // Removed while written: the rest of the writing is dropped.
  std::unique_ptr<ByteSink> third = fs.create_temporary("V_chn.001", err);
  ASSERT_TRUE(third->write("abc", 3));
  EXPECT_TRUE(fs.remove("V_chn.001"));
  EXPECT_TRUE(third->write(more.data(), more.size()));
  EXPECT_TRUE(third->close());
  fs.keep_on_disk();
  EXPECT_EQ(disk.files().count("V_chn.001"), 0u);
  EXPECT_EQ(disk.files()["A_chn.001"], "new");
}

TEST(HeldTemporaries, AnotherOutputOfAHeldNameReplacesIt) {
  MemoryFileSystem disk;
  HeldTemporaries fs(disk, 8 * kPiece);
  fs.expect_temporaries(1);
  ASSERT_TRUE(write_file(fs, "A_chn.001", "held\n"));
  int err = 0;
  std::unique_ptr<ByteSink> sink = fs.open_write("A_chn.001", true, err);
  ASSERT_NE(sink, nullptr);
  ASSERT_TRUE(sink->write("more\n", 5));
  ASSERT_TRUE(sink->close());
  EXPECT_EQ(disk.files()["A_chn.001"], "held\nmore\n") << "appended to what it held";
  ASSERT_TRUE(write_file(fs, "V_chn.001", "held\n"));
  ASSERT_TRUE(fs.rename("V_chn.001", "kept.txt", err));
  EXPECT_EQ(disk.files()["kept.txt"], "held\n");
  EXPECT_FALSE(fs.exists("V_chn.001"));
  EXPECT_EQ(fs.held_bytes(), 0u);
}

// Helper threads copy blocks to their temporary files side by side; some fit, some
// outgrow what is left and move to the disk while the others write.
TEST(HeldTemporaries, WritersOnManyThreadsEachGetTheirWholeFile) {
  ScratchDir dir;
  RealFileSystem disk(dir.path());
  HeldTemporaries fs(disk, 12 * kPiece);
  fs.expect_temporaries(1);
  constexpr int kFiles = 12;
  std::vector<std::string> texts, names;
  std::vector<std::unique_ptr<ByteSink>> sinks;
  for (int i = 0; i < kFiles; ++i) {
    texts.push_back(bytes_of(static_cast<std::size_t>(i + 1) * kPiece / 2 + 11,
                             static_cast<char>('a' + i % 5)));
    names.push_back("A_chn." + std::to_string(100 + i));
    int err = 0;
    sinks.push_back(fs.create_temporary(names.back(), err));
    ASSERT_NE(sinks.back(), nullptr);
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
  for (std::thread& t : writers) t.join();
  for (int i = 0; i < kFiles; ++i) {
    EXPECT_TRUE(ok[i]) << names[i];
    EXPECT_EQ(read_all(fs, names[i]), texts[i]) << names[i];
  }
  EXPECT_LE(fs.held_bytes(), 12 * kPiece);
  EXPECT_GT(fs.held_bytes(), 0u);
  sinks.clear();
  for (const std::string& name : names) fs.remove(name);
  EXPECT_EQ(fs.held_bytes(), 0u);
  EXPECT_TRUE(disk.list_dir("").empty()) << "every file, held or moved, is gone";
}

}  // namespace
}  // namespace quintrel::testing
