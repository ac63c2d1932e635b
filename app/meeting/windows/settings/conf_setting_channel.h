#pragma once
// The settings window's host events: the host's snapshot and its later
// changes go out on the engine's event bus as their two records.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/services/event_bus.h"
#include "app/shell/desktop_event_broadcast.h"

struct ConfSettingSyncEvent {
  nlohmann::ordered_json map;
};

struct ConfSettingChangeEvent {
  nlohmann::ordered_json map;
};

class ConfSettingChannel {
 public:
  static constexpr char kSyncEvent[] = "conf_setting_sync_event";
  static constexpr char kChangeEvent[] = "conf_setting_change_event";

  explicit ConfSettingChannel(EventBus& eventBus) : eventBus_(eventBus) {}
  // Unregisters, so no host event reaches a channel that is gone.
  ~ConfSettingChannel();
  ConfSettingChannel(const ConfSettingChannel&) = delete;
  ConfSettingChannel& operator=(const ConfSettingChannel&) = delete;

  void registerNativeEvent();
  // A message that is not JSON text fires nothing and fails back to the
  // host; a missing message counts as "" and so fails too.
  channels::EncodableValue onReceiveNativeMsg(const std::string& event,
                                              const std::optional<std::string>& message);

 private:
  EventBus& eventBus_;
  NativeEventHandler handler_;
};
