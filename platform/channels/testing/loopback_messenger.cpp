/*
 * Joins two messenger ends in memory, so that a send on one runs the handler registered on the
 * other. A send wraps its message in a task for post, which runs it at once or queues it for
 * runPending, depending on the delivery mode; answers make the same choice on the way back. Both
 * ends use the owner's one queue, so queued messages and replies run in the order they were
 * posted.
 */
#include "platform/channels/testing/loopback_messenger.h"

#include <utility>

namespace channels::testing {

LoopbackMessenger::LoopbackMessenger(Delivery delivery)
    : delivery_(delivery), queue_(std::make_shared<std::deque<std::function<void()>>>()) {
  first_.owner_ = this;
  first_.peer_ = &second_;
  second_.owner_ = this;
  second_.peer_ = &first_;
}

void LoopbackMessenger::post(std::function<void()> task) {
  if (delivery_ == Delivery::immediate) {
    task();
  } else {
    queue_->push_back(std::move(task));
  }
}

size_t LoopbackMessenger::runPending() {
  size_t count = 0;
  while (!queue_->empty()) {
    // The task leaves the queue before it runs, since it may push more tasks onto the same queue.
    auto task = std::move(queue_->front());
    queue_->pop_front();
    task();
    ++count;
  }
  return count;
}

void LoopbackMessenger::End::send(const std::string& channel, const uint8_t* message, size_t size,
                                  BinaryReply reply) const {
  ++sent_[channel];
  // The sender's buffer is its own: the message travels as a copy.
  ByteBuffer copy(message, message + size);
  owner_->post([peer = peer_, channel, copy = std::move(copy), reply = std::move(reply)]() mutable {
    peer->deliver(channel, std::move(copy), std::move(reply));
  });
}

void LoopbackMessenger::End::deliver(const std::string& channel, ByteBuffer message,
                                     BinaryReply reply) const {
  BinaryReply back;
  if (reply) {
    auto queue = owner_->queue_;
    // The mode is copied so that the closure never has to reach back to the owner.
    bool queued = owner_->delivery_ == Delivery::queued;
    back = [queue, queued, reply = std::move(reply)](const uint8_t* data, size_t size) {
      ByteBuffer answer(data, data + size);
      if (queued) {
        queue->push_back(
            [reply, answer = std::move(answer)] { reply(answer.data(), answer.size()); });
      } else {
        reply(answer.data(), answer.size());
      }
    };
  }
  auto it = handlers_.find(channel);
  if (it == handlers_.end()) {
    // Without a handler a waiting sender still gets its reply, with size 0.
    if (back) back(nullptr, 0);
    return;
  }
  // A copy, so that a handler may replace itself while it runs.
  BinaryMessageHandler handler = it->second;
  // The handler can call its reply without testing it, even when the sender passed none.
  if (!back) back = [](const uint8_t*, size_t) {};
  handler(message.data(), message.size(), std::move(back));
}

void LoopbackMessenger::End::setMessageHandler(const std::string& channel,
                                               BinaryMessageHandler handler) {
  if (handler) {
    handlers_[channel] = std::move(handler);
  } else {
    handlers_.erase(channel);
  }
}

size_t LoopbackMessenger::End::sentCount(const std::string& channel) const {
  auto it = sent_.find(channel);
  return it == sent_.end() ? 0 : it->second;
}

}  // namespace channels::testing
