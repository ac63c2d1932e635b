#pragma once
// An observable value: setting a different value tells the listeners at
// once, setting the same value does nothing.
#include <functional>
#include <utility>
#include <vector>

template <class T>
class ValueHolder {
 public:
  using Listener = std::function<void(const T&)>;
  explicit ValueHolder(T initial = T()) : value_(std::move(initial)) {}
  ValueHolder(const ValueHolder&) = delete;
  ValueHolder& operator=(const ValueHolder&) = delete;

  const T& value() const { return value_; }
  void setValue(T v) {
    if (v == value_) return;
    value_ = std::move(v);
    for (const auto& l : listeners_) l(value_);
  }
  void addListener(Listener l) { listeners_.push_back(std::move(l)); }

 private:
  T value_;
  std::vector<Listener> listeners_;
};
