#include "app/services/serial_queue.h"

#include "platform/engine/uncaught_errors.h"

void SerialQueue::_runTask() {
  if (_queue.empty() || _isRunning) return;
  _isRunning = true;
  engine::detach(_runFront());
}

QCoro::Task<void> SerialQueue::_runFront() {
  std::weak_ptr<SerialQueue*> self = _self;
  // The wrapper never throws: the task's error went to its own future.
  auto run = _queue.front().run;
  co_await run();
  auto alive = self.lock();
  if (!alive) co_return;
  _queue.pop_front();
  _isRunning = false;
  _runTask();
}
