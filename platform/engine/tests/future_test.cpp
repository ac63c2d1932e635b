/*
 * Checks how results and errors travel from a Completer through its futures to coroutines and
 * callbacks, along with withTimeout and detach. Awaiting coroutines resume inside complete(), so
 * the tests read results right after that call without turning a loop. Tests that involve time
 * install a VirtualScheduler through ScopedScheduler, so time moves only when the test moves it.
 */
#include "platform/engine/future.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/engine/testing/virtual_scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace engine {
namespace {

using testing::VirtualScheduler;

QCoro::Task<int> addOne(Future<int> f) { co_return (co_await f) + 1; }

TEST(FutureTest, CompletionResumesEveryAwaiterWithTheValue) {
  Completer<int> c;
  auto a = toFuture(addOne(c.future()));
  auto b = toFuture(addOne(c.future()));
  EXPECT_FALSE(a.isCompleted());
  EXPECT_TRUE(c.complete(41));
  // The first completion wins: this one returns false and its 7 is dropped, so both awaiters get
  // 41 + 1 = 42.
  EXPECT_FALSE(c.complete(7));
  EXPECT_EQ(a.get(), 42);
  EXPECT_EQ(b.get(), 42);
  // Awaiting a completed future does not suspend.
  EXPECT_EQ(toFuture(addOne(c.future())).get(), 42);
}

TEST(FutureTest, ErrorsReachTheAwaiterAndLaterCompletionsAreIgnored) {
  Completer<int> c;
  auto a = toFuture(addOne(c.future()));
  EXPECT_TRUE(c.completeError(std::runtime_error("broken")));
  EXPECT_FALSE(c.complete(1));
  ASSERT_TRUE(a.hasError());
  EXPECT_THROW(a.get(), std::runtime_error);
}

TEST(FutureTest, WithTimeoutPassesAResultInTimeAndFailsOtherwise) {
  struct Case {
    int64_t completeAt;  // -1: never
    bool timesOut;
  };
  // 4999 is the last millisecond that still gets through. At 5000 the completion and the time-out
  // fall due together, and the time-out must win. With -1 no completion is scheduled, so only the
  // time-out can end the wait.
  for (const Case& c : {Case{4999, false}, Case{5000, true}, Case{-1, true}, Case{0, false}}) {
    VirtualScheduler clock(0);
    ScopedScheduler use(clock);
    Completer<std::string> source;
    auto waited = withTimeout(source.future(), 5000);
    if (c.completeAt >= 0) clock.singleShot(c.completeAt, [&] { source.complete("reply"); });
    clock.runUntilIdle();
    ASSERT_TRUE(waited.isCompleted()) << c.completeAt;
    if (c.timesOut) {
      EXPECT_THROW(waited.get(), TimeoutError) << c.completeAt;
    } else {
      EXPECT_EQ(waited.get(), "reply");
      // The time-out timer is gone once the result is in.
      EXPECT_EQ(clock.pendingCount(), 0u);
    }
  }
}

QCoro::Task<void> failLater() {
  co_await engine::delay(10);
  throw std::runtime_error("nobody waits for this");
}

TEST(FutureTest, DetachedTaskErrorsAreReportedAsUncaught) {
  VirtualScheduler clock;
  ScopedScheduler use(clock);
  std::string seen;
  // The handler captures the local seen by reference, so the previous handler has to be put back
  // before this test returns.
  auto previous = setUncaughtErrorHandler([&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      seen = ex.what();
    }
  });
  detach(failLater());
  // The task is still suspended in its 10 ms delay and has not thrown yet.
  EXPECT_EQ(seen, "");
  clock.advance(10);
  EXPECT_EQ(seen, "nobody waits for this");
  setUncaughtErrorHandler(previous);
}

TEST(FutureTest, VoidFutures) {
  Completer<void> c;
  auto f = c.future();
  int calls = 0;
  f.onComplete([&] { ++calls; });
  EXPECT_TRUE(c.complete());
  EXPECT_EQ(calls, 1);
  EXPECT_NO_THROW(f.get());
  f.onComplete([&] { ++calls; });  // already complete: runs at once
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace engine
