/*
 * Turns a stop request into a thrown Stop carrying its status.
 */
#include "support/stop.h"

namespace quintrel {

void stop_run(const std::string& message, int status, StopKind kind) {
  throw Stop(message, status, kind);
}

}  // namespace quintrel
