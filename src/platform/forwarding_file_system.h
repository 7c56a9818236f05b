// A file system over another: each call goes to the one underneath unless the
// class over it says otherwise. The views and doubles that change a few calls
// derive from it and name only those.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace quintrel {

// Passes the calls of the file system interface on to another FileSystem, so that a derived class
// overrides the few it changes and reaches the plain behaviour through inner(). Calls that have a
// default in the base are forwarded too, so the answer is that of the file system underneath and
// not the default's. The one below is held by reference and must outlive this object.
class ForwardingFileSystem : public FileSystem {
 public:
  explicit ForwardingFileSystem(FileSystem& inner) : inner_(inner) {}

  std::vector<std::string> list_dir(const std::string& dir) override {
    return inner_.list_dir(dir);
  }
  bool exists(const std::string& path) override { return inner_.exists(path); }
  bool is_regular(const std::string& path) override { return inner_.is_regular(path); }
  std::unique_ptr<ByteSource> open_read(const std::string& path, int& err) override {
    return inner_.open_read(path, err);
  }
  std::unique_ptr<ByteSink> open_write(const std::string& path, bool append, int& err) override {
    return inner_.open_write(path, append, err);
  }
  std::unique_ptr<ByteSink> create_new(const std::string& path, int& err) override {
    return inner_.create_new(path, err);
  }
  bool remove(const std::string& path) override { return inner_.remove(path); }
  // Handed on whole, where the base's default would call this object's remove() for each path. A
  // derived class that changes remove() is not asked here unless it overrides this too.
  void remove_all(const std::vector<std::string>& paths, std::size_t helpers) override {
    inner_.remove_all(paths, helpers);
  }
  std::string native_path(const std::string& path) override { return inner_.native_path(path); }
  bool rename(const std::string& from, const std::string& to, int& err) override {
    return inner_.rename(from, to, err);
  }
  NameKind kind_of(const std::string& path) override { return inner_.kind_of(path); }
  std::optional<FileId> identity(const std::string& path) override { return inner_.identity(path); }
  void never_write(const FileId& id) override { inner_.never_write(id); }
  std::unique_ptr<FolderLock> lock_folder(int& err) override { return inner_.lock_folder(err); }
  std::string folder_name() override { return inner_.folder_name(); }

 protected:
  FileSystem& inner() { return inner_; }

 private:
  FileSystem& inner_;
};

}  // namespace quintrel
