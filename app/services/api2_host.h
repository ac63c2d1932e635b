#pragma once
// The app's side of the host API: app-to-host calls on their own channels,
// each answered by a reply envelope: [result] for success, [code, message,
// details] for failure.
#include <qcoro/qcorotask.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/services/host_api/host_api_records.h"
#include "platform/channels/binary_messenger.h"
#include "platform/channels/encodable_value.h"

inline constexpr char kApi2HostToHostMessage[] = "dev.front.hostapi.Api2Host.toHostMessage";
inline constexpr char kApi2HostSendCommand[] = "dev.front.hostapi.Api2Host.sendCommand";
inline constexpr char kApi2HostRegisterReceiver[] = "dev.front.hostapi.Api2Host.registerReceiver";
inline constexpr char kApi2HostGetUsersInfoWith[] = "dev.front.hostapi.Api2Host.getUsersInfoWith";
inline constexpr char kApi2FrontToFrontMessage[] = "dev.front.hostapi.Api2Front.toFrontMessage";
inline constexpr char kApi2FrontOnTCPResponse[] = "dev.front.hostapi.Api2Front.onTCPResponse";

// The host answered with the error triple, or did not answer at all
// ("channel-error").
class HostChannelError : public std::runtime_error {
 public:
  HostChannelError(std::string code, std::optional<std::string> message,
                   channels::EncodableValue details = {});
  const std::string code;
  const std::optional<std::string> message;
  const channels::EncodableValue details;
};

// A reply that is neither envelope: not a list, an empty list, two elements,
// or a triple whose code is not a text.
class MalformedHostReply : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The host answered with a value of another type than the request defines.
class HostAnswerTypeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Holds no state: any module may keep its own instance.
class Api2Host {
 public:
  // Without a messenger, each call uses the engine's default one.
  explicit Api2Host(channels::BinaryMessenger* messenger = nullptr) : messenger_(messenger) {}

  QCoro::Task<channels::EncodableValue> toHostMessage(Front2NAMessage message);
  QCoro::Task<void> sendCommand(BaseCommand command);
  QCoro::Task<void> registerReceiver(std::vector<std::string> keys);

 private:
  QCoro::Task<channels::EncodableValue> call(const char* channel, channels::EncodableValue arg);
  channels::BinaryMessenger* messenger_;
};

// Sends the arguments on a host-implemented channel (the default messenger
// when `messenger` is null) and unpacks the reply envelope: the result, or
// HostChannelError for the error triple and for no reply at all.
QCoro::Task<channels::EncodableValue> callHostChannel(channels::BinaryMessenger* messenger,
                                                      const char* channel,
                                                      channels::EncodableList args);

// The short type name of a host value, for log lines ("int", "String", ...).
std::string hostValueTypeName(const channels::EncodableValue& value);
// A host value written out for a log line.
std::string hostValueText(const channels::EncodableValue& value);
