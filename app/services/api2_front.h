#pragma once
// The host-to-app half of the host API: the app serves these two channels in
// every engine.
#include <functional>

#include "app/services/host_api/host_api_records.h"
#include "platform/channels/binary_messenger.h"
#include "platform/channels/encodable_value.h"

class Api2Front {
 public:
  virtual ~Api2Front() = default;
  // The returned value is the channel's reply, as it is (null for most events).
  virtual channels::EncodableValue toFrontMessage(const NA2FrontMessage& message) = 0;
  virtual void onTCPResponse(const BaseResponse& response) = 0;

  // Installs the handlers of both channels (on the engine's default messenger
  // when none is given); with a null `api`, removes them. A message without
  // its record, or a handler that fails, is reported as an uncaught error and
  // answered with an empty reply.
  static void setup(Api2Front* api, channels::BinaryMessenger* messenger = nullptr);

  // For a toFrontMessage handler whose answer is not ready when it returns:
  // takes the channel's reply of the message being handled, so the channel
  // does not answer at return. The host gets one answer: the first call's
  // value, or null when every copy is dropped uncalled. Empty when no
  // toFrontMessage is being handled.
  using LaterReply = std::function<void(const channels::EncodableValue& answer)>;
  static LaterReply replyLater();
};
