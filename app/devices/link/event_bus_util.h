#pragma once
// The link module's own event bus, one per engine: the device operations
// and the function-list model fire linkage events on it, the models listen.
// It is not the engine's bus of host pushes.
#include <functional>
#include <vector>

#include "app/services/event_bus.h"

namespace device_link {

struct Event;

class EventBusUtil {
 public:
  // Made on first use.
  static EventBus& eventBus();
  template <typename T>
  static void fire(T event) {
    eventBus().fire(std::move(event));
  }
  // Hears every kind of event the bus carries, each as it is fired, for the
  // models that write all of them to their log.
  [[nodiscard]] static std::vector<EventBus::Subscription> onEveryEvent(
      std::function<void(const Event&)> heard);
};

}  // namespace device_link
