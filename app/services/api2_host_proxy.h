#pragma once
// The counted way to the host: what goes through here is recorded by the
// channel monitor (log lines excepted), and commands get their sequence
// number from the host.
#include <qcoro/qcorotask.h>

#include <memory>

#include "app/services/host_api/host_api_records.h"
#include "platform/channels/encodable_value.h"

class BaseWrapperCommand;

class Api2HostProxy {
 public:
  static Api2HostProxy& getInstance();

  QCoro::Task<channels::EncodableValue> toHostMessage(Front2NAMessage message, bool isLog = false);
  // Fills in the seq from the host when the command has none, then sends it
  // through the TCP channel and returns the reply.
  QCoro::Task<BaseResponse> sendCommand(std::shared_ptr<BaseWrapperCommand> command);
};

// The length of a text as the monitor counts it: UTF-16 code units.
int64_t utf16Length(const std::string& utf8);
