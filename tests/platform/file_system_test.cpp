/*
 * Checks how file names are looked up, opened, listed, matched, deleted and derived, on a real
 * directory and in memory. One table of names runs against both file systems, so that they agree
 * on lookups; the other tests take one at a time. Tests on disk give a scratch directory to
 * RealFileSystem, and names are then relative to it. For deletion, the names the run made go into
 * OutputFiles, and FileDeleter removes through TemporaryFiles only what is on that list and also
 * matches the pattern.
 */
#include "platform/file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "doubles/memory_file_system.h"
#include "support/command_runner.h"
#include "support/output_files.h"
#include "support/output_names.h"
#include "support/temporary_files.h"
#include "testing/test_support.h"

namespace quintrel {
namespace {

using testing::ScratchDir;

// The same tree on both file systems.
const char* const kTree[] = {"Downloads/CE58667.V2", "QUAKE.V2", "A_Chn.001",
                             "data/Sub/x.txt",       "ab",       "AB"};

// One lookup: the name asked for, the path expected back and whether the file is there. A path
// comes back even when nothing is found, so found is filled in for missing files too.
struct ResolveCase {
  const char* given;
  const char* found;
  bool exists;
};
// Each part of a path is matched in turn, so "downloads/new.txt" takes the spelling of the
// existing folder and keeps its own last part. Where a folder is missing, the name comes back as
// given. "Ab" fits both "AB" and "ab", and capitals sort first.
const ResolveCase kResolve[] = {
    {"downloads/ce58667.v2", "Downloads/CE58667.V2", true},
    {"DOWNLOADS/Ce58667.v2", "Downloads/CE58667.V2", true},
    {"Downloads/Ce58667.v2", "Downloads/CE58667.V2", true},
    {"downloads/CE58667.V2", "Downloads/CE58667.V2", true},  // only the directory differs
    {"quake.v2", "QUAKE.V2", true},
    {"./quake.v2", "./QUAKE.V2", true},
    {"a_chn.001", "A_Chn.001", true},
    {"A_chn.001", "A_Chn.001", true},
    {"DATA/sub/X.TXT", "data/Sub/x.txt", true},
    {"ab", "ab", true},  // an exact match wins
    {"AB", "AB", true},
    {"Ab", "AB", true},  // otherwise the first in sorted order
    {"missing.txt", "missing.txt", false},
    {"downloads/new.txt", "Downloads/new.txt",
     false},  // a new file goes into the existing directory
    {"nodir/ce58667.v2", "nodir/ce58667.v2", false},
    {"data/nodir/x.txt", "data/nodir/x.txt", false},
};

void expect_resolved(FileSystem& fs) {
  for (const ResolveCase& c : kResolve) {
    // Starts as the opposite of the expected answer, so a lookup that never sets it fails the
    // check.
    bool exists = !c.exists;
    EXPECT_EQ(resolve_name(fs, c.given, &exists), c.found) << c.given;
    EXPECT_EQ(exists, c.exists) << c.given;
  }
}

TEST(FileSystemTest, NamesResolveWithoutRegardToCaseInMemory) {
  MemoryFileSystem fs;
  for (const char* name : kTree) fs.files()[name] = "x";
  expect_resolved(fs);
}

TEST(FileSystemTest, NamesResolveWithoutRegardToCaseOnDisk) {
  ScratchDir dir;
  for (const char* name : kTree) dir.write(name, "x");
  // On a disk that ignores case, writing "ab" and then "AB" reaches one file, and the listing
  // counts one name instead of two. The table needs both, so the test can't run there.
  std::vector<std::string> listed = RealFileSystem(dir.path()).list_dir("");
  if (std::count(listed.begin(), listed.end(), "ab") +
          std::count(listed.begin(), listed.end(), "AB") <
      2) {
    GTEST_SKIP() << "the scratch directory ignores case itself";
  }
  RealFileSystem fs(dir.path());
  expect_resolved(fs);
}

TEST(FileSystemTest, RealFilesReadWriteAndAppend) {
  ScratchDir dir;
  RealFileSystem fs(dir.path());
  int err = 0;
  auto w = fs.open_write("f.txt", false, err);
  ASSERT_TRUE(w);
  ASSERT_TRUE(w->write("ab\n", 3));
  ASSERT_TRUE(w->close());
  // True appends where false above started the file afresh, so the text read back holds both
  // writes.
  w = fs.open_write("f.txt", true, err);
  ASSERT_TRUE(w->write("cd\n", 3));
  ASSERT_TRUE(w->close());
  EXPECT_EQ(dir.read("f.txt"), "ab\ncd\n");
  char buf[16];
  auto r = fs.open_read("f.txt", err);
  ASSERT_TRUE(r);
  // The buffer is larger than the file: the first read gives all 6 bytes and the next gives 0 for
  // the end.
  EXPECT_EQ(r->read(buf, sizeof buf), 6);
  EXPECT_EQ(r->read(buf, sizeof buf), 0);

  EXPECT_FALSE(fs.open_read("none.txt", err));
  EXPECT_EQ(err, ENOENT);
  EXPECT_FALSE(fs.open_read("", err));
  EXPECT_EQ(err, ENOENT);
  ::mkdir((dir.path() + "/sub").c_str(), 0755);
  EXPECT_FALSE(fs.open_read("sub", err));
  EXPECT_EQ(err, EISDIR);
  EXPECT_FALSE(fs.open_write("sub", false, err));
  // The real file system reports a folder opened for writing with its own code, while the
  // in-memory one gives EISDIR. Code that handles both must expect either.
  EXPECT_EQ(err, kErrNotRegular);
  EXPECT_TRUE(fs.exists("sub"));
  EXPECT_FALSE(fs.is_regular("sub"));
  EXPECT_TRUE(fs.is_regular("f.txt"));
  EXPECT_TRUE(fs.remove("f.txt"));
  EXPECT_FALSE(fs.exists("f.txt"));
}

// What this object and other programs change in the directory shows at the next look.
TEST(FileSystemTest, ListingsFollowEveryChange) {
  ScratchDir dir;
  dir.write("old.txt", "x");
  RealFileSystem fs(dir.path());
  // Sorts the names so that the comparisons don't depend on the order in which the disk lists
  // them.
  auto sorted = [&](const std::string& d) {
    std::vector<std::string> names = fs.list_dir(d);
    std::sort(names.begin(), names.end());
    return names;
  };
  using Names = std::vector<std::string>;
  EXPECT_EQ(sorted(""), Names{"old.txt"});
  int err = 0;
  ASSERT_TRUE(fs.open_write("A_chn.001", false, err));
  EXPECT_EQ(sorted(""), (Names{"A_chn.001", "old.txt"}));
  EXPECT_EQ(resolve_name(fs, "A_Chn.001"), "A_chn.001");
  // Written without going through fs, so a listing kept from an earlier look would miss it.
  dir.write("B_CHN.002", "y");  // by another program
  EXPECT_EQ(sorted(""), (Names{"A_chn.001", "B_CHN.002", "old.txt"}));
  EXPECT_EQ(resolve_name(fs, "b_chn.002"), "B_CHN.002");
  ASSERT_TRUE(fs.open_write("old.txt", false, err));  // replaced, not added
  EXPECT_EQ(sorted(""), (Names{"A_chn.001", "B_CHN.002", "old.txt"}));
  EXPECT_TRUE(fs.remove("A_chn.001"));
  // "." and the empty name mean the same directory, and both must show the removal.
  EXPECT_EQ(sorted("."), (Names{"B_CHN.002", "old.txt"}));
  EXPECT_EQ(sorted(""), (Names{"B_CHN.002", "old.txt"}));
  ASSERT_EQ(::unlink((dir.path() + "/B_CHN.002").c_str()), 0);  // by another program
  EXPECT_EQ(sorted(""), Names{"old.txt"});
  // With the file gone there is no spelling to adopt, so the name comes back as it was given.
  EXPECT_EQ(resolve_name(fs, "b_chn.002"), "b_chn.002");
  dir.write("sub/x", "z");
  EXPECT_EQ(sorted("sub"), Names{"x"});
  ASSERT_TRUE(fs.open_write("sub/y", false, err));
  // The folder was listed as "sub" before this file was added; asking with a trailing slash must
  // show the new file too.
  EXPECT_EQ(sorted("sub/"), (Names{"x", "y"}));
  EXPECT_EQ(sorted(""), (Names{"old.txt", "sub"}));
}

TEST(FileSystemTest, MemoryFilesBehaveLikeRealOnes) {
  MemoryFileSystem fs;
  // No folder is made: "d" exists only as the front of this key, yet opening it must fail as a
  // directory does.
  fs.files()["d/x"] = "1";
  int err = 0;
  EXPECT_FALSE(fs.open_read("d", err));
  EXPECT_EQ(err, EISDIR);
  EXPECT_FALSE(fs.open_write("d", false, err));
  EXPECT_EQ(err, EISDIR);
  EXPECT_FALSE(fs.open_read("e", err));
  EXPECT_EQ(err, ENOENT);
  auto w = fs.open_write("./e", false, err);
  ASSERT_TRUE(w);
  fs.remove("e");  // removed while open: later writes must not dangle
  EXPECT_TRUE(w->write("z", 1));
  // The write after the removal brings the file back, and under "e" although it was opened as
  // "./e".
  EXPECT_EQ(fs.files()["e"], "z");
  // A refused open must leave no entry behind: the listing below has "d" and "e" but no "ro".
  fs.unwritable().insert("ro");
  EXPECT_FALSE(fs.open_write("ro", false, err));
  EXPECT_EQ(err, EACCES);
  EXPECT_EQ(fs.list_dir(""), (std::vector<std::string>{"d", "e"}));
  EXPECT_EQ(fs.list_dir("d/"), (std::vector<std::string>{"x"}));
}

// A "?" stands for exactly one character of any kind, so "x_chn.abc" matches while "_chn.001" and
// "a_chn.0001" don't. Case is ignored, and the pattern must cover the whole name.
TEST(FileSystemTest, Patterns) {
  struct Case {
    const char* name;
    const char* pattern;
    bool match;
  } cases[] = {
      {"a_chn.001", "?_chn.???", true},         {"A_CHN.001", "?_chn.???", true},
      {"V_Chn.012", "?_chn.???", true},         {"x_chn.abc", "?_chn.???", true},
      {"ab_chn.001", "?_chn.???", false},       {"_chn.001", "?_chn.???", false},
      {"a_chn.01", "?_chn.???", false},         {"a_chn.0001", "?_chn.???", false},
      {"a-chn.001", "?_chn.???", false},        {"chn001v3.spc", "chn???v3.spc", true},
      {"Chn007V3.SPC", "chn???v3.spc", true},   {"chn01v3.spc", "chn???v3.spc", false},
      {"chn0001v3.spc", "chn???v3.spc", false}, {"chn001v3.hdr", "chn???v3.spc", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(matches_pattern(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
  }
}

TEST(FileSystemTest, DeleteRemovesOnlyTheRunsOwnMatchingTemporaryFiles) {
  ScratchDir dir;
  for (const char* name :
       {"a_chn.001", "V_Chn.012", "m_chn.txt", "ab_chn.001", "keep.txt", "chn001v3.spc",
        "CHNabcV3.SPC", "Chn002V3.SPC", "Chn001v3.Hdr", "sub/b_chn.001"}) {
    dir.write(name, "x");
  }
  ::mkdir((dir.path() + "/d_chn.001").c_str(), 0755);
  // The link's name is on the list below and matches the pattern, so being a link is all that
  // keeps it.
  ASSERT_EQ(::symlink("keep.txt", (dir.path() + "/s_chn.001").c_str()), 0);
  RealFileSystem fs(dir.path());
  // The run made these; the others match the patterns too but are the user's.
  OutputFiles made;
  // Of these five only "a_chn.001" and "chn001v3.spc" are regular files that match a pattern.
  // "V_Chn.012" matches as well but is left off the list, so it must survive.
  for (const char* name : {"a_chn.001", "chn001v3.spc", "Chn001v3.Hdr", "d_chn.001", "s_chn.001"}) {
    made.add_temporary(name);
  }
  TemporaryFiles temporaries(fs);
  FileDeleter del(temporaries, made);
  EXPECT_EQ(del.run("del ?_chn.???"), 0);
  EXPECT_EQ(del.run("del chn???v3.spc"), 0);
  EXPECT_EQ(del.run("format c:"), 1);  // not a deletion: nothing happens
  std::vector<std::string> left = fs.list_dir("");
  std::sort(left.begin(), left.end());
  // A made name not matching the pattern, a directory and a link stay as well.
  EXPECT_EQ(left, (std::vector<std::string>{"CHNabcV3.SPC", "Chn001v3.Hdr", "Chn002V3.SPC",
                                            "V_Chn.012", "ab_chn.001", "d_chn.001", "keep.txt",
                                            "m_chn.txt", "s_chn.001", "sub"}));
  // The listing shows only "sub", so the file inside it needs a check of its own.
  EXPECT_TRUE(fs.exists("sub/b_chn.001"));
}

// Many files are removed by helpers side by side: every one the run made, and nothing else.
TEST(FileSystemTest, DeleteWithHelpersRemovesAllTheRunsTemporaryFilesAndNothingElse) {
  ScratchDir dir;
  OutputFiles made;
  for (int i = 1; i <= 30; ++i) {
    std::string n = (i < 10 ? "00" : "0") + std::to_string(i);
    dir.write("A_chn." + n, "x");
    made.add_temporary("A_chn." + n);
    // Every seventh number, 7, 14, 21 and 28, also gets a file that matches the pattern but isn't
    // on the list; these four are what must remain.
    if (i % 7 == 0) dir.write("B_chn." + n, "x");  // the user's
  }
  // A listed name without a file must not count as a failure: the deletion still returns 0.
  made.add_temporary("A_chn.031");  // made, and gone already
  RealFileSystem fs(dir.path());
  TemporaryFiles temporaries(fs);
  // Set before the deletion runs. The test looks only at the final listing, so it doesn't depend
  // on which helper removes which file.
  temporaries.set_helpers(3);
  FileDeleter del(temporaries, made);
  EXPECT_EQ(del.run("del ?_chn.???"), 0);
  std::vector<std::string> left = fs.list_dir("");
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"B_chn.007", "B_chn.014", "B_chn.021", "B_chn.028"}));
}

// The folder goes first, up to the last "/" or "\", and the rest is then cut at its first dot:
// "../up/x.y.v2" becomes "x.y.v2", then "x", then "x.acc". Cutting at a dot first would go wrong
// on "./quake.v2" and on "/tmp/a.b/quake.v2".
TEST(FileSystemTest, OutputNamesTakeTheFileNamePartOnly) {
  struct Case {
    const char* infile;
    const char* acc;
  } cases[] = {
      {"quake.v2", "quake.acc"},
      {"quake", "quake.acc"},
      {"./quake.v2", "quake.acc"},
      {"data/quake.v2", "quake.acc"},
      {"downloads/ce58667.v2", "ce58667.acc"},
      {"/tmp/a.b/quake.v2", "quake.acc"},  // a "." in a folder name is no extension
      {"data\\quake.v2", "quake.acc"},
      {"../up/x.y.v2", "x.acc"},
      {"./overwrite", "overwrite.acc"},
      {"ce36456p_ce36456.v2", "ce36456p_ce36456.acc"},
      {"x.y.v2", "x.acc"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(output_names(c.infile).with(".acc"), c.acc) << c.infile;
  }
}

}  // namespace
}  // namespace quintrel
