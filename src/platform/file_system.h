// The file system seen by the program: a small interface with a real and an
// in-memory implementation, and the name rules built on top of it (names are
// matched without regard to case; "?" patterns for the clean-up commands).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quintrel {

class Interrupt;

/// Errors of the opens for writing beyond the system's own numbers: the name is there as
/// something else than a regular file (a link, a FIFO, a device, a directory), or it is a
/// file the run must never write (its input).
inline constexpr int kErrNotRegular = -2;
inline constexpr int kErrProtected = -3;

/// What a name is on disk, as far as an output cares.
enum class NameKind { kMissing, kRegular, kLink, kFifo, kDevice, kDirectory, kOther };

/// One file, whatever name it is reached by.
struct FileId {
  long long dev = 0, ino = 0;
  bool operator==(const FileId&) const = default;
};

/// Held while a run works in a folder; the system lets it go when the process ends.
class FolderLock {
 public:
  virtual ~FolderLock() = default;
};

/// A file opened for reading, read in large blocks.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  /// Reads up to n bytes; returns the count, 0 at the end, -1 on failure (see error()).
  virtual long read(char* buf, std::size_t n) = 0;
  /// The platform error number of the last failure.
  virtual int error() const = 0;
  /// The file's size when known when opened, else -1: a hint for buffers.
  virtual long long size_hint() const { return -1; }
  /// False when opening the file again would not give its bytes again from the start,
  /// as for a pipe, whose bytes are gone once read.
  virtual bool rereadable() const { return true; }
  /// True when read() may run on another thread than the one that opened the source:
  /// it shares nothing with the rest of the program.
  virtual bool reads_on_any_thread() const { return false; }
  /// Goes to byte `offset` of the file, before anything is read; false where it cannot.
  virtual bool seek(long long offset) {
    (void)offset;
    return false;
  }
};

/// A file opened for writing, written in large blocks.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  /// Writes all n bytes; false on failure (see error()).
  virtual bool write(const char* data, std::size_t n) = 0;
  /// Closes the file; false when the data could not be saved.
  virtual bool close() = 0;
  /// Closes a file the run stopped writing before its end.
  virtual bool close_unfinished() { return close(); }
  virtual int error() const = 0;
  /// True when write() may run on another thread than the caller's, while no other
  /// call of this sink runs: the sink shares nothing with the rest of the program.
  virtual bool writes_on_any_thread() const { return false; }
};

/// A sink that takes every byte and keeps none.
class DiscardingSink : public ByteSink {
 public:
  bool write(const char*, std::size_t) override { return true; }
  bool close() override { return true; }
  int error() const override { return 0; }
};

/// Primitive file operations; names are taken exactly as spelled.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  /// The names in a directory ("" is the current directory); empty when it cannot be read.
  virtual std::vector<std::string> list_dir(const std::string& dir) = 0;
  virtual bool exists(const std::string& path) = 0;
  virtual bool is_regular(const std::string& path) = 0;
  /// Opens for reading; null with `err` set (ENOENT when missing) on failure.
  virtual std::unique_ptr<ByteSource> open_read(const std::string& path, int& err) = 0;
  /// Opens for writing from the start (create or replace) or, with `append`, at the end.
  /// A name that is not a regular file (kErrNotRegular) or is a protected file
  /// (kErrProtected) is refused before anything is written; a link is never followed.
  virtual std::unique_ptr<ByteSink> open_write(const std::string& path, bool append, int& err) = 0;
  /// Creates a new file of this name, a regular file of the name removed first.
  virtual std::unique_ptr<ByteSink> create_new(const std::string& path, int& err) {
    if (is_regular(path)) remove(path);
    return open_write(path, false, err);
  }
  virtual bool remove(const std::string& path) = 0;
  /// Removes every file of `paths` (failures ignored), with up to `helpers` threads
  /// besides the caller's where the system gains by it.
  virtual void remove_all(const std::vector<std::string>& paths, std::size_t helpers) {
    (void)helpers;
    for (const std::string& p : paths) remove(p);
  }
  /// The name the operating system knows `path` by, for a library that opens the file
  /// itself; empty where the files are not the system's (in memory).
  virtual std::string native_path(const std::string& path) {
    (void)path;
    return {};
  }
  /// Gives the file `from` the name `to`, replacing a file of that name (a link is
  /// replaced, not followed); false with `err` set on failure.
  virtual bool rename(const std::string& from, const std::string& to, int& err) = 0;
  /// What the name is, links not followed.
  virtual NameKind kind_of(const std::string& path) {
    if (is_regular(path)) return NameKind::kRegular;
    return exists(path) ? NameKind::kOther : NameKind::kMissing;
  }
  /// The file a name reaches, links followed; none where the platform cannot tell.
  virtual std::optional<FileId> identity(const std::string& path) {
    (void)path;
    return std::nullopt;
  }
  /// The file is never opened for writing from now on, by any name.
  virtual void never_write(const FileId& id) { (void)id; }
  /// Takes the folder's lock; null with `err` EWOULDBLOCK when another run holds it.
  virtual std::unique_ptr<FolderLock> lock_folder(int& err) {
    err = 0;
    return std::make_unique<FolderLock>();
  }
  /// The folder's name for messages.
  virtual std::string folder_name() { return "."; }
};

/// The spelling under which `name` exists, matching each path component without
/// regard to case; for a missing file, its directory resolved and the last part as given.
/// `found`, when given, tells which of the two it was.
std::string resolve_name(FileSystem& fs, const std::string& name, bool* found = nullptr);

/// True when `name` matches `pattern` ("?" one character; letters in any case).
bool matches_pattern(const std::string& name, const std::string& pattern);

/// `source`, all else forwarded, whose reads fail with `err` once `stopped()` is true.
std::unique_ptr<ByteSource> stoppable(std::unique_ptr<ByteSource> source,
                                      std::function<bool()> stopped, int err);

/// True when two names differ at most in the case of ASCII letters.
bool same_name_nocase(std::string_view a, std::string_view b);

/// Deletes the regular files of the current directory that match `pattern`; failures
/// ignored.
void delete_matching(FileSystem& fs, const std::string& pattern);

/// The real file system; relative names are taken from `base` ("" = the process's directory).
/// One object serves one thread at a time, except that a file may be created, written and
/// removed from another thread meanwhile (a spooled file that spills): those calls read
/// only what is set before files are written.
class RealFileSystem : public FileSystem {
 public:
  explicit RealFileSystem(std::string base = "") : base_(std::move(base)) {}
  std::vector<std::string> list_dir(const std::string& dir) override;
  bool exists(const std::string& path) override;
  bool is_regular(const std::string& path) override;
  std::unique_ptr<ByteSource> open_read(const std::string& path, int& err) override;
  std::unique_ptr<ByteSink> open_write(const std::string& path, bool append, int& err) override;
  std::unique_ptr<ByteSink> create_new(const std::string& path, int& err) override;
  bool remove(const std::string& path) override;
  void remove_all(const std::vector<std::string>& paths, std::size_t helpers) override;
  std::string native_path(const std::string& path) override { return full(path); }
  bool rename(const std::string& from, const std::string& to, int& err) override;
  NameKind kind_of(const std::string& path) override;
  std::optional<FileId> identity(const std::string& path) override;
  void never_write(const FileId& id) override { protected_.push_back(id); }
  std::unique_ptr<FolderLock> lock_folder(int& err) override;
  std::string folder_name() override;
  /// A read of a pipe that a signal broke off gives up once `stop` tells of a stop.
  void watch(const Interrupt* stop) { stop_ = stop; }
  /// The name of the lock file of a folder that cannot be locked itself; the run that
  /// holds it removes it as it ends.
  static constexpr const char* kLockName = ".quintrel.lock";
  /// The lock taken through that file, as where the folder cannot be locked.
  std::unique_ptr<FolderLock> lock_with_file(int& err);

 private:
  std::string full(const std::string& path) const;
  /// Checks an open output: a regular file, and not a protected one; `size` gets its size.
  int check_output(int fd, long long* size = nullptr) const;
  std::unique_ptr<ByteSink> made_sink(int fd);
  std::string base_;
  std::vector<FileId> protected_;
  const Interrupt* stop_ = nullptr;
};

}  // namespace quintrel
