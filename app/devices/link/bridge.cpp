#include "app/devices/link/bridge.h"

#include "app/devices/link/employee_logic.h"
#include "app/devices/link/link_channel.h"
#include "app/devices/link/monitors.h"
#include "app/services/http_wrapper/app_http_client.h"
#include "app/services/log_utils.h"

namespace device_link {

Bridge& Bridge::instance() {
  static Bridge bridge;
  return bridge;
}

void Bridge::startApp(LinkConfig config) {
  config_ = std::move(config);
  NavigatorUtils::setPushPageHandler(config_->pushPage);
  NavigatorUtils::setPushAndClearHandler(config_->pushAndClear);
  NavigatorUtils::setRemoveHandler(config_->remove);
  LogUtils::setPrintCallback(config_->logPrintCallback);

  LinkChannel::getInstance().init(config_->commandChannel);
  // Members without a known name are asked of the directory from now on.
  EmployeeLogic::getInstance();
  // The meeting monitor hears of the device's meeting; a window built again
  // must not add it twice.
  if (!Global::confListeners().contains(&OpInConfMonitor::instance()))
    Global::confListeners().add(&OpInConfMonitor::instance());
  if (!Global::createConfListeners().contains(&AlarmMonitor::instance()))
    Global::createConfListeners().add(&AlarmMonitor::instance());

  http_wrapper::HttpConfig http;
  http.connectTimeout = kHttpTimeoutMs;
  http.sendTimeout = kHttpTimeoutMs;
  http.receiveTimeout = kHttpTimeoutMs;
  http.logger = [](const std::string& line) { LogUtils::d("HttpUtils", line); };

  Global::connectDeviceType = ConnectDeviceType::Client;

  http_wrapper::HttpUtils::init(std::move(http));
}

}  // namespace device_link
