#include "app/services/refresh_limiter.h"

#include <cstdio>
#include <exception>

#include "app/services/log_util.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

RefreshLimiter::RefreshLimiter(std::function<QCoro::Task<void>()> refreshFun, int64_t intervalMs,
                               std::optional<int64_t> timeoutMs)
    : refreshFun(std::move(refreshFun)), interval(intervalMs), timeout(timeoutMs) {}

std::string RefreshLimiter::identity() const {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%p", static_cast<const void*>(this));
  return buffer;
}

engine::Future<void> RefreshLimiter::runTask() {
  if (isRunning) {
    hasPending = true;
    engine::Completer<void> done;
    done.complete();
    return done.future();
  }
  hasPending = false;
  return engine::toFuture(refresh());
}

QCoro::Task<void> RefreshLimiter::refresh() {
  std::weak_ptr<RefreshLimiter*> alive = self_;
  isRunning = true;
  try {
    engine::Future<void> run = engine::toFuture(refreshFun());
    if (timeout) {
      try {
        co_await engine::withTimeout(run, *timeout);
      } catch (const engine::TimeoutError&) {
        // The refresh goes on unobserved; its own error, if any, is dropped
        // with it.
        LogUtil::error("RefreshLimiter", identity() + " refresh timeout refreshFun");
      }
    } else {
      co_await run;
    }
  } catch (...) {
    LogUtil::error("RefreshLimiter", identity() + " refresh refreshFun error: " +
                                         engine::describeError(std::current_exception()));
  }
  if (!alive.lock()) co_return;
  co_await engine::delay(interval);
  if (!alive.lock()) co_return;
  isRunning = false;
  if (hasPending) runTask();
}
