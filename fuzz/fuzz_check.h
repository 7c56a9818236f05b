// The one way a fuzz target reports a broken promise: a message on standard
// error and an abort, which the fuzzer and the corpus replay both see as a crash.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace quintrel::fuzz {

/// Aborts with `what` when `ok` is false.
inline void require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

}  // namespace quintrel::fuzz
