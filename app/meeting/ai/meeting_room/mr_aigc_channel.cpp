/*
 * Carries one host event into the window: a listener on the DesktopEventBroadcast hands each
 * message to onReceiveNativeMsg, which parses it and fires it as an MRAIGCChangeEvent. The bus is
 * held by reference, so it must outlive the channel.
 */
#include "app/meeting/ai/meeting_room/mr_aigc_channel.h"

#include "app/meeting/ai/meeting_room/mr_aigc_view_model.h"
#include "app/services/event_bus.h"
#include "app/services/log_util.h"
#include "app/shell/desktop_event_broadcast.h"
#include "platform/bounded_json/bounded_json.h"

MRAIGCChannel::MRAIGCChannel(EventBus& eventBus) : eventBus_(eventBus) {}

MRAIGCChannel::~MRAIGCChannel() {
  // The listener captures this, so it has to leave the broadcast before the object is gone.
  if (handler_) DesktopEventBroadcast::unRegisterNativeEvent(kEvent, handler_);
}

void MRAIGCChannel::registerNativeEvent() {
  // Calling again keeps the first listener.
  if (handler_) return;
  handler_ =
      makeListener<channels::EncodableValue(const std::string&, const std::optional<std::string>&)>(
          [this](const std::string& name, const std::optional<std::string>& params) {
            return onReceiveNativeMsg(name, params);
          });
  DesktopEventBroadcast::registerNativeEvent(kEvent, handler_);
}

channels::EncodableValue MRAIGCChannel::onReceiveNativeMsg(
    const std::string& name, const std::optional<std::string>& params) {
  const std::string text = params.value_or("");
  LogUtil::info(kName, "onReceiveNativeMsg: method=" + name + ", message=" + text);
  if (name != kEvent) return {};
  nlohmann::ordered_json data = bounded_json::parse<nlohmann::ordered_json>(text);
  // "[1]" parses but is an array, so it is refused here too.
  if (data.is_discarded() || !data.is_object())
    throw MRAIGCMessageError("ai_insight_n2f: the parameters are no JSON object");
  eventBus_.fire(MRAIGCChangeEvent{std::move(data)});
  return {};
}
