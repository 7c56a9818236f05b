// Hand-overs between threads that take turns: a thread that sleeps on a condition
// costs its partner a wake-up of tens of microseconds each time, which adds up to
// much of the run when blocks go back and forth thousands of times. A waiter first
// polls a short while, and sleeps only when the other side is slow.
#pragma once

#include <chrono>

namespace quintrel {

/// How long a waiter polls before it sleeps.
inline constexpr std::chrono::microseconds kSpinFor{100};

/// False on a machine with one processor, where polling only keeps the other thread
/// from running.
bool spinning_helps();

inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

/// Polls `ready` for up to kSpinFor; true as soon as it holds.
template <typename Ready>
bool spin_until(Ready ready) {
  if (ready()) return true;
  if (!spinning_helps()) return false;
  auto until = std::chrono::steady_clock::now() + kSpinFor;
  for (unsigned i = 1;; ++i) {
    cpu_relax();
    if (ready()) return true;
    if (i % 64 == 0 && std::chrono::steady_clock::now() >= until) return false;
  }
}

}  // namespace quintrel
