#include "app/meeting/windows/settings/conf_setting_channel.h"

#include "app/services/log_util.h"
#include "platform/bounded_json/bounded_json.h"

namespace {
constexpr const char* kEvents[] = {ConfSettingChannel::kSyncEvent,
                                   ConfSettingChannel::kChangeEvent};
}

ConfSettingChannel::~ConfSettingChannel() {
  if (!handler_) return;
  for (const char* event : kEvents) DesktopEventBroadcast::unRegisterNativeEvent(event, handler_);
}

void ConfSettingChannel::registerNativeEvent() {
  if (handler_) return;
  handler_ = makeListener<NativeEventSignature>(
      [this](const std::string& event, const std::optional<std::string>& message) {
        return onReceiveNativeMsg(event, message);
      });
  for (const char* event : kEvents) DesktopEventBroadcast::registerNativeEvent(event, handler_);
}

channels::EncodableValue ConfSettingChannel::onReceiveNativeMsg(
    const std::string& event, const std::optional<std::string>& message) {
  auto map = bounded_json::parse<nlohmann::ordered_json>(message.value_or(""));
  if (map.is_discarded()) {
    LogUtil::error("ConfSettingChannel", event + ": message is not JSON");
    return {};
  }
  if (event == kSyncEvent) {
    eventBus_.fire(ConfSettingSyncEvent{std::move(map)});
  } else if (event == kChangeEvent) {
    eventBus_.fire(ConfSettingChangeEvent{std::move(map)});
  }
  return {};
}
