// Only the plain name in the folder's top level is redirected ("quake.v2", or
// "./quake.v2"): that is how a run started in the folder names its input.
// Everything else goes to the folder unchanged.
#include "platform/redirect_file_system.h"

#include <algorithm>
#include <cerrno>

namespace quintrel {

RedirectFileSystem::RedirectFileSystem(FileSystem& folder, std::string name, FileSystem& source,
                                       std::string origin)
    : folder_(folder), name_(std::move(name)), source_(source), origin_(std::move(origin)) {}

bool RedirectFileSystem::is_input(const std::string& path) const {
  return path == name_ || (path.size() == name_.size() + 2 && path.compare(0, 2, "./") == 0 &&
                           path.compare(2, std::string::npos, name_) == 0);
}

std::vector<std::string> RedirectFileSystem::list_dir(const std::string& dir) {
  std::vector<std::string> names = folder_.list_dir(dir);
  if ((dir.empty() || dir == "." || dir == "./") &&
      std::find(names.begin(), names.end(), name_) == names.end()) {
    names.push_back(name_);
  }
  return names;
}

bool RedirectFileSystem::exists(const std::string& path) {
  return is_input(path) || folder_.exists(path);
}

bool RedirectFileSystem::is_regular(const std::string& path) {
  return is_input(path) || folder_.is_regular(path);
}

std::unique_ptr<ByteSource> RedirectFileSystem::open_read(const std::string& path, int& err) {
  return is_input(path) ? source_.open_read(origin_, err) : folder_.open_read(path, err);
}

std::unique_ptr<ByteSink> RedirectFileSystem::open_write(const std::string& path, bool append,
                                                         int& err) {
  if (is_input(path)) {
    err = EACCES;
    return nullptr;
  }
  std::unique_ptr<ByteSink> sink = folder_.open_write(path, append, err);
  if (sink) written_.push_back(path);
  return sink;
}

std::unique_ptr<ByteSink> RedirectFileSystem::create_new(const std::string& path, int& err) {
  if (is_input(path)) {
    err = kErrProtected;
    return nullptr;
  }
  std::unique_ptr<ByteSink> sink = folder_.create_new(path, err);
  if (sink) written_.push_back(path);
  return sink;
}

bool RedirectFileSystem::remove(const std::string& path) {
  return !is_input(path) && folder_.remove(path);
}

std::string RedirectFileSystem::native_path(const std::string& path) {
  return is_input(path) ? std::string() : folder_.native_path(path);
}

bool RedirectFileSystem::rename(const std::string& from, const std::string& to, int& err) {
  if (is_input(from) || is_input(to)) {
    err = EACCES;
    return false;
  }
  if (!folder_.rename(from, to, err)) return false;
  written_.push_back(to);
  return true;
}

NameKind RedirectFileSystem::kind_of(const std::string& path) {
  return is_input(path) ? NameKind::kRegular : folder_.kind_of(path);
}

std::optional<FileId> RedirectFileSystem::identity(const std::string& path) {
  return is_input(path) ? source_.identity(origin_) : folder_.identity(path);
}

void RedirectFileSystem::never_write(const FileId& id) {
  folder_.never_write(id);
}

std::unique_ptr<FolderLock> RedirectFileSystem::lock_folder(int& err) {
  return folder_.lock_folder(err);
}

std::string RedirectFileSystem::folder_name() {
  return folder_.folder_name();
}

}  // namespace quintrel
