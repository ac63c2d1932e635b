/*
 * Ties one handler to the two host event names in kEvents and sorts what arrives: a prepare change
 * is fired on the bus as a ConfPrepareChangeEvent, a toast request is shown straight away.
 */
#include "app/meeting/windows/prepare/conf_prepare_channel.h"

#include "app/services/json_params.h"
#include "app/services/toast_util.h"

namespace {
constexpr const char* kEvents[] = {"conf_prepare_change", "event_show_toast"};
}

ConfPrepareChannel::~ConfPrepareChannel() {
  // An empty handler_ means nothing was registered, so there is nothing to take off.
  if (!handler_) return;
  for (const char* event : kEvents) DesktopEventBroadcast::unRegisterNativeEvent(event, handler_);
}

void ConfPrepareChannel::registerNativeEvent() {
  // Keeps a second call from registering the page's events twice.
  if (handler_) return;
  handler_ = makeListener<NativeEventSignature>(
      [this](const std::string& event, const std::optional<std::string>& params) {
        return onReceiveNativeMsg(event, params);
      });
  for (const char* event : kEvents) DesktopEventBroadcast::registerNativeEvent(event, handler_);
}

channels::EncodableValue ConfPrepareChannel::onReceiveNativeMsg(
    const std::string& event, const std::optional<std::string>& params) {
  if (event != "conf_prepare_change" && event != "event_show_toast") return {};
  // Both carry the JSON text of a map (absent: "", no JSON); anything else
  // fails the event.
  const auto map = parseObjectParams(params);
  if (event == "conf_prepare_change") {
    eventBus_.fire(ConfPrepareChangeEvent{map});
  } else {
    // at() and get() throw when "message" is missing or no string.
    ToastUtil::showToast(map.at("message").get<std::string>());
  }
  return {};
}
