#include "app/services/refresh_limiter.h"

#include <cstdio>
#include <exception>

#include "app/services/log_util.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

RefreshLimiter::RefreshLimiter(std::function<QCoro::Task<void>()> refreshFun, int64_t intervalMs,
                               std::optional<int64_t> timeoutMs)
    : refreshFun(std::move(refreshFun)), interval(intervalMs), timeout(timeoutMs) {}

RefreshLimiter::~RefreshLimiter() {
  if (pause_) engine::Scheduler::current().cancel(pause_);
  run_.complete();
}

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
  isRunning = true;
  run_ = engine::Completer<void>();
  const engine::Future<void> done = run_.future();
  engine::detach(refresh());
  return done;
}

void RefreshLimiter::endRun() {
  pause_ = 0;
  isRunning = false;
  const engine::Completer<void> run = run_;
  if (hasPending) runTask();
  run.complete();
}

QCoro::Task<void> RefreshLimiter::refresh() {
  std::weak_ptr<RefreshLimiter*> alive = self_;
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
  pause_ = engine::Scheduler::current().singleShot(interval, [alive] {
    if (const auto self = alive.lock()) (*self)->endRun();
  });
}
