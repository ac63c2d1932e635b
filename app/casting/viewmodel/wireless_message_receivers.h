#pragma once
// The casting main page's host commands: the "wireless_event" messages the
// host sends the page the app draws itself (window close, sleep, volume),
// and the one it sends through the engine's general dispatch (stop every
// cast). A message is {"cmd", "data"}; an unknown command does nothing.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/services/host_message_receiver.h"

// The envelope of a host casting command; "data" absent reads as {}.
struct WirelessEventParams {
  std::optional<std::string> cmd;
  nlohmann::ordered_json data;

  static WirelessEventParams fromMap(const nlohmann::ordered_json& map);
  nlohmann::ordered_json toJson() const;
};

// The main page's window commands.
class WirelessFLogic {
 public:
  // While casting, asks first (on the page) and on Confirm stops every cast
  // and closes; not casting, closes at once.
  static void closeWindow();
  // The computer sleeps: a mirror cast cannot go on, an extend cast can.
  static void osSleep();
};

class WirelessMessageDesktopReceiverF {
 public:
  // Errors are logged, never passed on.
  void receiveMessage(const nlohmann::ordered_json& value);
};

// Sits in the engine's wireless slot; the params are the JSON text of the
// command.
class WirelessMessageReceiver : public HostMessageReceiver {
 public:
  void onReceiveMsg(const NA2FrontMessage& message) override;
  void receiveMessage(const nlohmann::ordered_json& value);
};
