#pragma once
// Runs a task to its end on the test's virtual clock and gives its result
// (or rethrows its error).
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <type_traits>

#include "platform/engine/future.h"
#include "platform/engine/testing/virtual_scheduler.h"
#include "platform/engine/uncaught_errors.h"

template <typename T>
T awaitTask(engine::testing::VirtualScheduler& clock, QCoro::Task<T> task) {
  engine::Completer<T> done;
  engine::detach([](QCoro::Task<T> t, engine::Completer<T> d) -> QCoro::Task<> {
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
  EXPECT_TRUE(done.isCompleted());
  if constexpr (std::is_void_v<T>) {
    done.future().get();
  } else {
    return done.future().get();
  }
}
