#pragma once
// Host events addressed to the main meeting window (its style and size,
// menu clicks, share actions, side-panel events) turned into typed records
// on the engine's event bus, where the window's state holders listen. The
// main meeting window and the more-share menu window each hold one.
#include <QSizeF>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

// The menu click and the rename answer are the member menu's records, so
// that its listeners hear what this channel fires.
#include "app/meeting/mainwindow/members/conf_member_menu.h"
#include "app/shell/desktop_event_broadcast.h"

class EventBus;

// Records fired on the bus; each holds the host's parameter map unless it
// names its fields.
struct ConfWindowStateSyncEvent {
  nlohmann::ordered_json params;
};
struct ConfWindowSizeChangeEvent {
  QSizeF size;
};
struct ConfSearchFocusEvent {
  bool focus = false;
};
struct ConfMainContentStartEvent {
  nlohmann::ordered_json params;
};
struct ConfMainContentShareAppCloseEvent {
  nlohmann::ordered_json params;
};
struct CodingPannelEvent {
  nlohmann::ordered_json params;
};
struct InterviewSpaceEvent {
  nlohmann::ordered_json params;
};
struct MeetingSummaryPannelEvent {
  nlohmann::ordered_json params;
};
struct ScreenShotEvent {};
struct AINotePannelEvent {
  nlohmann::ordered_json params;
};

class ConfMainWindowChannel {
 public:
  // Fires on `bus`; the engine's own bus when none is given.
  explicit ConfMainWindowChannel(EventBus* bus = nullptr);
  ~ConfMainWindowChannel();

  // From the window's set-up to its disposal; the same handler both ways.
  // Unregistering also ends the knowledge-share button events.
  void registerNativeEvent();
  void unRegisterNativeEvent();
  // "event_lum_share_changed" is none of the window's own names: the
  // more-share menu, to which the main engine sends it, asks for it too.
  void registerLumShareButtonEvent();
  static const std::vector<std::string>& getNativeMethods();

  // Parameters that are no JSON object raise HostMessageFormatError
  // ("show_screenshot" takes none), as does a knowledge-share button state
  // naming no button; an unknown name does nothing. The share scale fires
  // a ShareScreenScaleState, "event_lum_share_changed" (understood though
  // not registered) a LUMShareButtonState.
  channels::EncodableValue onReceiveNativeMsg(const std::string& name,
                                              const std::optional<std::string>& params);

 private:
  EventBus& bus_;
  NativeEventHandler handler_;
  bool registered_ = false;
  bool lumShareButtonRegistered_ = false;
};
