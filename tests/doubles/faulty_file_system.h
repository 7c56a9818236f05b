// A file system that breaks on request: it passes every operation on to another
// file system, counts the operations of each kind, and makes the ones chosen
// fail with a chosen error number, so that a test can fail each file operation
// of a conversion in turn, or fill the disk from a given write on.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/forwarding_file_system.h"

namespace quintrel {

class FaultySource;
class FaultySink;

/// The kinds of file operation that can be made to fail.
enum class FileOp {
  kOpenWrite,  ///< open for writing (create, replace or append)
  kWrite,      ///< one block handed to a file open for writing
  kClose,      ///< close of a file open for writing
  kOpenRead,   ///< open for reading
  kRead,       ///< one block read from a file open for reading
};

inline constexpr std::size_t kFileOpKinds = 5;

/// The name of an operation kind, for messages ("open-write", "write", ...).
const char* file_op_name(FileOp op);

/// One operation as it was asked for.
struct FileOpRecord {
  FileOp op = FileOp::kOpenWrite;
  std::string path;  ///< the file's name as the program passed it
  long nth = 0;      ///< 1 for the first operation of its kind, 2 for the next, ...
  bool failed = false;
};

/// Wraps `inner`; every operation is counted and may be made to fail.
class FaultyFileSystem : public ForwardingFileSystem {
 public:
  explicit FaultyFileSystem(FileSystem& inner) : ForwardingFileSystem(inner) {}

  /// The `nth` operation of kind `op` (counted from 1) fails with `err`; the others succeed.
  void fail_once(FileOp op, long nth, int err);
  /// The `nth` operation of kind `op` and every later one fail with `err`, as on a full disk.
  void fail_from(FileOp op, long nth, int err);
  /// Every operation of kind `op` fails with `err`.
  void fail_all(FileOp op, int err) { fail_from(op, 1, err); }
  /// Operations on `path` are counted but never fail: a file that still has room on a
  /// full disk, as a small file appended to within its first block.
  void spare(const std::string& path) { spared_.push_back(path); }

  /// Operations of kind `op` asked for so far, failed ones included.
  long count(FileOp op) const { return counts_[index(op)]; }
  /// Every operation asked for so far, in order.
  const std::vector<FileOpRecord>& trace() const { return trace_; }
  /// The operations that were made to fail, in order.
  std::vector<FileOpRecord> failures() const;

  std::unique_ptr<ByteSource> open_read(const std::string& path, int& err) override;
  std::unique_ptr<ByteSink> open_write(const std::string& path, bool append, int& err) override;
  std::unique_ptr<ByteSink> create_new(const std::string& path, int& err) override;
  /// A rename counts and fails as an open for writing of its new name.
  bool rename(const std::string& from, const std::string& to, int& err) override;

 private:
  friend class FaultySource;
  friend class FaultySink;
  // Counts an operation on `path` and returns the error it must fail with (0: none).
  int take(FileOp op, const std::string& path);
  struct Rule {
    long first = 0;  // 0: the kind never fails
    bool onward = false;
    int err = 0;
  };
  static std::size_t index(FileOp op) { return static_cast<std::size_t>(op); }
  std::array<long, kFileOpKinds> counts_{};
  std::array<Rule, kFileOpKinds> rules_{};
  std::vector<FileOpRecord> trace_;
  std::vector<std::string> spared_;
};

}  // namespace quintrel
