// How a batch runs. First, serially, every FILE is looked up (without regard
// to case, as the single program does) and given its output folder; a file
// that cannot be read, or whose folder another FILE already takes, is refused
// there. Then a pool of threads takes the files in order, each making its
// folder and making one ordinary run in it: the run sees the folder as its
// current directory, with the input file in it (RedirectFileSystem), and gets
// a console of its own with an empty standard input, so it never waits for an
// answer. The main thread meanwhile redraws the progress line, and at the end
// prints the summary in command-line order.
#include "driver/batch_runner.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <ostream>
#include <sstream>
#include <system_error>
#include <thread>

#include "driver/batch_options.h"
#include "driver/command_line.h"
#include "driver/quintrel_run.h"
#include "support/clock.h"
#include "support/console.h"
#include "support/fixed_io.h"
#include "support/redirect_file_system.h"
#include "support/stop.h"
#include "support/text.h"
#include "support/text_file.h"
#include "volume/volume_layout.h"

namespace quintrel {

namespace {

// One FILE as planned: where it is and where its output goes.
struct Job {
  std::string file;     // as named on the command line
  std::string input;    // the file as found on disk
  std::string name;     // its file name: the run's input name and the folder's name
  std::string folder;   // the output folder
  std::string refusal;  // why it is not converted; empty when it is
};

std::string error_text(int err) {
  return std::error_code(err, std::generic_category()).message();
}

std::string below(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::vector<Job> plan(const BatchOptions& opts) {
  RealFileSystem here;
  std::map<std::string, std::string> taken;  // output folder -> the FILE that has it
  std::vector<Job> jobs;
  for (const std::string& file : opts.files) {
    Job j;
    j.file = file;
    j.input = resolve_name(here, file);
    struct stat st;
    if (::stat(j.input.c_str(), &st) != 0) {
      j.refusal = "cannot read the input: " + error_text(errno);
    } else if (!S_ISREG(st.st_mode)) {
      j.refusal = "the input is not a regular file";
    } else {
      j.name = j.input.substr(j.input.find_last_of('/') + 1);
      j.folder = below(opts.out_dir, j.name);
      std::error_code ec;
      auto [it, fresh] = taken.emplace(j.folder, file);
      if (std::filesystem::equivalent(j.folder, j.input, ec)) {
        j.refusal = "output folder " + j.folder + " would be the input itself (name a DIR with -o)";
      } else if (!fresh) {
        j.refusal = "output folder " + j.folder + " is taken by " + it->second;
      }
    }
    jobs.push_back(std::move(j));
  }
  return jobs;
}

// Makes the folder; the reason when the file cannot be converted in it.
std::string make_folder(const std::string& folder, bool overwrite) {
  if (::mkdir(folder.c_str(), 0777) == 0) return "";
  int err = errno;
  if (err != EEXIST) return "cannot make output folder " + folder + ": " + error_text(err);
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return "output folder " + folder + " exists and is not a folder";
  }
  if (!overwrite) return "output folder " + folder + " exists (--overwrite reuses it)";
  return "";
}

// The volume kind named by the file's first line, by the single program's own rule.
int volume_of(const std::string& input) {
  RealFileSystem here;
  int err = 0;
  std::unique_ptr<ByteSource> source = here.open_read(input, err);
  if (!source) return 0;
  try {
    TextReader reader(std::move(source), input);
    std::string_view line;
    if (!reader.next_line(line)) return 0;
    return volume_word(lowered(fit(line, kLineWidth)));
  } catch (const Stop&) {
    return 0;
  }
}

// The single program takes these names as a help request or as one of its own
// words ("csv", "overwrite"); "./" keeps them a file.
std::string run_word(const std::string& name) {
  std::string first(trim_right(lowered(name)));
  bool help =
      first == "help" || first == "-h" || first == "--help" || (!first.empty() && first[0] == '?');
  return help || is_program_word(name) ? "./" + name : name;
}

// "ChnNNNv<k>.Hdr": each channel's headers are saved once, so each open is one channel.
bool is_header_file(const std::string& path) {
  std::string n = lowered(path.substr(path.find_last_of('/') + 1));
  auto digit = [&](std::size_t i) { return n[i] >= '0' && n[i] <= '9'; };
  return n.size() == 12 && n.compare(0, 3, "chn") == 0 && digit(3) && digit(4) && digit(5) &&
         n[6] == 'v' && digit(7) && n.compare(8, 4, ".hdr") == 0;
}

FileReport convert(const Job& job, const BatchOptions& opts) {
  FileReport r;
  r.file = job.file;
  r.message = job.refusal.empty() ? make_folder(job.folder, opts.overwrite) : job.refusal;
  if (!r.message.empty()) return r;
  r.converted = true;
  r.nVol = volume_of(job.input);

  std::vector<std::string> words{run_word(job.name)};
  if (opts.overwrite) words.push_back("overwrite");
  if (opts.csv) words.push_back("csv");
  if (opts.xlsx) words.push_back("xlsx");
  RealFileSystem folder(job.folder), source;
  RedirectFileSystem fs(folder, job.name, source, job.input);
  std::ostringstream shown, failures;
  std::istringstream no_answer;
  Console console(shown, failures, no_answer);
  SystemClock clock;
  int status = run_quintrel(words, console, fs, clock);

  r.channels =
      static_cast<int>(std::count_if(fs.written().begin(), fs.written().end(), is_header_file));
  r.ok = status == 0;
  r.message = r.ok ? "ok" : last_console_message(failures.str());
  if (r.message.empty()) r.message = "failed with exit status " + std::to_string(status);
  return r;
}

FileReport convert_safely(const Job& job, const BatchOptions& opts) {
  try {
    return convert(job, opts);
  } catch (const std::exception& e) {
    FileReport r;
    r.file = job.file;
    r.message = std::string("internal error: ") + e.what();
    return r;
  }
}

// The one progress line, rewritten in place.
class ProgressLine {
 public:
  explicit ProgressLine(std::ostream& err) : err_(err) {}
  void show(std::size_t done, std::size_t total, std::size_t failed, double seconds) {
    char elapsed[32];
    std::snprintf(elapsed, sizeof elapsed, "%.1f", seconds);
    std::string text = "quintrel-batch: " + std::to_string(done) + "/" + std::to_string(total) +
                       " done, " + std::to_string(failed) + " failed, " + elapsed + " s";
    std::size_t width = text.size();
    if (text.size() < width_) text.append(width_ - text.size(), ' ');
    width_ = width;
    err_ << '\r' << text << std::flush;
  }
  void finish() { err_ << '\n' << std::flush; }

 private:
  std::ostream& err_;
  std::size_t width_ = 0;
};

unsigned pool_size(const BatchOptions& opts, std::size_t files) {
  unsigned n =
      opts.jobs > 0 ? static_cast<unsigned>(opts.jobs) : std::thread::hardware_concurrency();
  return static_cast<unsigned>(std::clamp<std::size_t>(n, 1, std::max<std::size_t>(files, 1)));
}

}  // namespace

std::string last_console_message(std::string_view console_text) {
  std::string_view found;
  std::size_t start = 0;
  while (start < console_text.size()) {
    std::size_t end = console_text.find('\n', start);
    if (end == std::string_view::npos) end = console_text.size();
    std::string_view line = console_text.substr(start, end - start);
    std::size_t cr = line.find_last_of('\r');
    if (cr != std::string_view::npos) line.remove_prefix(cr + 1);  // what an overprint leaves
    line = trim_right(line);
    // Lines set in by two blanks say where the error was met, or the system's reason.
    bool set_in = line.starts_with("  ");
    if (!trim(line).empty() && !set_in && line != "*Terminating*") found = line;
    start = end + 1;
  }
  return std::string(found);
}

std::vector<std::string> summary_lines(const std::vector<FileReport>& reports) {
  std::size_t width = 0;
  for (const FileReport& r : reports) width = std::max(width, r.file.size());
  std::vector<std::string> lines;
  for (const FileReport& r : reports) {
    bool named = r.converted && r.nVol >= 1 && r.nVol <= 3;
    std::string kind = named ? "V" + std::to_string(r.nVol) : "--";
    lines.push_back(fit(r.file, width) + "  " + kind + "  " + format_int(r.channels, 2) +
                    " channels  " + r.message);
  }
  return lines;
}

int run_batch(const BatchOptions& opts, std::ostream& out, std::ostream& err, bool progress) {
  if (!opts.out_dir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(opts.out_dir, ec);
    if (ec) {
      err << "quintrel-batch: cannot make output directory " << opts.out_dir << ": " << ec.message()
          << '\n';
      return kFailureStatus;
    }
  }
  std::vector<Job> jobs = plan(opts);
  std::vector<FileReport> reports(jobs.size());
  std::atomic<std::size_t> next{0};
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t done = 0, failed = 0;
  auto work = [&] {
    for (std::size_t i; (i = next++) < jobs.size();) {
      FileReport r = convert_safely(jobs[i], opts);
      std::lock_guard<std::mutex> lock(mutex);
      failed += r.ok ? 0 : 1;
      reports[i] = std::move(r);
      ++done;
      changed.notify_one();
    }
  };

  auto start = std::chrono::steady_clock::now();
  ProgressLine line(err);
  {
    std::vector<std::jthread> pool;
    for (unsigned k = pool_size(opts, jobs.size()); k > 0; --k) pool.emplace_back(work);
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      if (progress) {
        std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        line.show(done, jobs.size(), failed, elapsed.count());
      }
      if (done == jobs.size()) break;
      changed.wait_for(lock, std::chrono::milliseconds(100));
    }
  }
  if (progress) line.finish();

  for (const std::string& l : summary_lines(reports)) out << l << '\n';
  out.flush();
  return failed > 0 ? kFailureStatus : 0;
}

}  // namespace quintrel
