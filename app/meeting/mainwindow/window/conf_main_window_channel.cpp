/*
 * Carries host messages to listeners inside the engine. The constructor builds one handler, which
 * is handed to the broadcast for the window's own event names and for the knowledge-share button
 * event; each registration has its own flag, so both can be repeated or undone separately. An
 * arriving message passes a name check, is parsed into a JSON object and is matched by name, then
 * leaves as a typed record on the bus or, in one case, as a toast. Parameters that do not fit are
 * raised as HostMessageFormatError with the event's name in the text.
 */
#include "app/meeting/mainwindow/window/conf_main_window_channel.h"

#include "app/meeting/mainwindow/share/share_records.h"
#include "app/meeting/model/data/model_errors.h"
#include "app/services/api2_front_impl.h"
#include "app/services/event_bus.h"
#include "app/services/json_params.h"
#include "app/services/toast_util.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr char kLumShareButtonEvent[] = "event_lum_share_changed";

// A missing key and a value of another type are refused alike. Integers pass and are converted, so
// 800 reads as 800.0. The error text names the size event itself, so the helper suits that event
// only.
double numberAt(const Json& map, const char* key) {
  auto it = map.find(key);
  if (it == map.end() || !it->is_number()) {
    throw HostMessageFormatError(std::string("conf_window_size_change: no number \"") + key + "\"");
  }
  return it->get<double>();
}

// Only a JSON true or false passes; 1 or "true" raises the error.
bool truthAt(const Json& map, const char* event, const char* key) {
  auto it = map.find(key);
  if (it == map.end() || !it->is_boolean()) {
    throw HostMessageFormatError(std::string(event) + ": no truth value \"" + key + "\"");
  }
  return it->get<bool>();
}

// An empty string counts as text; null or a number does not.
std::string textAt(const Json& map, const char* event, const char* key) {
  auto it = map.find(key);
  if (it == map.end() || !it->is_string()) {
    throw HostMessageFormatError(std::string(event) + ": no text \"" + key + "\"");
  }
  return it->get<std::string>();
}

}  // namespace

ConfMainWindowChannel::ConfMainWindowChannel(EventBus* bus)
    : bus_(bus ? *bus : Api2FrontImpl::getEventBus()) {
  // The handler captures a bare `this`, so it must be unregistered before the channel goes, which
  // the destructor sees to. It is kept as a member because unregistering passes the same handler
  // that was registered.
  handler_ = makeListener<NativeEventSignature>(
      [this](const std::string& name, const std::optional<std::string>& params) {
        return onReceiveNativeMsg(name, params);
      });
}

ConfMainWindowChannel::~ConfMainWindowChannel() { unRegisterNativeEvent(); }

const std::vector<std::string>& ConfMainWindowChannel::getNativeMethods() {
  // Built on the first call and then shared. The list is both what gets registered and the filter
  // in onReceiveNativeMsg, so a new event needs an entry here as well as a branch there.
  static const std::vector<std::string> names{"conf_window_state_sync",
                                              "conf_window_size_change",
                                              "conf_search_focus_change",
                                              "conf_member_rename",
                                              "conf_menu_item_click",
                                              "event_show_toast",
                                              "conf_start_share_action_sync",
                                              "conf_share_application_close",
                                              "coding_pannel_event",
                                              "interview_space_event",
                                              "meeting_summary_pannel_event",
                                              "show_screenshot",
                                              "note_pannel_event",
                                              "screen_share_scale_changed"};
  return names;
}

void ConfMainWindowChannel::registerNativeEvent() {
  // Repeated calls register once; unRegisterNativeEvent lowers the flag, so registering again
  // after that works.
  if (registered_) return;
  registered_ = true;
  DesktopEventBroadcast::registerNativeEvents(getNativeMethods(), handler_);
}

void ConfMainWindowChannel::registerLumShareButtonEvent() {
  if (lumShareButtonRegistered_) return;
  lumShareButtonRegistered_ = true;
  DesktopEventBroadcast::registerNativeEvent(kLumShareButtonEvent, handler_);
}

void ConfMainWindowChannel::unRegisterNativeEvent() {
  // This comes before the early return below, which would otherwise skip it for an owner that
  // registered the button event alone.
  if (lumShareButtonRegistered_) {
    lumShareButtonRegistered_ = false;
    DesktopEventBroadcast::unRegisterNativeEvent(kLumShareButtonEvent, handler_);
  }
  if (!registered_) return;
  registered_ = false;
  DesktopEventBroadcast::unRegisterNativeEvents(getNativeMethods(), handler_);
}

channels::EncodableValue ConfMainWindowChannel::onReceiveNativeMsg(
    const std::string& name, const std::optional<std::string>& params) {
  // Answered before the parse, so whatever parameters come along are not read.
  if (name == "show_screenshot") {
    bus_.fire(ScreenShotEvent{});
    return {};
  }
  // A name outside the list leaves before the parse, so its parameters raise nothing however
  // malformed they are.
  const auto& names = getNativeMethods();
  // The knowledge-share button state is delivered here without being asked
  // for by name.
  if (name != kLumShareButtonEvent &&
      std::find(names.begin(), names.end(), name) == names.end())
    return {};
  Json map;
  try {
    map = parseObjectParams(params.value_or(""));
  } catch (const nlohmann::ordered_json::exception& e) {
    throw HostMessageFormatError(name + ": parameters are not JSON: " + e.what());
  }
  if (name == "conf_window_state_sync") {
    // Events that carry the whole map pass it on unchecked; their listeners have to test the keys
    // they read.
    bus_.fire(ConfWindowStateSyncEvent{map});
  } else if (name == "conf_window_size_change") {
    bus_.fire(ConfWindowSizeChangeEvent{QSizeF(numberAt(map, "width"), numberAt(map, "height"))});
  } else if (name == "conf_search_focus_change") {
    bus_.fire(ConfSearchFocusEvent{truthAt(map, "conf_search_focus_change", "focus")});
  } else if (name == "conf_member_rename") {
    bus_.fire(ConfMemberRenameEvent{map});
  } else if (name == "conf_menu_item_click") {
    // Both tags are required, while a missing "menuValue" becomes JSON null, which listeners
    // cannot tell from a null the host sent.
    std::string tag = textAt(map, "conf_menu_item_click", "tag");
    std::string menuTag = textAt(map, "conf_menu_item_click", "menuTag");
    bus_.fire(ConfMenuItemClickEvent{std::move(tag), std::move(menuTag),
                                     map.value("menuValue", Json())});
  } else if (name == "event_show_toast") {
    ToastUtil::showToast(textOr(map, "message", ""));
  } else if (name == "conf_start_share_action_sync") {
    bus_.fire(ConfMainContentStartEvent{map});
  } else if (name == "conf_share_application_close") {
    bus_.fire(ConfMainContentShareAppCloseEvent{map});
  } else if (name == "coding_pannel_event") {
    bus_.fire(CodingPannelEvent{map});
  } else if (name == "interview_space_event") {
    bus_.fire(InterviewSpaceEvent{map});
  } else if (name == "meeting_summary_pannel_event") {
    bus_.fire(MeetingSummaryPannelEvent{map});
  } else if (name == "note_pannel_event") {
    bus_.fire(AINotePannelEvent{map});
  } else if (name == "screen_share_scale_changed") {
    // The record's own type error is rewrapped so that the caller meets one error type, with the
    // event's name in front.
    try {
      bus_.fire(ShareScreenScaleState::fromJson(map));
    } catch (const MeetingTypeError& e) {
      throw HostMessageFormatError(name + ": " + e.what());
    }
  } else if (name == kLumShareButtonEvent) {
    // This catches every std::exception, a wider net than the share scale's branch above.
    try {
      bus_.fire(LUMShareButtonState::fromJson(map));
    } catch (const std::exception& e) {
      throw HostMessageFormatError(name + ": " + e.what());
    }
  }
  return {};
}
