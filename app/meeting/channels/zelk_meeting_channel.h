#pragma once
// The meeting host API of the engine: commands to the host (toHostCommand)
// and the host's meeting commands to this engine (toFrontCommand), which
// every listener hears in registration order.
#include <qcoro/qcorotask.h>

#include <memory>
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

class ZelkMeetingChannelListener {
 public:
  virtual ~ZelkMeetingChannelListener() = default;
  virtual void toFrontCommand(const std::string& command,
                              const channels::EncodableValue& params) = 0;
};

class ZelkMeetingChannel {
 public:
  // Created at first use; creation installs the handlers of the meeting app
  // API on the engine's messenger.
  static ZelkMeetingChannel& instance();
  static bool exists();

  // Held weakly; a listener that is gone is skipped and dropped.
  void registerListener(std::weak_ptr<ZelkMeetingChannelListener> listener);
  // Completes when the host has replied; its error triple (or no reply)
  // raises HostChannelError.
  static QCoro::Task<void> toHostCommand(std::string command, channels::EncodableValue params);

  // Serves the meeting app API on the engine's current messenger; creation
  // does this once.
  void installHandlers();

  // Hands a command of the host to every live listener, in order.
  void deliver(const std::string& command, const channels::EncodableValue& params);

 private:
  ZelkMeetingChannel();
  std::vector<std::weak_ptr<ZelkMeetingChannelListener>> listeners_;
};
