// A file spooled in memory: its bytes stay there while a budget shared with other
// such files gives room, and go to a file of their own on the file system once it
// does not; writing goes on there. It is read back from either. A run's temporary
// files are spooled: a real-sized record makes a dozen of them, reads them back
// once and deletes them, and when many runs go side by side, creating and
// deleting files is the system's slow part, slower than all the conversion.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace quintrel {

/// The memory that the spooled files of one run share, taken and given back in pieces
/// by their writers on any thread.
class SpoolBudget {
 public:
  /// Bytes are held in pieces of this size, and counted in whole pieces.
  static constexpr std::size_t kPiece = 64 * 1024;
  explicit SpoolBudget(std::size_t limit) : limit_(limit) {}
  /// One more piece, when it fits.
  bool take();
  void give(std::size_t pieces) { used_.fetch_sub(pieces * kPiece); }
  std::size_t used() const { return used_.load(); }
  std::size_t limit() const { return limit_; }

 private:
  const std::size_t limit_;
  std::atomic<std::size_t> used_{0};
};

/// One file `path` on `fs`, written once from its start and then read back. Its calls may
/// come from several threads; its writer's, one at a time.
class SpooledFile {
 public:
  SpooledFile(FileSystem& fs, std::string path, std::shared_ptr<SpoolBudget> budget);
  SpooledFile(const SpooledFile&) = delete;
  SpooledFile& operator=(const SpooledFile&) = delete;

  /// The writer of the file, the one there is.
  std::unique_ptr<ByteSink> writer(const std::shared_ptr<SpooledFile>& self);
  /// Its bytes from the start, once its writer is closed (EBUSY before).
  std::unique_ptr<ByteSource> open_read(int& err);
  /// Removes the file, as a file's name is removed: a reader already open goes on, and
  /// what its writer writes from now on is dropped.
  void drop();
  /// Writes what memory holds to its own file, as written so far (nothing when it is there
  /// already); a failure leaves no file. What its writer writes from now on is dropped.
  void keep();
  const std::string& path() const { return path_; }

  /// The bytes of the file while they are in memory (defined where they are written).
  struct Pieces;

 private:
  friend class SpoolSink;
  enum class State { kHeld, kSpilled, kFailed, kGone };
  bool write(const char* data, std::size_t n);
  bool close(bool finished);
  int error() const;
  /// Moves the bytes held to the file and the writing there; false, and no file there,
  /// when it could not. The held bytes are given back either way.
  bool spill();

  FileSystem& fs_;
  const std::string path_;
  std::shared_ptr<SpoolBudget> budget_;
  mutable std::mutex m_;
  State state_ = State::kHeld;
  bool writing_ = true;             // its writer has not closed it
  std::shared_ptr<Pieces> bytes_;   // while held; readers open keep them until they go
  std::unique_ptr<ByteSink> disk_;  // the writer's, once spilled
  int err_ = 0;
};

}  // namespace quintrel
