/*
 * Turns the host's two settings events into typed records on the event bus, with one shared
 * handler registered for both names and each message decoded before it is fired.
 */
#include "app/meeting/windows/settings/conf_setting_channel.h"

#include "app/services/json_params.h"

namespace {
constexpr const char* kEvents[] = {ConfSettingChannel::kSyncEvent,
                                   ConfSettingChannel::kChangeEvent};
}

ConfSettingChannel::~ConfSettingChannel() {
  // The handler is empty when registerNativeEvent never ran; there is nothing to take off then.
  if (!handler_) return;
  for (const char* event : kEvents) DesktopEventBroadcast::unRegisterNativeEvent(event, handler_);
}

void ConfSettingChannel::registerNativeEvent() {
  if (handler_) return;
  // The lambda captures a bare this, so the destructor has to unregister this same handler object
  // before the channel goes.
  handler_ = makeListener<NativeEventSignature>(
      [this](const std::string& event, const std::optional<std::string>& message) {
        return onReceiveNativeMsg(event, message);
      });
  for (const char* event : kEvents) DesktopEventBroadcast::registerNativeEvent(event, handler_);
}

channels::EncodableValue ConfSettingChannel::onReceiveNativeMsg(
    const std::string& event, const std::optional<std::string>& message) {
  // Checked before parsing, so another event returns empty even when its message would not decode.
  if (event != kSyncEvent && event != kChangeEvent) return {};
  // A JSON text (absent: "", no JSON); a text that does not decode fails.
  auto map = parseParams(message);
  if (event == kSyncEvent) {
    eventBus_.fire(ConfSettingSyncEvent{std::move(map)});
  } else if (event == kChangeEvent) {
    eventBus_.fire(ConfSettingChangeEvent{std::move(map)});
  }
  return {};
}
