// With --join the FILEs of a batch are grouped by record: the channel files of one
// station's record (the same volume kind, identification and station lines) go to
// one run. Files whose headers cannot be read stay alone, and fail in their run.
#pragma once

#include <string>
#include <vector>

#include "batch/batch_archives.h"

namespace quintrel {

class FileSystem;

struct InputGroup {
  std::vector<std::size_t> files;  ///< places among the inputs, in their order
  int station = -1;                ///< the first file's station channel number; -1 unread
};

/// The groups of the inputs among `items` (files on `disk`, members of `members`), in
/// the order of their first input; without `join` each input alone.
std::vector<InputGroup> group_inputs(const std::vector<BatchInput>& items, FileSystem& disk,
                                     FileSystem& members, bool join);

}  // namespace quintrel
