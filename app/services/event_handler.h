#pragma once
// Holds one delayed message at a time, so that a delayed evaluation runs at
// most once per window.
#include <cstdint>
#include <map>

#include "platform/engine/future.h"

class EventHandler {
 public:
  struct Message {};
  static constexpr int64_t kMessageId = 56;
  static constexpr int64_t kDelayMs = 2000;

  // Puts message 56, and removes it again 2000 ms later, when the future
  // completes.
  engine::Future<void> postDelay();
  bool isContainMessage() const { return messages_.count(kMessageId) != 0; }

 private:
  std::map<int64_t, Message> messages_;
  std::shared_ptr<EventHandler*> self_ = std::make_shared<EventHandler*>(this);
};
