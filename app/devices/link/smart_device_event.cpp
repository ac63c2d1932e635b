#include "app/devices/link/smart_device_event.h"

#include <qcoro/qcorotask.h>

#include "app/services/api2_host_proxy.h"
#include "app/services/log_utils.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

namespace device_link {
namespace {

// Nobody waits for it: a host that refuses it fails it as the engine's uncaught error.
QCoro::Task<void> send(Front2NAMessage message) {
  co_await Api2HostProxy::getInstance().toHostMessage(std::move(message));
}

}  // namespace

SmartEventBuilder& SmartEventBuilder::setCmd(const std::string& cmd) {
  params_["cmd"] = cmd;
  return *this;
}

SmartEventBuilder& SmartEventBuilder::setData(Json value) {
  params_["data"] = std::move(value);
  return *this;
}

SmartEventBuilder& SmartEventBuilder::addDataParams(const std::string& key, Json value) {
  data_[key] = std::move(value);
  params_["data"] = data_;
  return *this;
}

SmartEventBuilder SmartDeviceEvent::fromCmd(const std::string& cmd) {
  SmartEventBuilder builder;
  builder.setCmd(cmd);
  return builder;
}

void SmartDeviceEvent::sendMessage(const SmartEventBuilder& builder) {
  Front2NAMessage message;
  message.msgType = "front_msg_type_custom";
  message.event = "smart_device_event";
  message.params = bounded_json::dump(builder.params());
  engine::detach(send(std::move(message)));
}

}  // namespace device_link
