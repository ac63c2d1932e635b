/*
 * Subscribes one handler to four host event names, turns three of them into typed events on the
 * borrowed bus and shows the fourth as a toast. Nothing arrives until registerNativeEvent() has
 * run, and the destructor withdraws the same handler.
 */
#include "app/meeting/extras/share_bar/desk_top_bar_window_channel.h"

#include "app/services/event_bus.h"
#include "app/services/toast_util.h"
#include "app/shell/desktop_event_broadcast.h"
#include "platform/bounded_json/bounded_json.h"

namespace {

using Json = nlohmann::ordered_json;

Json objectOf(const std::string& name, const std::optional<std::string>& text) {
  const Json map = bounded_json::parse<Json>(text.value_or(""));
  // Valid JSON can still fail here: [{"sharePause":false}] is an array, so it throws before the
  // caller fires anything.
  if (!map.is_object()) throw DeskTopBarEventError(name + ": the text is no JSON object");
  return map;
}

}  // namespace

const std::vector<std::string>& DeskTopBarWindowChannel::nativeEvents() {
  // Keep these names in step with the branches of onReceiveNativeMsg; a name without a branch does
  // nothing there.
  static const std::vector<std::string> names{"conf_desktopbar_state_sync", "float_page_mouse_inout",
                                              "conf_show_desktopbar", "event_show_toast"};
  return names;
}

DeskTopBarWindowChannel::DeskTopBarWindowChannel(EventBus& eventBus) : eventBus_(eventBus) {}

DeskTopBarWindowChannel::~DeskTopBarWindowChannel() {
  // The handler captures this, so it must not stay registered once the object is gone.
  if (handler_) DesktopEventBroadcast::unRegisterNativeEvents(nativeEvents(), handler_);
}

void DeskTopBarWindowChannel::registerNativeEvent() {
  // A second call would overwrite handler_, and the destructor could no longer withdraw the first
  // one.
  if (handler_) return;
  handler_ = makeListener<channels::EncodableValue(const std::string&,
                                                   const std::optional<std::string>&)>(
      [this](const std::string& name, const std::optional<std::string>& text) {
        return onReceiveNativeMsg(name, text);
      });
  DesktopEventBroadcast::registerNativeEvents(nativeEvents(), handler_);
}

channels::EncodableValue DeskTopBarWindowChannel::onReceiveNativeMsg(
    const std::string& name, const std::optional<std::string>& text) {
  if (name == "conf_desktopbar_state_sync") {
    eventBus_.fire(DeskTopBarStateSyncEvent{objectOf(name, text)});
  } else if (name == "float_page_mouse_inout") {
    eventBus_.fire(MouseEnterExitMenuEvent{objectOf(name, text)});
  } else if (name == "conf_show_desktopbar") {
    eventBus_.fire(DeskTopBarShowEvent{objectOf(name, text)});
  } else if (name == "event_show_toast") {
    const Json map = objectOf(name, text);
    const auto message = map.find("message");
    // {"message":null} has the key but fails the string check.
    if (message == map.end() || !message->is_string())
      throw DeskTopBarEventError("event_show_toast: \"message\" is missing or no text");
    ToastUtil::showToast(message->get<std::string>());
  }
  return {};
}
