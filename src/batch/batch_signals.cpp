/*
 * Two process-wide atomics link the signal handler to the watches that read them. Only the
 * outermost watch resets them and installs the handlers, and the last one to end puts the old
 * handlers back.
 */
#include "batch/batch_signals.h"

#include <atomic>

namespace quintrel {

namespace {

std::atomic<int> signal_count{0};
std::atomic<int> first_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler needs lock-free atomics");
int watches = 0;  // the watches alive, made and ended on one thread

extern "C" void note_batch_signal(int sig) {
  int none = 0;
  // The number is stored before the count rises, so whoever reads a count of 1 finds it set.
  first_signal.compare_exchange_strong(none, sig);
  signal_count.fetch_add(1);
}

}  // namespace

SignalWatch::SignalWatch() {
  if (watches++ > 0) return;
  signal_count = 0;
  first_signal = 0;
  struct sigaction sa {};
  sa.sa_handler = note_batch_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, &old_int_);
  sigaction(SIGTERM, &sa, &old_term_);
}

SignalWatch::~SignalWatch() {
  if (--watches > 0) return;
  sigaction(SIGINT, &old_int_, nullptr);
  sigaction(SIGTERM, &old_term_, nullptr);
}

int SignalWatch::count() const {
  return signal_count.load();
}

int SignalWatch::first() const {
  return first_signal.load();
}

}  // namespace quintrel
