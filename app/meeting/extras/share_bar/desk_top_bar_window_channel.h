#pragma once
// The screen-share bar's host events: its share state, the pointer in and
// out of its menu page and over the bar, and toasts. Each state event is
// decoded and fired on the engine's event bus, where the bar's window
// takes it.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/services/listener_list.h"
#include "platform/channels/encodable_value.h"

class EventBus;

// "conf_desktopbar_state_sync": {"annotateEnable"?, "sharePause"?}.
struct DeskTopBarStateSyncEvent {
  nlohmann::ordered_json map;
};
// "float_page_mouse_inout": {"inside"}.
struct MouseEnterExitMenuEvent {
  nlohmann::ordered_json map;
};
// "conf_show_desktopbar": {"enter"}.
struct DeskTopBarShowEvent {
  nlohmann::ordered_json map;
};

// A host event's text is no JSON object, or a toast without its message.
class DeskTopBarEventError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

class DeskTopBarWindowChannel {
 public:
  explicit DeskTopBarWindowChannel(EventBus& eventBus);
  ~DeskTopBarWindowChannel();

  void registerNativeEvent();
  // Raises DeskTopBarEventError for a text that is no JSON object (nothing
  // is fired or shown).
  channels::EncodableValue onReceiveNativeMsg(const std::string& name,
                                              const std::optional<std::string>& text);

  static const std::vector<std::string>& nativeEvents();

 private:
  EventBus& eventBus_;
  ListenerRef<channels::EncodableValue(const std::string&, const std::optional<std::string>&)>
      handler_;
};
