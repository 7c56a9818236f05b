// Every early end of a run passes through here, so it can be caught in one place.
#include "platform/stop.h"

namespace quintrel {

void stop_run(const std::string& message, int status, StopKind kind) {
  throw Stop(message, status, kind);
}

void stop_run_at(const std::string& message, const std::string& where, StopKind kind) {
  throw Stop(message, kFailureStatus, kind, where);
}

}  // namespace quintrel
