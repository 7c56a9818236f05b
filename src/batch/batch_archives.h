// The inputs of a batch: its FILEs, and for a zip archive among them every member
// that is a volume file, found by its content, in nested archives too. Members are
// labelled ARCHIVE/MEMBER and read in place; nothing is unpacked into the user's folders.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "batch/batch_report.h"

namespace quintrel {

class ZipMembers;

/// An archive inside another is nested one level deeper; deeper than this it is not read.
inline constexpr int kMaxArchiveDepth = 3;
/// Nested archives are held in memory while they take this together; beyond, each is
/// spilled to a temporary file of its own, removed when the batch ends.
inline constexpr std::size_t kHeldArchiveBytes = std::size_t{64} << 20;

struct BatchInput {
  std::string label;    ///< the FILE as named, or ARCHIVE/MEMBER
  std::string origin;   ///< the file as found on disk, or the member's label
  std::string name;     ///< the run's input name: the file name, or the member's safe one
  std::string prefix;   ///< of a member: its archive's safe stem, which its folder begins with
  bool member = false;  ///< read from an archive
  /// kNotStarted for an input; kFailed or kPassedOver, with `message`, for an entry
  /// that is none.
  FileStatus status = FileStatus::kNotStarted;
  std::string message;
};

/// True when the file at `path` is a zip archive: it begins as one, or its name ends in
/// ".zip" (any case).
bool is_archive(const std::string& path);

/// Adds the entries of archive FILE `file`, found on disk at `path`, to `out`, and its
/// volume members to `members`; nested archives are held in memory up to `held` bytes
/// together.
void expand_archive(const std::string& file, const std::string& path, ZipMembers& members,
                    std::vector<BatchInput>& out, std::size_t held = kHeldArchiveBytes);

/// A member's name as a file name of the run: its last part, each character other than a
/// letter, digit, ".", "-" or "_" replaced by "_", and "_" in front of a leading ".".
std::string safe_name(std::string_view member_name);

}  // namespace quintrel
