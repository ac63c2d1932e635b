#include "app/services/event_bus.h"

#include <algorithm>
#include <exception>

#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

void EventBus::Subscription::cancel() {
  auto listener = listener_.lock();
  if (!listener) return;
  listener->active = false;
  if (auto listeners = listeners_.lock()) {
    auto it = listeners->byType.find(type_);
    if (it != listeners->byType.end()) {
      auto& list = it->second;
      list.erase(std::remove(list.begin(), list.end(), listener), list.end());
      if (list.empty()) listeners->byType.erase(it);
    }
  }
  listener_.reset();
}

bool EventBus::Subscription::active() const {
  auto listener = listener_.lock();
  return listener && listener->active;
}

size_t EventBus::listenerCount(std::type_index type) const {
  auto it = listeners_->byType.find(type);
  return it == listeners_->byType.end() ? 0 : it->second.size();
}

void EventBus::fireErased(std::type_index type, std::shared_ptr<const void> record) {
  auto it = listeners_->byType.find(type);
  if (it == listeners_->byType.end()) return;
  std::vector<std::weak_ptr<Listener>> targets(it->second.begin(), it->second.end());
  engine::post([targets = std::move(targets), record = std::move(record)] {
    for (const auto& weak : targets) {
      auto listener = weak.lock();
      // Cancelled between firing and delivery: no longer listening.
      if (!listener || !listener->active) continue;
      // Each listener is on its own: one that fails does not keep the record
      // from the others, and its error goes where unhandled errors go.
      try {
        listener->call(record.get());
      } catch (...) {
        engine::reportUncaught(std::current_exception());
      }
    }
  });
}
