#pragma once
// Folds repeated refresh requests into one follow-up run: runs never overlap
// and at least `interval` separates the end of one run from the next.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/engine/future.h"

class RefreshLimiter {
 public:
  RefreshLimiter(std::function<QCoro::Task<void>()> refreshFun, int64_t intervalMs,
                 std::optional<int64_t> timeoutMs = std::nullopt);

  // Completes when this call's run, if it started one, is over. A call during
  // a run only marks a follow-up and completes at once.
  engine::Future<void> runTask();

  bool isRunning = false;
  bool hasPending = false;

 private:
  QCoro::Task<void> refresh();
  std::string identity() const;

  std::function<QCoro::Task<void>()> refreshFun;
  int64_t interval;
  std::optional<int64_t> timeout;
  std::shared_ptr<RefreshLimiter*> self_ = std::make_shared<RefreshLimiter*>(this);
};
