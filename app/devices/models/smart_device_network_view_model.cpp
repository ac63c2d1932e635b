/*
 * Copies each online state the host reports into onlineStatus and notifies, from construction
 * until the destructor unregisters the listener.
 */
#include "app/devices/models/smart_device_network_view_model.h"

#include "app/services/log_utils.h"
#include "app/shell/velacord_state_change_util.h"

namespace device_link {

SmartDeviceNetworkViewModel::SmartDeviceNetworkViewModel() {
  _changeListener = makeListener<void(int64_t)>([this](int64_t status) {
    LogUtils::i("SmartDeviceNetworkViewModel", "网络状态变化 " + std::to_string(status));
    onlineStatus = status;
    notifyListeners();
  });
  shell::VelacordStateChangeUtil::velacordStateChangeListener().add(_changeListener);
}

SmartDeviceNetworkViewModel::~SmartDeviceNetworkViewModel() {
  // The callback captures this, so it has to leave the list before the model goes.
  shell::VelacordStateChangeUtil::unregisterVelacordStateChangeListener(_changeListener);
}

}  // namespace device_link
