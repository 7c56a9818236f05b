// How a run shares its work among threads, decided once when the input is open,
// from the processors of the machine. A run that is one of many, as in a batch
// whose own threads are the parallelism, goes in turn: no helper thread is started.
#pragma once

#include <algorithm>
#include <cstddef>

namespace quintrel {

/// The processors of the machine, asked once: the system answers by reading a file.
std::size_t processors();

struct ThreadPolicy {
  /// Helper threads the run may start besides its own; 0: everything in turn.
  std::size_t helpers = 0;

  /// Everything done in turn on the run's own thread.
  static ThreadPolicy in_turn() { return {}; }
  /// Helpers on a machine with more than one processor.
  static ThreadPolicy for_run(std::size_t processors) {
    return {processors > 1 ? processors - 1 : 0};
  }
  /// As for_run, on this machine.
  static ThreadPolicy for_machine() { return for_run(processors()); }
  /// Helpers for work that `most` of them could share.
  std::size_t at_most(std::size_t most) const { return std::min(helpers, most); }
};

}  // namespace quintrel
