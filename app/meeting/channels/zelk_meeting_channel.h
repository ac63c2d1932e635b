#pragma once
// The meeting host API of the engine: commands to the host (toHostCommand,
// toHostWithResponse) and the host's meeting commands to this engine
// (toFrontCommand, heard by every listener in registration order, and
// toFrontWithResponse, answered by the one listener registered for it).
#include <qcoro/qcorotask.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/channels/encodable_value.h"

inline constexpr char kMeetingToHostCommand[] =
    "dev.front.hostapi.ZelkMeetingMainHostApi.toHostCommand";
inline constexpr char kMeetingToHostWithResponse[] =
    "dev.front.hostapi.ZelkMeetingMainHostApi.toHostWithResponse";
inline constexpr char kMeetingToFrontCommand[] =
    "dev.front.hostapi.ZelkMeetingMainFrontApi.toFrontCommand";
inline constexpr char kMeetingToFrontWithResponse[] =
    "dev.front.hostapi.ZelkMeetingMainFrontApi.toFrontWithResponse";

// Every operation has an empty default.
class ZelkMeetingChannelListener {
 public:
  virtual ~ZelkMeetingChannelListener() = default;
  virtual void toFrontCommand(const std::string& /*command*/,
                              const channels::EncodableValue& /*params*/) {}
  // The answer to a host request; null unless overridden.
  virtual QCoro::Task<channels::EncodableValue> toFrontCommandWithResponse(
      std::string command, channels::EncodableValue params);
  // The requests this listener answers.
  virtual std::vector<std::string> getExpectedResponseCommandKey() const { return {}; }
  // The listener's text form in log lines.
  virtual std::string listenerText() const { return "ZelkMeetingChannelListener"; }
};

class ZelkMeetingChannel {
 public:
  static constexpr char kTag[] = "ZelkMeetingChannel";

  // Created at first use; creation installs the handlers of the meeting app
  // API on the engine's messenger.
  static ZelkMeetingChannel& instance();
  static bool exists();

  // Held weakly and in order; registering twice means hearing twice. Also
  // maps each of the listener's response keys to it (a later one replaces).
  void registerListener(std::weak_ptr<ZelkMeetingChannelListener> listener);
  // Drops the listener, the gone ones, and the response keys it reports.
  void unregisterListener(const ZelkMeetingChannelListener* listener);

  // Completes when the host has replied; its error triple (or no reply)
  // raises HostChannelError.
  static QCoro::Task<void> toHostCommand(std::string command, channels::EncodableValue params);
  // For callers that do not wait: a failure is the engine's uncaught error.
  static void sendToHostCommand(std::string command, channels::EncodableValue params);
  // The host's answer map, or null.
  static QCoro::Task<channels::EncodableValue> toHostWithResponse(std::string command,
                                                                  channels::EncodableValue params);

  // Serves the meeting app API on the engine's current messenger; creation
  // does this once.
  void installHandlers();

  // The host's command to every live listener of the list as it stood when
  // the command came; a null command reaches nobody.
  void toFrontCommand(const std::optional<std::string>& command,
                      const channels::EncodableValue& params);
  // The answer of the listener registered for the command, else null.
  QCoro::Task<channels::EncodableValue> toFrontWithResponse(std::optional<std::string> command,
                                                            channels::EncodableValue params);
  // Same as toFrontCommand with a command.
  void deliver(const std::string& command, const channels::EncodableValue& params) {
    toFrontCommand(command, params);
  }

 private:
  ZelkMeetingChannel();
  std::vector<std::weak_ptr<ZelkMeetingChannelListener>> listeners_;
  std::map<std::string, std::weak_ptr<ZelkMeetingChannelListener>> responseListeners_;
};
