#pragma once
// The casting main page's host commands: the "wireless_event" messages the
// host sends the page the app draws itself (window close, sleep, volume),
// and the one it sends through the engine's general dispatch (stop every
// cast). A message is {"cmd", "data"}; an unknown command does nothing.
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "app/casting/model/casting_host_records.h"
#include "app/services/host_message_receiver.h"
#include "platform/channels/encodable_value.h"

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
  // A command's errors are logged; a "data" that is no object throws
  // HostMessageFormatError.
  void receiveMessage(const nlohmann::ordered_json& value);
};

// The host-drawn casting window's commands: the host draws the controls and
// tells the app logic what the user did. A new receiver serves each message.
class WirelessMessageDesktopReceiverFe {
 public:
  // The answer's JSON text, or none: for commands without one, unknown
  // commands, messages that are no command, and commands that failed
  // (logged). A "data" that is no object fails the task with
  // HostMessageFormatError.
  QCoro::Task<std::optional<std::string>> receiveMessage(nlohmann::ordered_json value);
  // For the desk-event route: the answer of a command that completes at
  // once; an awaited command takes the host's reply and answers when it
  // ends. A "data" that is no object throws here, before any command runs.
  static channels::EncodableValue answer(const nlohmann::ordered_json& value);
};

// The box's sound-wave casting as the host reports it; only logged here.
class WirelessSonicLogic {
 public:
  static void waveListenResult(const std::optional<std::string>& code);
  static void waveStatusChange(std::optional<int64_t> status);
};

// Sits in the engine's wireless slot; the params are the JSON text of the
// command.
class WirelessMessageReceiver : public HostMessageReceiver {
 public:
  void onReceiveMsg(const NA2FrontMessage& message) override;
  void receiveMessage(const nlohmann::ordered_json& value);
};
