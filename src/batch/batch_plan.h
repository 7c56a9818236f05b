// The plan of a batch, made before anything runs: where each FILE is, which
// folder it goes to, and whether it is converted, skipped or refused.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "batch/batch_report.h"

namespace quintrel {

class FileSystem;
class Interrupt;

struct BatchOptions;

/// One FILE to convert.
struct Job {
  std::size_t index = 0;         ///< its place on the command line
  std::string input;             ///< the file as found on disk
  std::string name;              ///< its file name, the run's input name
  FileSystem* source = nullptr;  ///< where `input` is read: the archives' members; null: the disk
  struct More {
    std::string input, name;
    FileSystem* source = nullptr;
  };
  /// With --join: the other files of its record.
  std::vector<More> more;
  std::string temp;      ///< the folder its run works in
  bool replace = false;  ///< its folder exists and is replaced when the run ends
};

class ZipMembers;

struct BatchPlan {
  /// The members of the archives among the FILEs, read in place.
  std::shared_ptr<ZipMembers> members;
  std::vector<Job> jobs;             ///< the FILEs to convert, in command-line order
  std::vector<FileReport> reports;   ///< one per FILE; final already for those not converted
  std::vector<std::string> clashes;  ///< FILEs that would share a folder, one line per pair
};

/// Plans the batch of `opts` for a batch of process id `pid`. An input read to join it
/// with others that is a pipe is not waited for past a signal `stop` tells of.
BatchPlan plan_batch(const BatchOptions& opts, long pid, const Interrupt* stop = nullptr);

/// True when the report says its folder was left alone or the file failed.
bool is_refusal(const FileReport& report);

}  // namespace quintrel
