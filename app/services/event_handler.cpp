/*
 * Erases the message from a one-shot timer that checks the handler still lives, and completes the
 * future either way.
 */
#include "app/services/event_handler.h"

#include "platform/engine/scheduler.h"

engine::Future<void> EventHandler::postDelay() {
  messages_[kMessageId] = Message{};
  engine::Completer<void> done;
  std::weak_ptr<EventHandler*> alive = self_;
  engine::Scheduler::current().singleShot(kDelayMs, [this, alive, done] {
    if (alive.lock()) messages_.erase(kMessageId);
    done.complete();
  });
  return done.future();
}
