/*
 * Decides whether spin_until polls at all, from the processor count.
 */
#include "platform/spin.h"

#include "platform/thread_policy.h"

namespace quintrel {

bool spinning_helps() {
  return processors() > 1;
}

}  // namespace quintrel
