#include "app/devices/link/event_bus_util.h"

namespace device_link {

EventBus& EventBusUtil::eventBus() {
  static EventBus bus;
  return bus;
}

}  // namespace device_link
