// The run's temporary files. Each one the run makes is spooled (a file of its own
// in memory, platform/spooled_file.h) when the run has a budget for them and its
// name is free on the disk; the others are made on the disk, as every one is in
// a run without a budget. What a run leaves (a stopped run keeps the channel
// temporary files it wrote; ktest keeps the V3 ones) reaches the folder when the
// run ends, so the folder ends as it would without spooling.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/spooled_file.h"

namespace quintrel {

class TemporaryFiles {
 public:
  /// What the programs' runs spool at most: the temporary files of a record of about 3 MB.
  static constexpr std::size_t kRunBudget = 4u << 20;

  /// Temporary files on `fs`, spooled within `budget` bytes in all (0: none spooled).
  explicit TemporaryFiles(FileSystem& fs, std::size_t budget = 0);
  /// Keeps what is still spooled.
  ~TemporaryFiles();
  TemporaryFiles(const TemporaryFiles&) = delete;
  TemporaryFiles& operator=(const TemporaryFiles&) = delete;

  /// The run's temporary files will hold about `bytes` bytes (-1: not known). None is
  /// spooled before they are said to fit the budget: the ones of a large record would
  /// fill it and stay there to its end, adding it all to the run's peak memory.
  void expect(long long bytes);
  /// A new temporary file `path`, replacing one of its name. A name in use on the disk
  /// (a stale file, a link, the input) goes to the disk, which removes or refuses what is
  /// there as it always does; null with `err` set on failure.
  std::unique_ptr<ByteSink> create(const std::string& path, int& err);
  /// The spelling of the spooled file named `name` without regard to case; empty when none.
  std::string find(const std::string& name) const;
  /// Reads the spooled file `path` from its start; null with `err` set when it cannot.
  std::unique_ptr<ByteSource> open_read(const std::string& path, int& err);
  /// Removes the temporary file `path`, spooled or a regular file on the disk.
  void remove(const std::string& path);
  /// Removes the temporary files `paths` as remove() does, those on the disk side by side
  /// by up to the helpers set (none at first).
  void remove_all(const std::vector<std::string>& paths);
  void set_helpers(std::size_t helpers) { helpers_ = helpers; }
  /// Puts the spooled file `path` in the folder as it stands and forgets it, for an
  /// output that is not a temporary file to take its name.
  void hand_over(const std::string& path);
  /// Puts every file still spooled in the folder as written (one that cannot be written
  /// whole leaves no file); the end of every run.
  void keep_on_disk();
  /// Bytes spooled in memory now, in whole pieces.
  std::size_t held_bytes() const { return budget_->used(); }

 private:
  FileSystem& fs_;
  std::shared_ptr<SpoolBudget> budget_;
  mutable std::mutex m_;     // temporary files may be made and written on helper threads
  std::size_t helpers_ = 0;  // see remove_all
  bool spooling_ = false;
  std::map<std::string, std::shared_ptr<SpooledFile>> files_;  // by the name lowered
};

}  // namespace quintrel
