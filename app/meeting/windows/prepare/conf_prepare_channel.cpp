#include "app/meeting/windows/prepare/conf_prepare_channel.h"

#include "app/services/log_util.h"
#include "app/services/toast_util.h"
#include "platform/bounded_json/bounded_json.h"

namespace {
constexpr const char* kEvents[] = {"conf_prepare_change", "event_show_toast"};
}

ConfPrepareChannel::~ConfPrepareChannel() {
  if (!handler_) return;
  for (const char* event : kEvents) DesktopEventBroadcast::unRegisterNativeEvent(event, handler_);
}

void ConfPrepareChannel::registerNativeEvent() {
  if (handler_) return;
  handler_ = makeListener<NativeEventSignature>(
      [this](const std::string& event, const std::optional<std::string>& params) {
        return onReceiveNativeMsg(event, params);
      });
  for (const char* event : kEvents) DesktopEventBroadcast::registerNativeEvent(event, handler_);
}

channels::EncodableValue ConfPrepareChannel::onReceiveNativeMsg(
    const std::string& event, const std::optional<std::string>& params) {
  const auto map = bounded_json::parse<nlohmann::ordered_json>(params.value_or(""));
  if (!map.is_object()) {
    LogUtil::error("ConfPrepareChannel", event + ": params are not a map");
    return {};
  }
  if (event == "conf_prepare_change") {
    eventBus_.fire(ConfPrepareChangeEvent{map});
  } else if (event == "event_show_toast") {
    const auto it = map.find("message");
    if (it != map.end() && it->is_string()) ToastUtil::showToast(it->get<std::string>());
  }
  return {};
}
