#pragma once
// The linked device's standby switch: when it goes to standby, the window
// closes the pages that only make sense on a lit screen.
#include "app/devices/link/device_event_entity.h"

namespace device_link {

class DeviceScreenLogic {
 public:
  static DeviceScreenLogic& instance();
  // Function 36, the answer to a switch: only logged.
  void onGetToggleDeviceScreenResp(const DeviceEventEntity& event);
  // Function 37: "enable" 0 closes the quick-information and cast-guide
  // pages and asks the device to stop showing its guide.
  void onGetToggleDeviceScreenNotify(const DeviceEventEntity& event);

 private:
  DeviceScreenLogic() = default;
};

}  // namespace device_link
