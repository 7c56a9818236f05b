// The file system of a reading: one input file, served from the disk or from
// bytes in memory, and nothing else. A reading writes no file: what it would
// write (its messages, which it also shows) is dropped, so no stray file can
// appear where the reader stands.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace quintrel {

class ReadingFileSystem : public FileSystem {
 public:
  /// The file `name` on the disk.
  static ReadingFileSystem of_path(std::string name);
  /// `bytes` under the name `name`.
  static ReadingFileSystem of_bytes(std::string name, std::shared_ptr<const std::string> bytes);

  std::vector<std::string> list_dir(const std::string& dir) override;
  bool exists(const std::string& path) override;
  bool is_regular(const std::string& path) override;
  std::unique_ptr<ByteSource> open_read(const std::string& path, int& err) override;
  std::unique_ptr<ByteSink> open_write(const std::string& path, bool append, int& err) override;
  std::unique_ptr<ByteSink> create_new(const std::string& path, int& err) override;
  bool remove(const std::string& path) override;
  bool rename(const std::string& from, const std::string& to, int& err) override;
  NameKind kind_of(const std::string& path) override;
  std::optional<FileId> identity(const std::string& path) override;

 private:
  ReadingFileSystem(std::string name, std::shared_ptr<const std::string> bytes)
      : name_(std::move(name)), bytes_(std::move(bytes)) {}
  std::string name_;
  std::shared_ptr<const std::string> bytes_;  // null for a file on the disk
  RealFileSystem disk_;
};

}  // namespace quintrel
