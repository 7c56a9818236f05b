// A run that holds its temporary files in memory leaves its folder byte for byte
// as a run that writes them all to the disk: a complete run, a stopped one, which
// keeps the channel temporary files it wrote, and a V3 run with ktest, which keeps
// its spectra temporary files; with files that spill to the disk midway too.
#include <gtest/gtest.h>

#include <sstream>

#include "doubles/memory_file_system.h"
#include "driver/quintrel_run.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/forwarding_file_system.h"
#include "spectra/v3_builder.h"
#include "support/run.h"
#include "testing/test_support.h"
#include "testing/volume_files.h"

namespace quintrel::testing {
namespace {

constexpr std::size_t kPiece = SpoolBudget::kPiece;

bool temporary(const std::string& name) {
  return matches_pattern(name, "?_chn.???") || matches_pattern(name, "chn???v3.spc");
}

// Files in memory that tell their size when opened, as files on the disk do, and a count
// of the temporary files made there.
class CountingFiles : public ForwardingFileSystem {
 public:
  explicit CountingFiles(MemoryFileSystem& mem) : ForwardingFileSystem(mem), mem_(mem) {}
  std::unique_ptr<ByteSource> open_read(const std::string& path, int& err) override {
    std::unique_ptr<ByteSource> src = inner().open_read(path, err);
    if (!src) return src;
    return std::make_unique<Sized>(std::move(src), mem_.files()[path].size());
  }
  std::unique_ptr<ByteSink> open_write(const std::string& path, bool append, int& err) override {
    made_ += temporary(path);
    return inner().open_write(path, append, err);
  }
  std::unique_ptr<ByteSink> create_new(const std::string& path, int& err) override {
    made_ += temporary(path);
    return inner().create_new(path, err);
  }
  long temporaries_made() const { return made_; }

 private:
  class Sized : public ByteSource {
   public:
    Sized(std::unique_ptr<ByteSource> inner, std::size_t size)
        : inner_(std::move(inner)), size_(static_cast<long long>(size)) {}
    long read(char* buf, std::size_t n) override { return inner_->read(buf, n); }
    int error() const override { return inner_->error(); }
    long long size_hint() const override { return size_; }

   private:
    std::unique_ptr<ByteSource> inner_;
    long long size_;
  };
  MemoryFileSystem& mem_;
  long made_ = 0;
};

struct Outcome {
  int status = -1;
  std::string console;
  std::map<std::string, std::string> files;
  long temporaries_made = 0;  // temporary files made on the disk
};

Outcome run_on(const std::string& name, const std::string& input,
               const std::vector<std::string>& words, std::size_t spooled) {
  MemoryFileSystem mem;
  mem.files()[name] = input;
  CountingFiles disk(mem);
  std::ostringstream out;
  std::istringstream in;
  Console console(out, out, in);
  FixedClock clock(DateTime{1994, 1, 17, 4, 30, 55});
  Outcome o;
  o.status = run_quintrel(words, console, disk, clock, nullptr, spooled);
  o.console = out.str();
  o.files = mem.files();
  o.temporaries_made = disk.temporaries_made();
  return o;
}

std::vector<std::string> names_of(const std::map<std::string, std::string>& files) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : files) names.push_back(name);
  return names;
}

// Each block's temporary file just over a piece: 5958 lines of 11 bytes.
constexpr int kValues = 5958;

std::string v2_input(bool second_ends) {
  ChannelSpec one = v2_channel(1, kValues), two = v2_channel(2, kValues);
  if (!second_ends) two.end_line = "/x";
  return volume_file({one, two});
}

struct Case {
  const char* what;
  std::string name;
  std::string input;
  std::vector<std::string> words;
  std::size_t budget;
  std::vector<std::string> temporaries_left;
  long made_on_disk;  // temporary files made on the disk: spilled, or left at the end
};

TEST(SpooledTemporaries, TheFolderEndsAsWithoutThem) {
  V3Channel a, b;
  a.sta = 1;
  b.sta = 2;
  std::string v3 = crlf(v3_file({a, b}));
  const std::vector<std::string> v2_temps{"A_chn.001", "A_chn.002", "D_chn.001",
                                          "D_chn.002", "V_chn.001", "V_chn.002"};
  // Six temporary files of two pieces each, written A, V, D of channel 1, then of channel
  // 2. Seven pieces hold the first three whole; the fourth spills midway, giving its piece
  // back, and the last two spill once they outgrow that piece. A run on one thread: the
  // counting file system serves one.
  const std::vector<Case> cases = {
      {"complete V2", "quake.v2", v2_input(true), {"quake.v2", "--inline"}, 12 * kPiece, {}, 0},
      {"complete V2, spilling",
       "quake.v2",
       v2_input(true),
       {"quake.v2", "--inline"},
       7 * kPiece,
       {},
       3},
      {"stopped V2",
       "quake.v2",
       v2_input(false),
       {"quake.v2", "--inline"},
       12 * kPiece,
       v2_temps,
       6},
      {"stopped V2, spilling",
       "quake.v2",
       v2_input(false),
       {"quake.v2", "--inline"},
       7 * kPiece,
       v2_temps,
       6},
      {"V3", "quake.v3", v3, {"quake.v3", "--inline"}, TemporaryFiles::kRunBudget, {}, 0},
      {"V3 with ktest",
       "quake.v3",
       v3,
       {"quake.v3", "ktest=1", "--inline"},
       TemporaryFiles::kRunBudget,
       {"Chn001v3.spc", "Chn002v3.spc"},
       2},
  };
  for (const Case& c : cases) {
    ASSERT_LE(c.input.size(), c.budget) << c.what << ": the input fits, so files are held";
    Outcome disk = run_on(c.name, c.input, c.words, 0);
    Outcome held = run_on(c.name, c.input, c.words, c.budget);
    EXPECT_EQ(held.status, disk.status) << c.what;
    EXPECT_EQ(held.console, disk.console) << c.what;
    EXPECT_EQ(names_of(held.files), names_of(disk.files)) << c.what;
    EXPECT_TRUE(held.files == disk.files) << c.what << ": a file's bytes differ";
    std::vector<std::string> temps;
    for (const std::string& n : names_of(held.files)) {
      if (temporary(n)) temps.push_back(n);
    }
    EXPECT_EQ(temps, c.temporaries_left) << c.what;
    EXPECT_EQ(disk.temporaries_made, c.name == "quake.v2" ? 6 : 2) << c.what;
    EXPECT_EQ(held.temporaries_made, c.made_on_disk) << c.what;
  }
}

// Helper threads copy the blocks to their temporary files side by side, and those that
// outgrow the budget spill there while the run goes on; the real file system, which
// serves such spills.
TEST(SpooledTemporaries, FilesSpilledByHelperThreadsEndAsWithoutThem) {
  for (bool second_ends : {true, false}) {
    std::map<std::string, std::string> folders[2];
    std::string consoles[2];
    int statuses[2] = {-1, -1};
    for (int held = 0; held < 2; ++held) {
      ScratchDir dir;
      dir.write("quake.v2", v2_input(second_ends));
      RealFileSystem fs(dir.path());
      std::ostringstream out;
      std::istringstream in;
      Console console(out, out, in);
      FixedClock clock(DateTime{1994, 1, 17, 4, 30, 55});
      std::vector<std::string> words{"quake.v2"};
      statuses[held] = run_quintrel(words, console, fs, clock, nullptr, held ? 7 * kPiece : 0);
      consoles[held] = out.str();
      folders[held] = read_tree(dir.path());
    }
    EXPECT_EQ(statuses[1], statuses[0]) << second_ends;
    EXPECT_EQ(consoles[1], consoles[0]) << second_ends;
    EXPECT_EQ(names_of(folders[1]), names_of(folders[0])) << second_ends;
    EXPECT_TRUE(folders[1] == folders[0]) << second_ends << ": a file's bytes differ";
    EXPECT_EQ(folders[1].count("V_chn.002"), second_ends ? 0u : 1u);
  }
}

// The file opening finds a held file by its name in any case, and an output of
// another kind takes the name of a held file only once it is on the disk.
TEST(SpooledTemporaries, HeldFilesAreFilesOfTheFolderToTheFileOpening) {
  MemoryFileSystem fs;
  std::ostringstream out;
  std::istringstream in;
  Console console(out, in);
  FixedClock clock(DateTime{2014, 1, 5, 9, 7, 3});
  quintrel::Run run(console, fs, clock, nullptr, 8 * kPiece);
  run.temporaries.expect(1);
  int lu = run.nextlu();
  ASSERT_EQ(run.open_temporary(lu, "A_chn.001"), 0);
  run.units.writer(lu).line("    12.345");
  run.units.close(lu);
  ASSERT_EQ(run.open_temporary(lu, "V_chn.001"), 0);
  run.units.writer(lu).line("held");
  run.units.close(lu);
  EXPECT_TRUE(fs.files().empty()) << "both held";

  ASSERT_EQ(run.opnfil(lu, "A_Chn.001", "input", 2), 0);
  std::string_view line;
  ASSERT_TRUE(run.units.reader(lu).next_line(line));
  EXPECT_EQ(line, "    12.345");
  EXPECT_FALSE(run.units.reader(lu).next_line(line));
  run.units.close(lu);

  ASSERT_EQ(run.opnfil(lu, "V_chn.001", "append", 42), 0);
  run.units.writer(lu).line("more");
  run.units.close(lu);
  EXPECT_EQ(fs.files()["V_chn.001"], "held\nmore\n") << "appended to what it held";
  EXPECT_EQ(run.temporaries.find("V_chn.001"), "");

  run.temporaries.remove("A_chn.001");
  EXPECT_NE(run.opnfil(lu, "A_chn.001", "input", 2), 0) << "gone";
  EXPECT_EQ(fs.files().count("A_chn.001"), 0u);
}

}  // namespace
}  // namespace quintrel::testing
