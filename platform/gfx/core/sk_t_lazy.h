/*
 * SkTLazy wraps std::optional so that a T exists only once init, set or a non-null source pointer
 * supplies one.
 */
#pragma once
// An optional that keeps its value in place (no separate allocation).
#include <optional>
#include <utility>

template <typename T>
class SkTLazy {
 public:
  SkTLazy() = default;
  explicit SkTLazy(const T* src) {
    if (src) value_.emplace(*src);
  }
  SkTLazy(const SkTLazy&) = default;
  SkTLazy(SkTLazy&&) = default;
  SkTLazy& operator=(const SkTLazy&) = default;
  SkTLazy& operator=(SkTLazy&&) = default;

  template <typename... Args>
  T* init(Args&&... args) {
    // Any earlier value is destroyed before the new one is built, so args must not refer to it.
    value_.emplace(std::forward<Args>(args)...);
    return &*value_;
  }
  T* set(const T& src) {
    value_ = src;
    return &*value_;
  }
  T* set(T&& src) {
    value_ = std::move(src);
    return &*value_;
  }
  void reset() { value_.reset(); }
  bool isValid() const { return value_.has_value(); }
  T* get() { return value_ ? &*value_ : nullptr; }
  const T* get() const { return value_ ? &*value_ : nullptr; }
  T* getMaybeNull() { return get(); }
  T* operator->() { return get(); }
  const T* operator->() const { return get(); }
  // Needs a value: dereferencing an empty object is undefined, whereas get() returns null for it.
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }

 private:
  std::optional<T> value_;
};
