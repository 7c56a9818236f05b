// Only the plain name in the folder's top level is redirected ("quake.v2", or
// "./quake.v2"): that is how a run started in the folder names its input.
// Everything else goes to the folder unchanged.
#include "platform/redirect_file_system.h"

#include <algorithm>
#include <cerrno>

namespace quintrel {

RedirectFileSystem::RedirectFileSystem(FileSystem& folder, std::string name, FileSystem& source,
                                       std::string origin)
    : ForwardingFileSystem(folder) {
  add_input(std::move(name), source, std::move(origin));
}

void RedirectFileSystem::add_input(std::string name, FileSystem& source, std::string origin) {
  // Keeps the address of `source`, which must therefore outlive this object. A name added twice is
  // stored twice, but input_of finds the first.
  inputs_.push_back({std::move(name), &source, std::move(origin)});
}

const RedirectFileSystem::Input* RedirectFileSystem::input_of(const std::string& path) const {
  std::string_view p = path;
  // One leading "./" is dropped and the rest must match exactly: "./quake.v2" finds "quake.v2",
  // while "././quake.v2" and "sub/quake.v2" go to the folder.
  if (p.starts_with("./")) p.remove_prefix(2);
  for (const Input& in : inputs_) {
    // Points into inputs_, so it holds only until the next add_input, which may move the elements.
    if (p == in.name) return &in;
  }
  return nullptr;
}

std::vector<std::string> RedirectFileSystem::list_dir(const std::string& dir) {
  std::vector<std::string> names = inner().list_dir(dir);
  // Inputs stand in the top level alone, which a caller may spell "", "." or "./".
  if (!dir.empty() && dir != "." && dir != "./") return names;
  for (const Input& in : inputs_) {
    // A name the folder already has is listed once.
    if (std::find(names.begin(), names.end(), in.name) == names.end()) names.push_back(in.name);
  }
  return names;
}

bool RedirectFileSystem::exists(const std::string& path) {
  return is_input(path) || inner().exists(path);
}

bool RedirectFileSystem::is_regular(const std::string& path) {
  return is_input(path) || inner().is_regular(path);
}

std::unique_ptr<ByteSource> RedirectFileSystem::open_read(const std::string& path, int& err) {
  const Input* in = input_of(path);
  return in ? in->source->open_read(in->origin, err) : inner().open_read(path, err);
}

std::unique_ptr<ByteSink> RedirectFileSystem::open_write(const std::string& path, bool append,
                                                         int& err) {
  if (is_input(path)) {
    err = EACCES;
    return nullptr;
  }
  return inner().open_write(path, append, err);
}

std::unique_ptr<ByteSink> RedirectFileSystem::create_new(const std::string& path, int& err) {
  if (is_input(path)) {
    err = kErrProtected;
    return nullptr;
  }
  return inner().create_new(path, err);
}

bool RedirectFileSystem::remove(const std::string& path) {
  // Refused before the folder is asked, so a file of the same name there stays too.
  return !is_input(path) && inner().remove(path);
}

std::string RedirectFileSystem::native_path(const std::string& path) {
  // Empty, because the folder's own path for this name would lead past the redirection.
  return is_input(path) ? std::string() : inner().native_path(path);
}

bool RedirectFileSystem::rename(const std::string& from, const std::string& to, int& err) {
  // Both ends count: renaming an input would take it away, and renaming onto one would replace it.
  if (is_input(from) || is_input(to)) {
    err = EACCES;
    return false;
  }
  return inner().rename(from, to, err);
}

NameKind RedirectFileSystem::kind_of(const std::string& path) {
  // Answered from the name alone, as in exists and is_regular: the source is not asked whether
  // `origin` is there.
  return is_input(path) ? NameKind::kRegular : inner().kind_of(path);
}

std::optional<FileId> RedirectFileSystem::identity(const std::string& path) {
  const Input* in = input_of(path);
  return in ? in->source->identity(in->origin) : inner().identity(path);
}

}  // namespace quintrel
