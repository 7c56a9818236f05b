// How a run shares its work among threads, decided once when the input is open:
// from the processors of the machine and whether the input can be read again
// (a helper reads its part through a source of its own). A run that is one of
// many, as in a batch whose own threads are the parallelism, takes the road in
// turn: no helper thread is started.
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
  /// Helpers on a machine with more than one processor, for an input read again.
  static ThreadPolicy for_run(std::size_t processors, bool rereadable) {
    return {rereadable && processors > 1 ? processors - 1 : 0};
  }
  /// As for_run, on this machine.
  static ThreadPolicy for_input(bool rereadable) { return for_run(processors(), rereadable); }
  /// Helpers for work that `most` of them could share.
  std::size_t at_most(std::size_t most) const { return std::min(helpers, most); }
};

}  // namespace quintrel
