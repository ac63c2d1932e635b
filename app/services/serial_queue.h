#pragma once
// Runs asynchronous tasks strictly one after another, in the order added.
#include <qcoro/qcorotask.h>

#include <deque>
#include <functional>
#include <memory>
#include <utility>

#include "platform/engine/future.h"

class SerialQueue {
 public:
  // The future completes with the task's result or error; a failing task does
  // not stop the ones after it.
  template <typename T>
  engine::Future<T> addTask(std::function<QCoro::Task<T>()> task);

  bool isRunning() const { return _isRunning; }
  size_t pendingCount() const { return _queue.size(); }

 private:
  // A queued task, type-erased: starts the work and settles its completer.
  struct _SerialQueueTask {
    std::function<QCoro::Task<void>()> run;
  };
  void _runTask();
  QCoro::Task<void> _runFront();

  std::deque<_SerialQueueTask> _queue;
  bool _isRunning = false;
  // Lets a run that outlives the queue notice it.
  std::shared_ptr<SerialQueue*> _self = std::make_shared<SerialQueue*>(this);
};

template <typename T>
engine::Future<T> SerialQueue::addTask(std::function<QCoro::Task<T>()> task) {
  engine::Completer<T> completer;
  _queue.push_back({[task = std::move(task), completer]() -> QCoro::Task<void> {
    try {
      if constexpr (std::is_void_v<T>) {
        co_await task();
        completer.complete();
      } else {
        completer.complete(co_await task());
      }
    } catch (...) {
      completer.completeError(std::current_exception());
    }
  }});
  _runTask();
  return completer.future();
}
