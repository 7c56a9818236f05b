// How a batch runs. First, serially, the temporary folders an earlier batch
// left are removed and every FILE is planned (batch_plan): two FILEs that
// would share a folder stop the batch there. Then a pool of threads takes the
// inputs in order; each run works in a temporary folder that gets its final
// name when the run ends. The main thread meanwhile redraws the progress line
// and watches for SIGINT and SIGTERM: after the first, no input is started and
// the running ones end; after a second, the running ones' folders are removed
// and the program ends at once. Last, the summary in command-line order.
#include "batch/batch_runner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <ostream>
#include <system_error>
#include <thread>

#include "batch/batch_convert.h"
#include "batch/batch_folder.h"
#include "batch/batch_index.h"
#include "batch/batch_options.h"
#include "batch/batch_plan.h"
#include "platform/file_system.h"
#include "platform/interrupt.h"
#include "platform/output_rule.h"
#include "platform/stop.h"
#include "workbook/workbook.h"

namespace quintrel {

namespace {

std::string signal_name(int sig) {
  return sig == SIGTERM ? "SIGTERM" : "SIGINT";
}

unsigned pool_size(const BatchOptions& opts, std::size_t files) {
  unsigned n =
      opts.jobs > 0 ? static_cast<unsigned>(opts.jobs) : std::thread::hardware_concurrency();
  return static_cast<unsigned>(std::clamp<std::size_t>(n, 1, std::max<std::size_t>(files, 1)));
}

// The state the pool's threads and the main thread share, under its mutex.
class Batch {
 public:
  Batch(const BatchOptions& opts, BatchPlan& plan, const SignalWatch& signals)
      : opts_(opts), plan_(plan), signals_(signals), running_(plan.jobs.size(), 0) {
    for (const FileReport& r : plan.reports) {
      if (r.status != FileStatus::kNotStarted) ++ended_;
      if (r.status == FileStatus::kFailed) ++failed_;
    }
  }

  // A pool thread: takes the inputs in turn until there are none or the batch stops.
  void work() {
    for (;;) {
      std::size_t k;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // The count itself, not the main thread's later answer: nothing starts after a signal.
        if (stopping_ || signals_.count() >= 1 || next_ >= plan_.jobs.size()) return;
        k = next_++;
        // Made under the lock, so that a folder is either known to be running or absent.
        std::string problem = make_temp(plan_.jobs[k].temp);
        if (!problem.empty()) {
          FileReport& r = plan_.reports[plan_.jobs[k].index];
          r.status = FileStatus::kFailed;
          r.message = problem;
          end(k);
          continue;
        }
        running_[k] = 1;
      }
      convert_one(k);
    }
  }

  bool cancelled() {
    std::lock_guard<std::mutex> lock(mutex_);
    return cancelled_;
  }

  // Redraws the progress and answers the signals until every input ended.
  void watch(const SignalWatch& signals, std::ostream& err, bool progress) {
    ProgressLine line(err);
    auto start = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(mutex_);
    for (bool told = false;;) {
      if (signals.count() >= 1 && !told) {
        told = stopping_ = true;
        if (progress) line.finish();
        err << "quintrel-batch: " << signal_name(signals.signal())
            << ": no more files are started; the running ones end (a second signal stops them)\n"
            << std::flush;
      }
      if (signals.count() >= 2) {
        cancel(lock);
        return;
      }
      if (progress) {
        std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        std::size_t waiting = stopping_ ? running_count() : plan_.jobs.size() - converted_;
        line.show(ended_, plan_.reports.size(), failed_, elapsed.count(), converted_, waiting);
      }
      if (finished()) break;
      changed_.wait_for(lock, std::chrono::milliseconds(10));  // how soon a signal is seen
    }
    if (progress) line.finish();
  }

 private:
  static std::string make_temp(const std::string& temp) {
    if (::mkdir(temp.c_str(), 0777) == 0) return "";
    if (errno == EEXIST && remove_tree(temp) && ::mkdir(temp.c_str(), 0777) == 0) return "";
    return "cannot make folder " + temp + ": " +
           std::error_code(errno, std::generic_category()).message();
  }

  void convert_one(std::size_t k) {
    const Job& job = plan_.jobs[k];
    FileReport r;
    r.file = plan_.reports[job.index].file;
    r.folder = plan_.reports[job.index].folder;
    r.more = plan_.reports[job.index].more;
    r.named_from = plan_.reports[job.index].named_from;
    try {
      convert_in_temp(job, opts_.csv, opts_.xlsx, opts_.plot, !opts_.summary.empty(), r, &signals_);
    } catch (const std::exception& e) {
      r.status = FileStatus::kFailed;
      r.message = std::string("internal error: ") + e.what();
    }
    std::string leftover;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // A run still unplaced when the second signal came is one of those it stops, however
      // soon the main thread gets to it: the main thread removes the folder.
      if (cancelled_ || signals_.count() >= 2) {
        changed_.notify_one();
        return;
      }
      std::string problem = place_folder(job.temp, r.folder, job.replace, leftover);
      if (!problem.empty()) {
        leftover = job.temp;
        r.status = FileStatus::kFailed;
        r.message = problem;
      }
      running_[k] = 0;
      plan_.reports[job.index] = std::move(r);
      end(k);
    }
    if (!leftover.empty()) remove_tree(leftover);
  }

  // Under the lock: the conversion of job `k` ended; its report says how.
  void end(std::size_t k) {
    if (plan_.reports[plan_.jobs[k].index].status != FileStatus::kOk) ++failed_;
    ++ended_;
    ++converted_;
    changed_.notify_one();
  }

  std::size_t running_count() const {
    return static_cast<std::size_t>(std::count(running_.begin(), running_.end(), 1));
  }

  bool finished() const {
    return stopping_ ? running_count() == 0 : ended_ == plan_.reports.size();
  }

  // The second signal: the running conversions' folders go; their threads are left to
  // the end of the process.
  void cancel(std::unique_lock<std::mutex>& lock) {
    cancelled_ = true;
    std::vector<std::size_t> gone;
    for (std::size_t k = 0; k < running_.size(); ++k) {
      if (running_[k]) gone.push_back(k);
    }
    lock.unlock();
    for (std::size_t k : gone) {
      remove_tree(plan_.jobs[k].temp);
      FileReport& r = plan_.reports[plan_.jobs[k].index];
      r.status = FileStatus::kFailed;
      r.message = "stopped by a second signal; its folder was removed";
    }
  }

  const BatchOptions& opts_;
  BatchPlan& plan_;
  const SignalWatch& signals_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<char> running_;  // by job
  std::size_t next_ = 0;
  std::size_t ended_ = 0, failed_ = 0, converted_ = 0;
  bool stopping_ = false;
  bool cancelled_ = false;
};

// The files no output of the batch may be: its inputs, by whatever name.
std::vector<FileId> input_ids(const BatchOptions& opts) {
  RealFileSystem here;
  std::vector<FileId> ids;
  for (const std::string& file : opts.files) {
    if (std::optional<FileId> id = here.identity(resolve_name(here, file))) ids.push_back(*id);
  }
  return ids;
}

// The summary table and the index follow the rule of every output, checked before anything
// is done; the message that refuses one, or "".
std::string refused_outputs(const BatchOptions& opts, const std::vector<FileId>& inputs) {
  RealFileSystem here, dir(opts.out_dir);
  if (!opts.summary.empty()) {
    OutputName table = check_output(here, opts.summary, inputs);
    if (!table.refusal.empty()) return table.refusal;
  }
  if (opts.plot) {
    OutputName index =
        check_output(dir, kBatchIndexName, inputs, below(opts.out_dir, kBatchIndexName));
    if (!index.refusal.empty()) return index.refusal;
    OutputName temp =
        check_output(dir, index.path + ".part", inputs, below(opts.out_dir, index.path + ".part"));
    if (!temp.refusal.empty()) return temp.refusal;
  }
  return "";
}

// Writes the table; the reason when it could not, or "".
std::string write_table(const std::string& path, const std::vector<FileReport>& reports,
                        const std::vector<FileId>& inputs) {
  RealFileSystem here;
  for (const FileId& id : inputs) here.never_write(id);
  OutputName table = check_output(here, path, inputs);
  if (!table.refusal.empty()) return table.refusal;
  int err = 0;
  std::unique_ptr<ByteSink> sink = here.open_write(table.path, false, err);
  if (!sink) {
    if (err == kErrNotRegular || err == kErrProtected) {
      return refused_output(path, unwritable(here, table.path, inputs));
    }
    return std::strerror(err);
  }
  std::string text = summary_table(reports);
  bool written = sink->write(text.data(), text.size());
  if (sink->close() && written) return "";
  return std::strerror(sink->error() > 0 ? sink->error() : EIO);
}

// The summary lines, the table and, after a signal, the counts; returns the exit status.
// A signal while they are written (to an output nobody reads) stops the batch too.
int report(const BatchOptions& opts, std::vector<FileReport>& reports, const SignalWatch& signals,
           std::ostream& out, std::ostream& err) {
  std::size_t counts[kFileStatuses] = {};
  for (FileReport& r : reports) {
    if (r.status == FileStatus::kNotStarted) r.message = "not started";
    ++counts[static_cast<int>(r.status)];
  }
  for (const std::string& l : summary_lines(reports)) out << l << '\n';
  out.flush();
  int status = std::any_of(reports.begin(), reports.end(), is_refusal) ? kFailureStatus : 0;
  std::vector<FileId> inputs = input_ids(opts);
  std::string problem = opts.summary.empty() ? "" : write_table(opts.summary, reports, inputs);
  if (!problem.empty()) {
    err << "quintrel-batch: cannot write the summary table " << opts.summary << ": " << problem
        << '\n';
    status = kFailureStatus;
  }
  if (opts.plot) {
    RealFileSystem dir(opts.out_dir);
    for (const FileId& id : inputs) dir.never_write(id);
    problem = write_batch_index(dir, reports, inputs);
    if (!problem.empty()) {
      err << "quintrel-batch: cannot write "
          << (opts.out_dir.empty() ? std::string() : opts.out_dir + "/") << kBatchIndexName << ": "
          << problem << '\n';
      status = kFailureStatus;
    }
  }
  if (int sig = signals.signal(); sig != 0) {
    auto count = [&](FileStatus s) { return counts[static_cast<int>(s)]; };
    err << "quintrel-batch: stopped by " << signal_name(sig) << ": " << count(FileStatus::kOk)
        << " converted, " << count(FileStatus::kDoneEarlier) << " done earlier, "
        << count(FileStatus::kFailed) << " failed, " << count(FileStatus::kSkipped) << " skipped, "
        << count(FileStatus::kNotStarted) << " not started\n"
        << std::flush;
    status = 128 + sig;
  }
  return status;
}

}  // namespace

int run_batch(const BatchOptions& opts, std::ostream& out, std::ostream& err, bool progress) {
  // A program that cannot write workbooks refuses the option before any folder is touched.
  if (opts.xlsx) require_workbook_writer("--xlsx");
  SignalWatch signals;  // before any folder is made
  if (std::string refusal = refused_outputs(opts, input_ids(opts)); !refusal.empty()) {
    err << "quintrel-batch: " << refusal << "; nothing converted\n";
    return kFailureStatus;
  }
  remove_stale_temps(opts.out_dir);
  BatchPlan plan = plan_batch(opts, ::getpid(), &signals);
  if (!plan.clashes.empty()) {
    for (const std::string& c : plan.clashes) err << "quintrel-batch: " << c << '\n';
    err << "quintrel-batch: nothing converted; convert such files in batches of their own, "
           "each with its -o DIR\n";
    return kUsageStatus;
  }
  if (!opts.out_dir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(opts.out_dir, ec);
    if (ec) {
      err << "quintrel-batch: cannot make output directory " << opts.out_dir << ": " << ec.message()
          << '\n';
      return kFailureStatus;
    }
  }

  Batch batch(opts, plan, signals);
  std::vector<std::thread> pool;
  for (unsigned k = pool_size(opts, plan.jobs.size()); k > 0 && !plan.jobs.empty(); --k) {
    pool.emplace_back([&batch] { batch.work(); });
  }
  batch.watch(signals, err, progress);
  if (batch.cancelled()) {
    // The running conversions are not waited for: the process ends with them.
    int status = report(opts, plan.reports, signals, out, err);
    out.flush();
    err.flush();
    std::_Exit(status);
  }
  for (std::thread& t : pool) t.join();
  return report(opts, plan.reports, signals, out, err);
}

}  // namespace quintrel
