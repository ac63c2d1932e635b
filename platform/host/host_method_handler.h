#pragma once
// Serves a method channel of the standard method codec from a host-side
// function that answers synchronously.
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/channels/method_channel.h"
#include "platform/host/channel_registry.h"

namespace devhost {

// Thrown by a method to answer with the error envelope.
class HostMethodError : public std::runtime_error {
 public:
  HostMethodError(std::string code, const std::string& message)
      : std::runtime_error(message), code_(std::move(code)) {}
  const std::string& code() const { return code_; }

 private:
  std::string code_;
};

// Returns the result; nullopt means the method is not implemented.
using HostMethod = std::function<std::optional<channels::EncodableValue>(
    EngineId engine, const channels::MethodCall& call)>;

// A malformed call is answered with the error code "bad_call".
HostChannelHandler methodHandler(HostMethod method);

}  // namespace devhost
