/*
 * Keeps one scroll offset within its range and tells listeners when it moves, calling them from a
 * copied list so that a callback may change the registrations meanwhile.
 */
#include "app/im/card_views/dc_scroll_position.h"

#include <algorithm>
#include <vector>

double DCScrollPosition::clamped(double offset) const {
  offset = std::max(0.0, offset);
  // Before a layout has set an extent only the lower bound holds: -5 gives 0 and 900 stays 900.
  // With an extent of 300, 900 gives 300.
  return maxExtent_ ? std::min(offset, *maxExtent_) : offset;
}

void DCScrollPosition::jumpTo(double offset) {
  offset = clamped(offset);
  // Two areas whose listeners call `jumpTo` on each other stop here, once both hold the same
  // offset.
  if (offset == offset_) return;
  offset_ = offset;
  // A listener may remove itself or another one while they run.
  std::vector<Listener> now;
  for (const auto& [id, listener] : listeners_) now.push_back(listener);
  for (const auto& listener : now) listener(offset_);
  if (viewChanged) viewChanged();
}

void DCScrollPosition::setMaxExtent(double extent) {
  maxExtent_ = std::max(0.0, extent);
  offset_ = std::min(offset_, *maxExtent_);
}

int64_t DCScrollPosition::addListener(Listener listener) {
  listeners_.emplace(nextListener_, std::move(listener));
  return nextListener_++;
}

void DCScrollPosition::removeListener(int64_t id) { listeners_.erase(id); }

int64_t DCScrollPosition::addStartListener(std::function<void()> listener) {
  startListeners_.emplace(nextListener_, std::move(listener));
  return nextListener_++;
}

void DCScrollPosition::removeStartListener(int64_t id) { startListeners_.erase(id); }

void DCScrollPosition::scrollStarted() {
  std::vector<std::function<void()>> now;
  for (const auto& [id, listener] : startListeners_) now.push_back(listener);
  for (const auto& listener : now) listener();
}
