#pragma once
// Two in-memory messenger ends joined back to back, for tests: what one end
// sends reaches the handlers of the other, and replies travel back.
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/channels/binary_messenger.h"

namespace channels::testing {

class LoopbackMessenger {
 public:
  enum class Delivery {
    immediate,  // messages and replies are delivered inside send() and reply()
    queued,     // they wait until runPending(), as over a real transport
  };

  class End : public BinaryMessenger {
   public:
    void send(const std::string& channel, const uint8_t* message, size_t size,
              BinaryReply reply = nullptr) const override;
    void setMessageHandler(const std::string& channel, BinaryMessageHandler handler) override;
    bool hasHandler(const std::string& channel) const { return handlers_.count(channel) != 0; }
    // Messages this end has sent, per channel.
    size_t sentCount(const std::string& channel) const;

   private:
    friend class LoopbackMessenger;
    void deliver(const std::string& channel, ByteBuffer message, BinaryReply reply) const;
    LoopbackMessenger* owner_ = nullptr;
    End* peer_ = nullptr;
    std::map<std::string, BinaryMessageHandler> handlers_;
    mutable std::map<std::string, size_t> sent_;
  };

  explicit LoopbackMessenger(Delivery delivery = Delivery::immediate);
  LoopbackMessenger(const LoopbackMessenger&) = delete;
  LoopbackMessenger& operator=(const LoopbackMessenger&) = delete;

  End& first() { return first_; }
  End& second() { return second_; }

  // Delivers queued messages and replies, including those they cause, until
  // none is left. Returns how many were delivered.
  size_t runPending();
  size_t pendingCount() const { return queue_->size(); }

 private:
  void post(std::function<void()> task);
  Delivery delivery_;
  // Shared with the reply closures, which may outlive a test's messenger.
  std::shared_ptr<std::deque<std::function<void()>>> queue_;
  End first_;
  End second_;
};

}  // namespace channels::testing
