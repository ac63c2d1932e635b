#pragma once
// Where errors that nobody awaits end up: the engine's exception catcher
// installs its handler here; until then they go to the console.
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <string>
#include <utility>

namespace engine {

using UncaughtErrorHandler = std::function<void(std::exception_ptr)>;

// Returns the previous handler. An empty handler restores the console one.
UncaughtErrorHandler setUncaughtErrorHandler(UncaughtErrorHandler handler);
void reportUncaught(std::exception_ptr error) noexcept;
// The error's what() text ("unknown error" for a non-standard one).
std::string describeError(std::exception_ptr error);

namespace detail {
template <typename T>
QCoro::Task<> watchDetached(QCoro::Task<T> task) {
  try {
    co_await task;
  } catch (...) {
    reportUncaught(std::current_exception());
  }
}
}  // namespace detail

// Lets a task run on without an awaiter; its error, if any, is reported as
// uncaught rather than lost.
template <typename T>
void detach(QCoro::Task<T>&& task) {
  detail::watchDetached(std::move(task));
}

}  // namespace engine
