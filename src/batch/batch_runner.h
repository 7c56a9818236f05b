// The batch program: many files, each converted by an ordinary run of its own
// in an output folder of its own, several at once.
#pragma once

#include <iosfwd>

namespace quintrel {

struct BatchOptions;

/// Converts every file of `opts`; summary lines on `out`, progress (when `progress`) and
/// problems that concern no single file on `err`. Returns the exit status.
int run_batch(const BatchOptions& opts, std::ostream& out, std::ostream& err, bool progress);

}  // namespace quintrel
