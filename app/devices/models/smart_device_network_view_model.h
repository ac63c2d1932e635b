#pragma once
// The client's online state as the host pushes it ("velacord_state_change_notify"):
// the device window's offline bar shows while it is 0.
#include <cstdint>
#include <functional>

#include "app/devices/models/base_view_model.h"
#include "app/services/listener_list.h"

namespace device_link {

class SmartDeviceNetworkViewModel : public BaseViewModel {
 public:
  SmartDeviceNetworkViewModel();
  ~SmartDeviceNetworkViewModel() override;

  bool offline() const { return onlineStatus == 0; }
  int64_t onlineStatus = 1;

 private:
  ListenerRef<void(int64_t)> _changeListener;
};

}  // namespace device_link
