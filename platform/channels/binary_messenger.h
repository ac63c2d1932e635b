#pragma once
// Named binary channels between an engine and the host. Payloads are opaque
// bytes; codecs sit above this interface.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace channels {

using ByteBuffer = std::vector<uint8_t>;

// Called once with the reply bytes. An empty reply (size 0) means that nobody
// answered: no handler on that channel, or a handler that replied with nothing.
using BinaryReply = std::function<void(const uint8_t* data, size_t size)>;

// Handles one incoming message; must call `reply` exactly once, now or later.
using BinaryMessageHandler =
    std::function<void(const uint8_t* message, size_t size, BinaryReply reply)>;

class BinaryMessenger {
 public:
  virtual ~BinaryMessenger() = default;

  // Sends a message on a channel. `reply` may be empty when no answer is wanted.
  virtual void send(const std::string& channel, const uint8_t* message, size_t size,
                    BinaryReply reply = nullptr) const = 0;

  // Installs (or, with an empty handler, removes) the handler of a channel.
  virtual void setMessageHandler(const std::string& channel, BinaryMessageHandler handler) = 0;
};

}  // namespace channels
