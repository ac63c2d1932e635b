#pragma once
// Every wait of the card engine for the host is bounded: after
// kHostWaitLimitMs the wait ends with engine::TimeoutError, logged under the
// caller's tag and name.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <string>

#include "app/services/log_util.h"
#include "platform/engine/future.h"

inline constexpr int64_t kHostWaitLimitMs = 60000;

template <typename T>
QCoro::Task<T> boundedHostWait(QCoro::Task<T> task, std::string tag, std::string name) {
  try {
    co_return co_await engine::withTimeout(engine::toFuture(std::move(task)), kHostWaitLimitMs);
  } catch (const engine::TimeoutError&) {
    LogUtil::error(tag, name + " timeout after " + std::to_string(kHostWaitLimitMs) + " ms");
    throw;
  }
}
