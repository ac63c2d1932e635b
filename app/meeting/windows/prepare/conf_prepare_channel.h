#pragma once
// The prepare window's host events: device and invitee changes go out on
// the engine's event bus, toasts are shown.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/services/event_bus.h"
#include "app/shell/desktop_event_broadcast.h"

struct ConfPrepareChangeEvent {
  nlohmann::ordered_json map;
};

class ConfPrepareChannel {
 public:
  explicit ConfPrepareChannel(EventBus& eventBus) : eventBus_(eventBus) {}
  ~ConfPrepareChannel();
  ConfPrepareChannel(const ConfPrepareChannel&) = delete;
  ConfPrepareChannel& operator=(const ConfPrepareChannel&) = delete;

  void registerNativeEvent();
  channels::EncodableValue onReceiveNativeMsg(const std::string& event,
                                              const std::optional<std::string>& params);

 private:
  EventBus& eventBus_;
  NativeEventHandler handler_;
};
