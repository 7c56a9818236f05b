// The file system of one batch conversion: the run works in its own output
// folder and finds its input file there under the input's own name, although
// the file stays where the user keeps it. The input is only ever read through
// this view: writing or deleting it is refused.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/forwarding_file_system.h"

namespace quintrel {

/// `folder` with one more, read-only file `name` whose bytes are `origin` in `source`
/// (and more such files, for a run of several inputs).
class RedirectFileSystem : public ForwardingFileSystem {
 public:
  RedirectFileSystem(FileSystem& folder, std::string name, FileSystem& source, std::string origin);
  /// One more read-only file `name` whose bytes are `origin` in `source`.
  void add_input(std::string name, FileSystem& source, std::string origin);
  std::vector<std::string> list_dir(const std::string& dir) override;
  bool exists(const std::string& path) override;
  bool is_regular(const std::string& path) override;
  std::unique_ptr<ByteSource> open_read(const std::string& path, int& err) override;
  std::unique_ptr<ByteSink> open_write(const std::string& path, bool append, int& err) override;
  std::unique_ptr<ByteSink> create_new(const std::string& path, int& err) override;
  bool remove(const std::string& path) override;
  std::string native_path(const std::string& path) override;
  bool rename(const std::string& from, const std::string& to, int& err) override;
  NameKind kind_of(const std::string& path) override;
  std::optional<FileId> identity(const std::string& path) override;

 private:
  struct Input {
    std::string name;
    FileSystem* source;
    std::string origin;
  };
  /// The input a path names, or null.
  const Input* input_of(const std::string& path) const;
  bool is_input(const std::string& path) const { return input_of(path) != nullptr; }
  std::vector<Input> inputs_;
};

}  // namespace quintrel
