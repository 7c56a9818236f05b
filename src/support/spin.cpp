/*
 * Says spinning pays only when processors() reports more than one.
 */
#include "support/spin.h"

#include "support/team.h"

namespace quintrel {

bool spinning_helps() {
  return processors() > 1;
}

}  // namespace quintrel
