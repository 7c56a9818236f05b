// Every FILE is looked up without regard to case, as the single program finds
// its input. Folder names are compared without regard to case too, so that the
// plan means the same on a file system that ignores case.
#include "batch/batch_plan.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <system_error>

#include "batch/batch_archives.h"
#include "batch/batch_folder.h"
#include "batch/batch_groups.h"
#include "batch/batch_options.h"
#include "driver/record_join.h"
#include "platform/file_system.h"
#include "platform/zip_members.h"
#include "support/text.h"

namespace quintrel {

namespace {

std::string error_text(int err) {
  return std::error_code(err, std::generic_category()).message();
}

// What the existing folder of a FILE means for it; false when the file is not converted.
bool take_folder(const BatchOptions& opts, FileReport& r, Job& job) {
  // For a completed folder this call also fills in the volume, channels and rows of `r` from the
  // marker, so a file done earlier is reported with its figures though nothing runs. With
  // --overwrite the two breaks lead to the reset below the switch; something that is not a folder
  // is refused even then.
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
  // The marker's figures belong to the conversion about to be replaced. Left in place, they would
  // be reported as the new run's if that run failed before giving its own.
  r.nVol = 0;
  r.channels = -1;
  r.rows.clear();
  job.replace = true;
  return true;
}

// Why an input cannot be converted at all, "" when it can be tried.
std::string unusable(const std::string& input) {
  // stat follows symbolic links, so a link to a regular file is accepted, while a directory or a
  // pipe is refused.
  struct stat st;
  if (::stat(input.c_str(), &st) != 0) return "cannot read the input: " + error_text(errno);
  if (!S_ISREG(st.st_mode)) return "the input is not a regular file";
  return "";
}

std::string file_name_of(const std::string& path) {
  return path.substr(path.find_last_of('/') + 1);
}

// Every FILE, an archive's entries in its place.
std::vector<BatchInput> batch_inputs(const BatchOptions& opts, FileSystem& here,
                                     ZipMembers& members) {
  std::vector<BatchInput> items;
  for (const std::string& file : opts.files) {
    std::string path = resolve_name(here, file);
    std::string problem = unusable(path);
    // An unusable FILE is not looked into as an archive but still becomes an input, so plan_batch
    // can report it in its place. The label keeps the word as typed; origin is the path found for
    // it.
    if (problem.empty() && is_archive(path)) {
      expand_archive(file, path, members, items);
      continue;
    }
    BatchInput in;
    in.label = file;
    in.origin = path;
    in.name = file_name_of(path);
    items.push_back(std::move(in));
  }
  return items;
}

}  // namespace

// The inputs are listed, then grouped by record, then walked once in order, giving one report per
// group or per input already settled. Nothing is converted here. Clashes are only collected, and
// jobs are still planned for them, so a caller has to look at plan.clashes before running the
// jobs.
BatchPlan plan_batch(const BatchOptions& opts, long pid, const Interrupt* stop) {
  RealFileSystem here;
  here.watch(stop);
  BatchPlan plan;
  // The jobs hold plain pointers to these members, so they are usable only as long as a copy of
  // plan.members lives.
  plan.members = std::make_shared<ZipMembers>();
  std::vector<BatchInput> items = batch_inputs(opts, here, *plan.members);
  std::vector<InputGroup> groups = group_inputs(items, here, *plan.members, opts.join);
  // groups.size() marks an input that leads no group. With groups {0,2}, {1} and {3} the table is
  // 0, 1, 3, 2: input 2 holds the mark 3 and is passed by below, as input 0 brings it along.
  std::vector<std::size_t> group_of(items.size(), groups.size());
  for (std::size_t g = 0; g < groups.size(); ++g) group_of[groups[g].files.front()] = g;
  std::map<std::string, std::size_t> taken;  // folder, without regard to case -> its FILE
  for (std::size_t i = 0; i < items.size(); ++i) {
    const BatchInput& item = items[i];
    // Settled inputs lead no group either, so this test has to come before the one on group_of, or
    // their reports would be lost.
    if (item.status != FileStatus::kNotStarted) {
      FileReport r;
      r.file = item.label;
      r.status = item.status;
      r.message = item.message;
      plan.reports.push_back(std::move(r));
      continue;
    }
    if (group_of[i] == groups.size()) continue;  // a later file of its record
    const InputGroup& group = groups[group_of[i]];
    FileReport r;
    r.file = item.label;
    Job job;
    // The place of the report pushed at the end of this pass. It falls behind `i` once later files
    // of a record are passed by: in the example above input 3 gets index 2.
    job.index = plan.reports.size();
    job.input = item.origin;
    job.name = item.name;
    job.source = item.member ? plan.members.get() : nullptr;
    std::string problem = item.member ? "" : unusable(item.origin);
    // Only the first problem is kept, but the loop goes on, so that the report names all files of
    // the record.
    for (std::size_t k = 1; k < group.files.size(); ++k) {
      const BatchInput& other = items[group.files[k]];
      if (problem.empty() && !other.member && !unusable(other.origin).empty()) {
        problem = other.label + ": " + unusable(other.origin);
      }
      r.more.push_back(other.label);
      job.more.push_back({other.origin, other.name, other.member ? plan.members.get() : nullptr});
      // The run finds its inputs by name in its folder.
      bool twice = same_text(lowered(other.name), lowered(job.name));
      // The bound m + 1 leaves out the entry just pushed, which would otherwise match itself.
      for (std::size_t m = 0; m + 1 < job.more.size() && !twice; ++m) {
        twice = same_text(lowered(job.more[m].name), lowered(other.name));
      }
      if (problem.empty() && twice) problem = "two files of the record are named " + other.name;
    }
    if (!job.more.empty()) {
      // named_from stays empty for a single file on disk; its folder then comes from job.name, and
      // the index page falls back on the name in r.file.
      r.named_from = without_channel_part(job.name, group.station);
    } else if (item.member) {
      r.named_from = job.name;
    }
    std::string base = r.named_from.empty() ? job.name : r.named_from;
    std::string name = folder_name(item.prefix.empty() ? base : item.prefix + "_" + base);
    r.folder = below(opts.out_dir, name);
    // A folder is claimed even by a file that fails below. emplace keeps the first claim, so a
    // third FILE for the same folder is paired with the first again.
    auto [it, fresh] = taken.emplace(lowered(r.folder), job.index);
    if (!fresh) {
      plan.clashes.push_back(short_inputs(plan.reports[it->second]) + " and " + short_inputs(r) +
                             " would share the output folder " + r.folder);
    }
    std::error_code ec;
    if (!problem.empty()) {
      r.status = FileStatus::kFailed;
      r.message = problem;
    } else if (!item.member && std::filesystem::equivalent(r.folder, job.input, ec)) {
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

// kPassedOver is not counted here, though summary_table gives its message as it does for these
// two.
bool is_refusal(const FileReport& report) {
  return report.status == FileStatus::kFailed || report.status == FileStatus::kSkipped;
}

}  // namespace quintrel
