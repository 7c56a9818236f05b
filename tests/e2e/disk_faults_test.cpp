// The real program on a real disk that refuses its files: a read-only
// directory, a read-only output file, and a full file system. Each run must
// end with exit status 1 and a message naming the file, and must show exactly
// what the same conversion shows when the file system interface injects the
// same fault in-process, so the in-process fault tests speak for real disks.
//
// Permissions do not stop root: when the tests run as root, the program is run
// as an unprivileged user. The full file system is a small tmpfs where this
// machine lets the test mount one; elsewhere only the injected fault is run.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <thread>

#include "doubles/faulty_file_system.h"
#include "testing/in_process.h"
#include "testing/test_support.h"
#include "testing/volume_files.h"

namespace fs = std::filesystem;

namespace quintrel::testing {
namespace {

constexpr uid_t kNobody = 65534;

struct RealRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the binary in `dir` with standard input from /dev/null, as `uid` when set.
RealRun run_binary(const std::string& dir, const std::vector<std::string>& words,
                   std::optional<uid_t> uid) {
  int out_pipe[2], err_pipe[2];
  if (::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0) return {};
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out_pipe[1], 1);
    ::dup2(err_pipe[1], 2);
    for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) ::close(fd);
    if (FILE* devnull = std::fopen("/dev/null", "r")) ::dup2(fileno(devnull), 0);
    if (uid && (::setgroups(0, nullptr) != 0 || ::setgid(*uid) != 0 || ::setuid(*uid) != 0)) {
      ::_exit(125);
    }
    exec_in(dir, QUINTREL_BINARY, words);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  RealRun r;
  std::thread err_reader([&] { r.err = drain(err_pipe[0]); });
  char buf[4096];
  for (ssize_t n; (n = ::read(out_pipe[0], buf, sizeof buf)) > 0;) r.out.append(buf, n);
  ::close(out_pipe[0]);
  err_reader.join();
  int st = 0;
  ::waitpid(pid, &st, 0);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return r;
}

// The user to run as so that permissions hold: none needed unless we are root.
std::optional<uid_t> unprivileged() {
  if (::geteuid() != 0) return std::nullopt;
  return kNobody;
}

// True when the program can be run for real here, as the user it runs as, and
// that user cannot write `target` (a file in the directory, or a new file
// there when `target` is empty): only then does the real run show the fault.
bool real_run_shows_fault(const std::string& dir, const char* target) {
  std::string path = dir + "/" + (target ? target : "probe");
  pid_t pid = ::fork();
  if (pid == 0) {
    if (auto uid = unprivileged()) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(*uid) != 0 || ::setuid(*uid) != 0) ::_exit(2);
    }
    if (::access(QUINTREL_BINARY, X_OK) != 0 || ::access(dir.c_str(), R_OK | X_OK) != 0) {
      ::_exit(3);
    }
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0666);
    ::_exit(fd < 0 ? 0 : 1);
  }
  int st = 0;
  ::waitpid(pid, &st, 0);
  if (!target) fs::remove(path);
  return WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

const std::string& example_v2() {
  static const std::string bytes = read_file(std::string(QUINTREL_EXAMPLES) + "/quake_v2.v2");
  return bytes;
}

// The in-process run of the same conversion in `dir`, with the fault `arm` sets up.
template <typename Arm>
InProcessResult injected(const std::string& dir, const std::vector<std::string>& words, Arm arm) {
  RealFileSystem real(dir);
  FaultyFileSystem faulty(real);
  arm(faulty);
  return run_in_process(faulty, words);
}

// The trace of a clean in-process run of `words` on a copy of `dir`.
std::vector<FileOpRecord> clean_trace(const std::map<std::string, std::string>& files,
                                      const std::vector<std::string>& words) {
  ScratchDir copy;
  for (const auto& [name, bytes] : files) copy.write(name, bytes);
  RealFileSystem real(copy.path());
  FaultyFileSystem counted(real);
  run_in_process(counted, words);
  return counted.trace();
}

long nth_of(const std::vector<FileOpRecord>& trace, FileOp op, const std::string& path) {
  for (const FileOpRecord& r : trace) {
    if (r.op == op && r.path == path) return r.nth;
  }
  return 0;
}

const std::vector<std::string> kWords = {"quake.v2", "overwrite"};

TEST(DiskFaults, ReadOnlyPlacesBehaveAsTheInjectedFault) {
  ASSERT_FALSE(example_v2().empty()) << "no V2 example";
  struct Row {
    const char* label;
    mode_t dir_mode;
    const char* read_only_file;  // made read-only before the run (nullptr: none)
    const char* named;           // the file the messages must name
  };
  const Row rows[] = {
      {"read-only directory", 0555, nullptr, "quintrel.log"},
      {"read-only column file", 0777, "quake.vel", "quake.vel"},
      {"read-only header file", 0777, "Chn013v2.Hdr", "Chn013v2.Hdr"},
  };
  for (const Row& row : rows) {
    std::map<std::string, std::string> before = {{"quake.v2", example_v2()}};
    if (row.read_only_file) before[row.read_only_file] = "old\n";

    ScratchDir real_dir, injected_dir;
    for (const auto& [name, bytes] : before) {
      real_dir.write(name, bytes);
      injected_dir.write(name, bytes);
    }
    if (row.read_only_file) ::chmod((real_dir.path() + "/" + row.read_only_file).c_str(), 0444);
    ::chmod(real_dir.path().c_str(), row.dir_mode);

    // The same fault, in-process: every create fails, or the create of that one file.
    std::vector<FileOpRecord> trace = clean_trace(before, kWords);
    long nth = row.read_only_file ? nth_of(trace, FileOp::kOpenWrite, row.read_only_file) : 1;
    ASSERT_GT(nth, 0) << row.label << ": the conversion never creates " << row.named;
    InProcessResult want = injected(injected_dir.path(), kWords, [&](FaultyFileSystem& f) {
      if (row.read_only_file) {
        f.fail_once(FileOp::kOpenWrite, nth, EACCES);
      } else {
        f.fail_all(FileOp::kOpenWrite, EACCES);
      }
    });
    EXPECT_EQ(want.status, 1) << row.label << "\n" << want.console;
    EXPECT_TRUE(contains_nocase(want.console, row.named)) << row.label << "\n" << want.console;

    if (!real_run_shows_fault(real_dir.path(), row.read_only_file)) {
      ::chmod(real_dir.path().c_str(), 0755);
      continue;  // the real run cannot show the fault here: the injected run stands alone
    }
    RealRun got = run_binary(real_dir.path(), kWords, unprivileged());
    ::chmod(real_dir.path().c_str(), 0755);
    ASSERT_NE(got.status, 125) << row.label << ": could not drop privileges";
    EXPECT_EQ(got.status, 1) << row.label << "\n" << got.out << got.err;
    EXPECT_EQ(got.out, want.out) << row.label;
    EXPECT_EQ(got.err, want.err) << row.label;
    if (!row.read_only_file) {
      EXPECT_EQ(read_tree(real_dir.path()), before) << row.label;
    }
  }
}

// A tmpfs of `size` bytes mounted on `dir` for the scope; mounted() is false
// where the machine does not allow it.
class SmallTmpfs {
 public:
  SmallTmpfs(const std::string& dir, std::size_t size) : dir_(dir) {
    std::string opts = "size=" + std::to_string(size) + ",mode=0777";
    mounted_ = ::mount("tmpfs", dir.c_str(), "tmpfs", 0, opts.c_str()) == 0;
  }
  ~SmallTmpfs() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  std::string dir_;
  bool mounted_ = false;
};

// The file the message of a full disk names: "Error writing file "x": ...".
std::string full_disk_file(const std::string& console) {
  const std::string mark = "Error writing file \"";
  std::size_t at = console.find(mark);
  if (at == std::string::npos) return "";
  at += mark.size();
  return console.substr(at, console.find('"', at) - at);
}

TEST(DiskFaults, AFullFileSystemBehavesAsTheInjectedFault) {
  ASSERT_FALSE(example_v2().empty()) << "no V2 example";
  const std::size_t page = 4096;
  const std::size_t input_pages = (example_v2().size() + page - 1) / page;
  // Room for the input and a few more pages: the disk fills at different files.
  for (std::size_t spare : {1u, 3u, 8u, 20u}) {
    const std::string label = std::to_string(spare) + " spare page(s)";
    ScratchDir mount_point;
    SmallTmpfs tmpfs(mount_point.path(), (input_pages + spare) * page);
    if (!tmpfs.mounted()) {
      // No tmpfs here: the injected fault alone, from the first write on.
      ScratchDir dir;
      dir.write("quake.v2", example_v2());
      InProcessResult want = injected(
          dir.path(), kWords, [](FaultyFileSystem& f) { f.fail_all(FileOp::kWrite, ENOSPC); });
      EXPECT_EQ(want.status, 1) << label;
      EXPECT_TRUE(contains_nocase(want.console, "No space left on device")) << label;
      continue;
    }
    write_file(mount_point.path() + "/quake.v2", example_v2());
    RealRun got = run_binary(mount_point.path(), kWords, std::nullopt);
    std::string failed = full_disk_file(got.err);
    if (got.status == 0) continue;  // it all fitted
    EXPECT_EQ(got.status, 1) << label << "\n" << got.out << got.err;
    ASSERT_FALSE(failed.empty()) << label << ": no message names the file\n" << got.err;
    EXPECT_TRUE(contains_nocase(got.err, "No space left on device")) << label << "\n" << got.err;

    // In-process: every write fails from the first write of that file on, but the log's:
    // it is written as the run goes, and its first page, taken by its first line, has
    // room for the few lines after it.
    std::map<std::string, std::string> before = {{"quake.v2", example_v2()}};
    long nth = nth_of(clean_trace(before, kWords), FileOp::kWrite, failed);
    ASSERT_GT(nth, 0) << label << ": the conversion never writes " << failed;
    ScratchDir dir;
    dir.write("quake.v2", example_v2());
    InProcessResult want = injected(dir.path(), kWords, [&](FaultyFileSystem& f) {
      f.fail_from(FileOp::kWrite, nth, ENOSPC);
      f.spare("quintrel.log");
    });
    EXPECT_EQ(got.out, want.out) << label;
    EXPECT_EQ(got.err, want.err) << label;
    EXPECT_EQ(want.status, got.status) << label;
    for (const std::string& name : reported_files(got.out)) {
      EXPECT_NE(name, failed) << label << ": " << name << " is reported as written";
    }
  }
}

// Converts `input` (named `name`) on a tmpfs with room for the input and `share` of it
// more, for each share: the disk fills under the helpers, and the run must still end
// with exit status 1 and the message of a failed write, and announce no file as
// written that is not whole (`lines` lines each).
void expect_a_full_disk_to_end_the_run(const std::string& name, const std::string& input,
                                       std::initializer_list<double> shares, long lines) {
  const std::size_t page = 4096, input_pages = (input.size() + page - 1) / page;
  for (double share : shares) {
    const std::string label = name + ", room for " + std::to_string(share) + " of the input";
    ScratchDir mount_point;
    auto spare = static_cast<std::size_t>(share * static_cast<double>(input_pages));
    SmallTmpfs tmpfs(mount_point.path(), (input_pages + spare) * page);
    if (!tmpfs.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    write_file(mount_point.path() + "/" + name, input);
    RealRun got = run_binary(mount_point.path(), {name, "overwrite"}, std::nullopt);
    EXPECT_EQ(got.status, 1) << label << "\n" << got.out << got.err;
    EXPECT_FALSE(full_disk_file(got.err).empty()) << label << ": no message names the file\n"
                                                  << got.err;
    EXPECT_TRUE(contains_nocase(got.err, "No space left on device")) << label;
    for (const std::string& file : reported_files(got.out)) {
      std::string bytes = read_file(mount_point.path() + "/" + file);
      EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), lines) << label << ": " << file;
    }
  }
}

// Long blocks are copied to temporary files by helper threads.
TEST(DiskFaults, AFullFileSystemStopsTheHelpersToo) {
  std::vector<ChannelSpec> chans;
  for (int chn = 1; chn <= 12; ++chn) chans.push_back(v2_channel(chn, 30000 + chn, 0.01));
  // The temporary files take 1.1 times the input, more than a run holds in memory, so
  // they all go to the disk.
  expect_a_full_disk_to_end_the_run("quake.v2", volume_file(chans), {0.1, 0.5, 0.9, 1.3}, 30002);
}

// Film channels are converted many at once, each pair file by a helper of its own.
TEST(DiskFaults, AFullFileSystemStopsTheFilmChannelsConvertedAhead) {
  std::vector<ChannelSpec> chans;
  for (int chn = 1; chn <= 14; ++chn) chans.push_back(v1_film_channel(chn, 4000));
  // The pair files take about 1.6 times the input.
  expect_a_full_disk_to_end_the_run("film.v1", volume_file(chans), {0.1, 0.6, 1.2}, 4001);
}

// The workbook's library writes its sheets to temporary files in the workbook's folder and
// the workbook at the end. However little room is left, a run either writes everything or
// ends with exit status 1 and a message naming a file; no workbook, whole or not, is
// left under its name by a failed run, and nothing of it under its temporary name.
TEST(DiskFaults, AFullFileSystemNeverLeavesAWorkbookHalfWritten) {
  QUINTREL_SKIP_WITHOUT_WORKBOOKS();
  std::vector<ChannelSpec> chans;
  for (int chn = 1; chn <= 6; ++chn) chans.push_back(v2_channel(chn, 3000, 0.01));
  const std::string input = volume_file(chans);
  const std::size_t page = 4096, input_pages = (input.size() + page - 1) / page;
  int workbook_failures = 0, whole = 0;
  for (double share : {1.2, 2.4, 3.6, 4.2, 4.8, 5.4, 6.0, 12.0}) {
    const std::string label = "room for " + std::to_string(share) + " of the input";
    ScratchDir mount_point;
    auto spare = static_cast<std::size_t>(share * static_cast<double>(input_pages));
    SmallTmpfs tmpfs(mount_point.path(), (input_pages + spare) * page);
    if (!tmpfs.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    write_file(mount_point.path() + "/quake.v2", input);
    RealRun got = run_binary(mount_point.path(), {"quake.v2", "overwrite", "xlsx"}, std::nullopt);
    bool made = fs::exists(mount_point.path() + "/quake.xlsx");
    EXPECT_FALSE(fs::exists(mount_point.path() + "/quake.xlsx.part")) << label;
    if (got.status == 0) {
      ++whole;
      EXPECT_TRUE(made) << label;
      EXPECT_NE(got.out.find("File quake.xlsx written as a workbook of 5 sheets."),
                std::string::npos)
          << label;
      continue;
    }
    EXPECT_EQ(got.status, 1) << label << "\n" << got.err;
    EXPECT_FALSE(made) << label << "\n" << got.err;
    EXPECT_EQ((got.out + got.err).find("written as a workbook"), std::string::npos) << label;
    if (got.err.find("Could not write workbook \"quake.xlsx\": ") != std::string::npos) {
      ++workbook_failures;
    } else {
      EXPECT_TRUE(contains_nocase(got.err, "No space left on device")) << label << got.err;
    }
  }
  EXPECT_GT(workbook_failures, 0) << "no room left only the workbook short";
  EXPECT_GT(whole, 0) << "no room was enough for the whole run";
}

}  // namespace
}  // namespace quintrel::testing
