#pragma once
// Per-engine registries through which views and services hear the host
// events that the desktop channel manager receives. Delivery is synchronous,
// in registration order.
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/services/listener_list.h"
#include "platform/channels/encodable_value.h"

// A handler of a host event by name: (event name, parameters text) to the
// value that answers the host (null for none).
using NativeEventSignature = channels::EncodableValue(const std::string& name,
                                                      const std::optional<std::string>& params);
using NativeEventHandler = ListenerRef<NativeEventSignature>;
using CloseWindowListener = ListenerRef<void()>;
using WirelessEventSignature = channels::EncodableValue(const nlohmann::ordered_json& payload);
using WirelessEventListener = ListenerRef<WirelessEventSignature>;

class DesktopEventBroadcast {
 public:
  static std::map<std::string, ListenerList<NativeEventSignature>>& onNativeEventMap();
  static ListenerList<void()>& onClickCloseWindows();
  static ListenerList<WirelessEventSignature>& onWirelessEventList();

  static void registerNativeEvent(const std::string& name, const NativeEventHandler& handler);
  static void registerNativeEvents(const std::vector<std::string>& names,
                                   const NativeEventHandler& handler);
  static void unRegisterNativeEvent(const std::string& name, const NativeEventHandler& handler);
  static void unRegisterNativeEvents(const std::vector<std::string>& names,
                                     const NativeEventHandler& handler);
  static void clearNativeEvent(const std::string& name);
  static void clearNativeEvents(const std::vector<std::string>& names);
  static bool isNativeEventExist(const std::string& name);
  // The last handler's result; null when the name has no handler.
  static channels::EncodableValue fireNativeEvent(const std::string& name,
                                                  const std::optional<std::string>& params);

  static void registerCloseWindowListener(const CloseWindowListener& listener);
  static void unRegisterCloseWindowListener(const CloseWindowListener& listener);
  // True when at least one close listener was registered.
  static bool fireWindowCloseEvent();

  static void registerWirelessListener(const WirelessEventListener& listener);
  static void unRegisterWirelessListener(const WirelessEventListener& listener);
  // The last listener's result; null when there is none.
  static channels::EncodableValue fireWirelessEvent(const nlohmann::ordered_json& payload);
};
