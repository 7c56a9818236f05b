/*
 * Keeps the processor count that ThreadPolicy::for_machine uses.
 */
#include "platform/thread_policy.h"

#include <thread>

namespace quintrel {

std::size_t processors() {
  static const std::size_t cpus = std::thread::hardware_concurrency();
  // May be 0 when unknown; for_run then gives no helpers.
  return cpus;
}

}  // namespace quintrel
