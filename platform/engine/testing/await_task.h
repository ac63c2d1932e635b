#pragma once
// Runs a task to its end on a test's virtual clock and gives its result (or
// rethrows its error).
#include <qcoro/qcorotask.h>

#include <stdexcept>
#include <type_traits>

#include "platform/engine/future.h"
#include "platform/engine/testing/virtual_scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace engine::testing {

// Throws std::logic_error when the task is still waiting once no timer is left.
template <typename T>
T awaitTask(VirtualScheduler& clock, QCoro::Task<T> task) {
  Completer<T> done;
  detach([](QCoro::Task<T> t, Completer<T> d) -> QCoro::Task<> {
    try {
      if constexpr (std::is_void_v<T>) {
        co_await std::move(t);
        d.complete();
      } else {
        d.complete(co_await std::move(t));
      }
    } catch (...) {
      d.completeError(std::current_exception());
    }
  }(std::move(task), done));
  clock.runUntilIdle();
  if (!done.isCompleted()) throw std::logic_error("the task did not finish");
  if constexpr (std::is_void_v<T>) {
    done.future().get();
  } else {
    return done.future().get();
  }
}

}  // namespace engine::testing
