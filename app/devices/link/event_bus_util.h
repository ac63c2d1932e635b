#pragma once
// The link module's own event bus, one per engine: the device operations
// and the function-list model fire linkage events on it, the models listen.
// It is not the engine's bus of host pushes.
#include "app/services/event_bus.h"

namespace device_link {

class EventBusUtil {
 public:
  // Made on first use.
  static EventBus& eventBus();
  template <typename T>
  static void fire(T event) {
    eventBus().fire(std::move(event));
  }
};

}  // namespace device_link
