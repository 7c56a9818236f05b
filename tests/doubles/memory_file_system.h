// An in-memory file system for tests and in-process runs: files are strings
// keyed by their path; directories exist implicitly as path prefixes.
#pragma once

#include <map>
#include <set>
#include <string>

#include "platform/file_system.h"

namespace quintrel {

/// Files held in memory; every operation can also be made to fail on purpose.
class MemoryFileSystem : public FileSystem {
 public:
  std::vector<std::string> list_dir(const std::string& dir) override;
  bool exists(const std::string& path) override;
  bool is_regular(const std::string& path) override;
  std::unique_ptr<ByteSource> open_read(const std::string& path, int& err) override;
  std::unique_ptr<ByteSink> open_write(const std::string& path, bool append, int& err) override;
  bool remove(const std::string& path) override;
  bool rename(const std::string& from, const std::string& to, int& err) override;

  /// The files, by path; tests read and set them directly.
  std::map<std::string, std::string>& files() { return files_; }
  /// Opens for writing of these paths fail with EACCES.
  std::set<std::string>& unwritable() { return unwritable_; }

 private:
  std::map<std::string, std::string> files_;
  std::set<std::string> unwritable_;
};

}  // namespace quintrel
