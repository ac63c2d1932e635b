#pragma once
// The device module's part of the engine's start-up, and what the device
// window's pages read from the window: its models.
#include <memory>

#include "app/devices/models/cur_conf_info_model.h"
#include "app/devices/models/func_list_model.h"
#include "app/devices/models/quick_info_conf_model.h"
#include "app/devices/models/smart_device_conn_view_model.h"
#include "app/devices/models/smart_device_info_view_model.h"

class Api2FrontImpl;

namespace device_link {

class SmartDeviceApp;

// In the order the window provides them; the connection and join-dialog
// models are new for each build, the others the engine's own.
struct SmartDeviceScope {
  FuncListModel& funcList;
  std::shared_ptr<SmartDeviceConnViewModel> conn;
  // Shared: a dialog open on the page outlives a rebuild of the scope.
  std::shared_ptr<QuickInfoConfModel> quickInfo;
  CurConfInfoModel& curConfInfo;
  SmartDeviceInfoViewModel& deviceInfo;

  // The scope of the window's last build; none before the module is
  // installed.
  static SmartDeviceScope* of(const SmartDeviceApp& app);
};

// Fills the engine's receiver slots of the device window's host messages
// ("smart_device_event", "share_live_config_info_to_chat") and has every
// build of a device window route the device's events to the operations
// and make the window's models.
void installSmartDeviceModule(Api2FrontImpl& front);

}  // namespace device_link
