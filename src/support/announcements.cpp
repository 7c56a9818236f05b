/*
 * Drops listeners and looks up the channel table among those left.
 */
#include "support/announcements.h"

#include <algorithm>

namespace quintrel {

// Erases every entry with this address, so a listener followed twice is gone after one call.
void Announcements::leave(RunListener& listener) {
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), &listener), listeners_.end());
}

ChannelTable* Announcements::channel_table() const {
  for (RunListener* l : listeners_) {
    if (ChannelTable* t = l->channel_table()) return t;
  }
  return nullptr;
}

}  // namespace quintrel
