/*
 * Keeps listeners under rising ids and calls them from a copy of the list, so a callback may add
 * or remove listeners during a notify.
 */
#include "app/devices/models/base_view_model.h"

#include <algorithm>

namespace device_link {

BaseViewModel::ListenerId BaseViewModel::addListener(std::function<void()> listener) {
  const ListenerId id = nextListener_++;
  listeners_.emplace_back(id, std::move(listener));
  return id;
}

void BaseViewModel::removeListener(ListenerId id) {
  std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

void BaseViewModel::notifyListeners() {
  const auto snapshot = listeners_;
  for (const auto& [id, listener] : snapshot) {
    // A listener added during this notify is not in the snapshot and waits for the next one.
    const bool still = std::any_of(listeners_.begin(), listeners_.end(),
                                   [id = id](const auto& entry) { return entry.first == id; });
    if (still) listener();
  }
}

}  // namespace device_link
