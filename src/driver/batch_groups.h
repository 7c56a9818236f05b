// With --join the FILEs of a batch are grouped by record: the channel files of one
// station's record (the same volume kind, identification and station lines) go to
// one run. Files whose headers cannot be read stay alone, and fail in their run.
#pragma once

#include <string>
#include <vector>

namespace quintrel {

struct InputGroup {
  std::vector<std::size_t> files;  ///< places on the command line, in that order
  int station = -1;                ///< the first file's station channel number; -1 unread
};

/// The groups of `paths` (files as found on disk), in the order of their first file;
/// without `join` each file alone.
std::vector<InputGroup> group_inputs(const std::vector<std::string>& paths, bool join);

}  // namespace quintrel
