#pragma once
// Folds repeated refresh requests into one follow-up run: runs never overlap
// and at least `interval` separates the end of one run from the next.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/engine/future.h"
#include "platform/engine/scheduler.h"

class RefreshLimiter {
 public:
  RefreshLimiter(std::function<QCoro::Task<void>()> refreshFun, int64_t intervalMs,
                 std::optional<int64_t> timeoutMs = std::nullopt);
  // A run in its pause ends with the limiter: its future completes, nothing
  // follows.
  ~RefreshLimiter();
  RefreshLimiter(const RefreshLimiter&) = delete;
  RefreshLimiter& operator=(const RefreshLimiter&) = delete;

  // Completes when this call's run, if it started one, is over. A call during
  // a run only marks a follow-up and completes at once.
  engine::Future<void> runTask();

  bool isRunning = false;
  bool hasPending = false;

 private:
  QCoro::Task<void> refresh();
  // The pause after a run is over.
  void endRun();
  std::string identity() const;

  std::function<QCoro::Task<void>()> refreshFun;
  int64_t interval;
  std::optional<int64_t> timeout;
  // The pause is a timer the limiter owns, not a suspended coroutine: a
  // limiter that goes (or a loop that stops) leaves nothing waiting behind.
  engine::TimerId pause_ = 0;
  engine::Completer<void> run_;
  std::shared_ptr<RefreshLimiter*> self_ = std::make_shared<RefreshLimiter*>(this);
};
