// Every FILE is looked up without regard to case, as the single program finds
// its input. Folder names are compared without regard to case too, so that the
// plan means the same on a file system that ignores case.
#include "driver/batch_plan.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <system_error>

#include "driver/batch_folder.h"
#include "driver/batch_options.h"
#include "platform/file_system.h"
#include "support/text.h"

namespace quintrel {

namespace {

std::string error_text(int err) {
  return std::error_code(err, std::generic_category()).message();
}

// What the existing folder of a FILE means for it; false when the file is not converted.
bool take_folder(const BatchOptions& opts, FileReport& r, Job& job) {
  switch (folder_state(r.folder, r)) {
    case FolderState::kAbsent:
      return true;
    case FolderState::kDone:
      if (opts.overwrite) break;
      r.status = FileStatus::kDoneEarlier;
      r.message = status_word(r.status);
      return false;
    case FolderState::kOther:
      if (opts.overwrite) break;
      r.status = FileStatus::kSkipped;
      r.message = "output folder " + r.folder +
                  " exists and holds no completed conversion (--overwrite replaces it)";
      return false;
    case FolderState::kNotFolder:
      r.status = FileStatus::kSkipped;
      r.message = "output folder " + r.folder + " exists and is not a folder";
      return false;
  }
  r.nVol = 0;
  r.channels = -1;
  r.rows.clear();
  job.replace = true;
  return true;
}

}  // namespace

BatchPlan plan_batch(const BatchOptions& opts, long pid) {
  RealFileSystem here;
  BatchPlan plan;
  plan.reports.reserve(opts.files.size());
  std::map<std::string, std::size_t> taken;  // folder, without regard to case -> its FILE
  for (const std::string& file : opts.files) {
    FileReport r;
    r.file = file;
    Job job;
    job.index = plan.reports.size();
    job.input = resolve_name(here, file);
    job.name = job.input.substr(job.input.find_last_of('/') + 1);
    std::string name = folder_name(job.name);
    r.folder = below(opts.out_dir, name);
    auto [it, fresh] = taken.emplace(lowered(r.folder), job.index);
    if (!fresh) {
      plan.clashes.push_back(plan.reports[it->second].file + " and " + file +
                             " would share the output folder " + r.folder);
    }
    struct stat st;
    std::error_code ec;
    if (::stat(job.input.c_str(), &st) != 0) {
      r.status = FileStatus::kFailed;
      r.message = "cannot read the input: " + error_text(errno);
    } else if (!S_ISREG(st.st_mode)) {
      r.status = FileStatus::kFailed;
      r.message = "the input is not a regular file";
    } else if (std::filesystem::equivalent(r.folder, job.input, ec)) {
      r.status = FileStatus::kFailed;
      r.message = "output folder " + r.folder + " would be the input itself (name a DIR with -o)";
    } else if (take_folder(opts, r, job)) {
      job.temp = temp_folder(opts.out_dir, name, pid);
      plan.jobs.push_back(std::move(job));
    }
    plan.reports.push_back(std::move(r));
  }
  return plan;
}

bool is_refusal(const FileReport& report) {
  return report.status == FileStatus::kFailed || report.status == FileStatus::kSkipped;
}

}  // namespace quintrel
