// The real file system's rules for outputs and for its folder: no output is
// written through a link or into anything but a regular file, a protected file
// is refused by any name, temporary files are made new, and the folder's lock.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "platform/fd_files.h"
#include "platform/file_system.h"

namespace quintrel {

using fd_files::FdSink;

namespace {

NameKind kind_of_mode(mode_t mode) {
  if (S_ISREG(mode)) return NameKind::kRegular;
  if (S_ISLNK(mode)) return NameKind::kLink;
  if (S_ISFIFO(mode)) return NameKind::kFifo;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return NameKind::kDevice;
  if (S_ISDIR(mode)) return NameKind::kDirectory;
  return NameKind::kOther;
}

FileId id_of(const struct stat& st) {
  return {static_cast<long long>(st.st_dev), static_cast<long long>(st.st_ino)};
}

// Flags of every open for writing: a link is never followed, and a FIFO does not wait
// for a reader (its open fails, or the check after it refuses it).
constexpr int kWriteFlags = O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;

}  // namespace

int RealFileSystem::check_output(int fd, long long* size) const {
  struct stat st;
  if (::fstat(fd, &st) != 0) return errno;
  if (size) *size = static_cast<long long>(st.st_size);
  if (!S_ISREG(st.st_mode)) return kErrNotRegular;
  if (std::find(protected_.begin(), protected_.end(), id_of(st)) != protected_.end()) {
    return kErrProtected;
  }
  return 0;
}

std::unique_ptr<ByteSink> RealFileSystem::made_sink(int fd) {
  // The output is a regular file now: writes may wait for the disk again.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return std::make_unique<FdSink>(fd);
}

std::unique_ptr<ByteSink> RealFileSystem::open_write(const std::string& path, bool append,
                                                     int& err) {
  if (path.empty()) {
    err = ENOENT;
    return nullptr;
  }
  // What is not a regular file is not opened at all (a device may act on an open); the
  // check of the open file below closes the gap to a name changed meanwhile.
  NameKind kind = kind_of(path);
  if (kind != NameKind::kMissing && kind != NameKind::kRegular) {
    err = kErrNotRegular;
    return nullptr;
  }
  int fd = ::open(full(path).c_str(), kWriteFlags | O_CREAT | (append ? O_APPEND : 0), 0666);
  if (fd < 0) {
    err = errno == ELOOP || errno == EISDIR || errno == ENXIO ? kErrNotRegular : errno;
    return nullptr;
  }
  // Emptied only once it is known to be a file the run may write.
  // An empty file is not cut: some file systems take a cut to nothing as a file being
  // replaced, and write it out at its close, which costs as much as writing it.
  long long size = 0;
  err = check_output(fd, &size);
  if (err == 0 && !append && size > 0 && ::ftruncate(fd, 0) != 0) err = errno;
  if (err != 0) {
    ::close(fd);
    return nullptr;
  }
  return made_sink(fd);
}

std::unique_ptr<ByteSink> RealFileSystem::create_new(const std::string& path, int& err) {
  if (path.empty()) {
    err = ENOENT;
    return nullptr;
  }
  struct stat st;
  if (::lstat(full(path).c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      err = kErrNotRegular;
      return nullptr;
    }
    if (std::find(protected_.begin(), protected_.end(), id_of(st)) != protected_.end()) {
      err = kErrProtected;
      return nullptr;
    }
    remove(path);  // a stale one of an earlier run
  }
  int fd = ::open(full(path).c_str(), kWriteFlags | O_CREAT | O_EXCL, 0666);
  if (fd < 0) {
    err = errno == EEXIST && kind_of(path) != NameKind::kRegular ? kErrNotRegular : errno;
    return nullptr;
  }
  err = 0;
  return made_sink(fd);
}

NameKind RealFileSystem::kind_of(const std::string& path) {
  struct stat st;
  if (::lstat(full(path).c_str(), &st) != 0) return NameKind::kMissing;
  return kind_of_mode(st.st_mode);
}

std::optional<FileId> RealFileSystem::identity(const std::string& path) {
  struct stat st;
  if (path.empty() || ::stat(full(path).c_str(), &st) != 0) return std::nullopt;
  return id_of(st);
}

namespace {

class FdLock : public FolderLock {
 public:
  explicit FdLock(int fd, std::string remove = {}) : fd_(fd), remove_(std::move(remove)) {}
  // The lock file goes while it is still held: a run that opened it meanwhile finds,
  // once it holds it, that its name leads elsewhere, and tries again.
  ~FdLock() override {
    if (!remove_.empty()) ::unlink(remove_.c_str());
    ::close(fd_);
  }

 private:
  int fd_;
  std::string remove_;
};

// True when `fd` is still the file named `name`, a removed lock file being no lock.
bool still_named(int fd, const std::string& name) {
  struct stat held, named;
  return ::fstat(fd, &held) == 0 && ::lstat(name.c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Takes an exclusive lock on `fd` without waiting; false with `err` set when not.
bool lock_now(int fd, int& err) {
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    err = errno;
    return false;
  }
  return true;
}

}  // namespace

// The folder itself is locked, so nothing is left in it. An flock lock belongs to the
// open file, so two runs of one process (a batch's) exclude each other too, and the
// system lets it go when the process dies.
std::unique_ptr<FolderLock> RealFileSystem::lock_folder(int& err) {
  int fd = ::open(full("").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    err = errno;
    return nullptr;
  }
  if (lock_now(fd, err)) {
    err = 0;
    return std::make_unique<FdLock>(fd);
  }
  ::close(fd);
  if (err == EWOULDBLOCK) return nullptr;
  return lock_with_file(err);  // a file system that locks no folder
}

std::unique_ptr<FolderLock> RealFileSystem::lock_with_file(int& err) {
  std::string name = full(kLockName);
  for (;;) {
    int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (fd < 0 && (errno == EACCES || errno == EROFS)) {
      // A folder the run cannot write in: no other run can write there either.
      err = 0;
      return std::make_unique<FolderLock>();
    }
    if (fd < 0) {
      err = errno == ELOOP || errno == ENXIO || errno == EISDIR ? kErrNotRegular : errno;
      return nullptr;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      err = kErrNotRegular;
      return nullptr;
    }
    if (!lock_now(fd, err)) {
      ::close(fd);
      return nullptr;
    }
    if (still_named(fd, name)) {
      err = 0;
      return std::make_unique<FdLock>(fd, name);
    }
    ::close(fd);  // its holder removed it as it ended: the name is free again
  }
}

std::string RealFileSystem::folder_name() {
  char buf[PATH_MAX];
  if (::realpath(full("").c_str(), buf)) return buf;
  return base_.empty() ? "." : base_;
}

}  // namespace quintrel
