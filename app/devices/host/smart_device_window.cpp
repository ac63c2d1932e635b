#include "app/devices/host/smart_device_window.h"

#include "app/devices/host/smart_device_message_receiver.h"
#include "app/devices/host/zelk_live_broadcast_share_receiver.h"
#include "app/devices/link/smart_device_app.h"
#include "app/devices/operations/operations.h"
#include "app/services/api2_front_impl.h"

namespace device_link {

SmartDeviceScope* SmartDeviceScope::of(const SmartDeviceApp& app) {
  return static_cast<SmartDeviceScope*>(app.scope().get());
}

void installSmartDeviceModule(Api2FrontImpl& front) {
  front.smartDeviceReceiver =
      std::make_unique<SmartDeviceMessageReceiver>(Api2FrontImpl::getEventBus());
  front.liveBroadCastShareReceiver = std::make_unique<ZelkLiveBroadCastShareReceiver>();
  SmartDeviceApp::setScopeBuilder([](SmartDeviceApp&) -> std::shared_ptr<void> {
    OperationPresenter::install();
    // The function-list model first: it must hear the answer of the link.
    auto& funcList = FuncListModel::instance();
    return std::make_shared<SmartDeviceScope>(
        SmartDeviceScope{funcList, std::make_unique<SmartDeviceConnViewModel>(),
                         std::make_unique<QuickInfoConfModel>(), CurConfInfoModel::instance(),
                         SmartDeviceInfoViewModel::instance()});
  });
}

}  // namespace device_link
