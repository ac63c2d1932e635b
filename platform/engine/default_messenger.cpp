#include "platform/engine/default_messenger.h"

#include <stdexcept>

namespace engine {
namespace {

channels::BinaryMessenger* installed = nullptr;

class FollowingMessenger : public channels::BinaryMessenger {
 public:
  void send(const std::string& channel, const uint8_t* message, size_t size,
            channels::BinaryReply reply) const override {
    defaultMessenger().send(channel, message, size, std::move(reply));
  }
  void setMessageHandler(const std::string& channel,
                         channels::BinaryMessageHandler handler) override {
    defaultMessenger().setMessageHandler(channel, std::move(handler));
  }
};

}  // namespace

channels::BinaryMessenger& defaultMessenger() {
  if (!installed) throw std::logic_error("no host messenger installed");
  return *installed;
}

bool hasDefaultMessenger() { return installed != nullptr; }

void setDefaultMessenger(channels::BinaryMessenger* messenger) { installed = messenger; }

}  // namespace engine

namespace engine {

channels::BinaryMessenger& followingMessenger() {
  static FollowingMessenger messenger;
  return messenger;
}

}  // namespace engine
