#pragma once
// One-shot results that several coroutines may await: the engine's form of a
// completer and its future. Completion resumes the awaiting coroutines at once,
// on the completing call's stack; everything stays on the engine's one loop.
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/engine/scheduler.h"

namespace engine {

// A wait that ran out of time.
class TimeoutError : public std::runtime_error {
 public:
  explicit TimeoutError(int64_t ms)
      : std::runtime_error("timed out after " + std::to_string(ms) + " ms"), ms_(ms) {}
  int64_t ms() const { return ms_; }

 private:
  int64_t ms_;
};

namespace detail {

template <typename T>
using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <typename T>
struct FutureState {
  std::variant<std::monostate, Stored<T>, std::exception_ptr> result;
  std::vector<std::coroutine_handle<>> waiters;
  std::vector<std::function<void()>> callbacks;

  bool done() const { return result.index() != 0; }

  // Copies the lists first: a resumed waiter may complete, await or drop
  // anything, this state included.
  static void settle(const std::shared_ptr<FutureState>& self) {
    auto waiters = std::move(self->waiters);
    auto callbacks = std::move(self->callbacks);
    self->waiters.clear();
    self->callbacks.clear();
    for (auto& cb : callbacks) cb();
    for (auto handle : waiters) handle.resume();
  }
};

}  // namespace detail

template <typename T>
class Completer;

template <typename T>
class Future {
 public:
  Future() = default;

  bool valid() const { return state_ != nullptr; }
  bool isCompleted() const { return state_ && state_->done(); }
  bool hasError() const {
    return state_ && std::holds_alternative<std::exception_ptr>(state_->result);
  }

  // Runs `fn` once the future completes (at once when it already has).
  void onComplete(std::function<void()> fn) const {
    if (state_->done()) {
      fn();
    } else {
      state_->callbacks.push_back(std::move(fn));
    }
  }

  // The result of a completed future; rethrows its error.
  detail::Stored<T> get() const {
    if (auto* error = std::get_if<std::exception_ptr>(&state_->result)) {
      std::rethrow_exception(*error);
    }
    return std::get<1>(state_->result);
  }

  auto operator co_await() const noexcept {
    struct Awaiter {
      std::shared_ptr<detail::FutureState<T>> state;
      bool await_ready() const noexcept { return state->done(); }
      void await_suspend(std::coroutine_handle<> handle) { state->waiters.push_back(handle); }
      T await_resume() const {
        if (auto* error = std::get_if<std::exception_ptr>(&state->result)) {
          std::rethrow_exception(*error);
        }
        if constexpr (!std::is_void_v<T>) return std::get<1>(state->result);
      }
    };
    return Awaiter{state_};
  }

 private:
  friend class Completer<T>;
  template <typename U>
  friend Future<U> withTimeout(const Future<U>& future, int64_t ms);
  explicit Future(std::shared_ptr<detail::FutureState<T>> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::FutureState<T>> state_;
};

template <typename T>
class Completer {
 public:
  Completer() : state_(std::make_shared<detail::FutureState<T>>()) {}

  Future<T> future() const { return Future<T>(state_); }
  bool isCompleted() const { return state_->done(); }

  // Each returns false, and changes nothing, when already completed.
  template <typename U = T>
  requires(!std::is_void_v<U>) bool complete(U value) const {
    if (state_->done()) return false;
    auto state = state_;
    state->result.template emplace<1>(std::move(value));
    detail::FutureState<T>::settle(state);
    return true;
  }
  template <typename U = T>
  requires std::is_void_v<U>
  bool complete() const {
    if (state_->done()) return false;
    auto state = state_;
    state->result.template emplace<1>();
    detail::FutureState<T>::settle(state);
    return true;
  }
  bool completeError(std::exception_ptr error) const {
    if (state_->done()) return false;
    auto state = state_;
    state->result.template emplace<2>(std::move(error));
    detail::FutureState<T>::settle(state);
    return true;
  }
  template <typename E>
  bool completeError(E error) const {
    return completeError(std::make_exception_ptr(std::move(error)));
  }

  bool operator==(const Completer& other) const { return state_ == other.state_; }

 private:
  std::shared_ptr<detail::FutureState<T>> state_;
};

// The same result, or TimeoutError when `future` has not completed within
// `ms` on the process-wide scheduler. The wait ends; the work behind `future`
// is not stopped.
template <typename T>
Future<T> withTimeout(const Future<T>& future, int64_t ms) {
  Completer<T> out;
  const TimerId timer =
      Scheduler::current().singleShot(ms, [out, ms] { out.completeError(TimeoutError(ms)); });
  // The callback lives in the future's own state: holding the future there
  // would keep a future that never completes alive for good.
  std::weak_ptr<detail::FutureState<T>> weak = future.state_;
  future.onComplete([out, weak, timer] {
    // Timer ids are unique across schedulers, so this is safe after a swap.
    Scheduler::current().cancel(timer);
    const std::shared_ptr<detail::FutureState<T>> state = weak.lock();
    if (!state) return;
    const Future<T> future(state);
    try {
      if constexpr (std::is_void_v<T>) {
        future.get();
        out.complete();
      } else {
        out.complete(future.get());
      }
    } catch (...) {
      out.completeError(std::current_exception());
    }
  });
  return out.future();
}

}  // namespace engine

#include <qcoro/qcorotask.h>

namespace engine {

namespace detail {
template <typename T>
QCoro::Task<> settleFrom(QCoro::Task<T> task, Completer<T> out) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await task;
      out.complete();
    } else {
      out.complete(co_await task);
    }
  } catch (...) {
    out.completeError(std::current_exception());
  }
}
}  // namespace detail

// Runs a task on and gives its outcome as a future, for callers (and tests)
// that are not coroutines.
template <typename T>
Future<T> toFuture(QCoro::Task<T>&& task) {
  Completer<T> out;
  detail::settleFrom(std::move(task), out);
  return out.future();
}

}  // namespace engine
