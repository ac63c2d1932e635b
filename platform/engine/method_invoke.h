#pragma once
// A method call to a plugin of the host, awaited: its result, its error
// triple, or neither when nobody answered it.
#include <qcoro/qcorotask.h>

#include <optional>
#include <string>

#include "platform/channels/encodable_value.h"
#include "platform/channels/method_channel.h"

namespace engine {

struct MethodOutcome {
  std::optional<channels::EncodableValue> result;
  std::optional<channels::MethodError> error;
  bool answered() const { return result || error; }
};

QCoro::Task<MethodOutcome> invokeMethod(const channels::MethodChannel& channel, std::string method,
                                        channels::EncodableValue arguments);

}  // namespace engine
