/*
 * Keeps callbacks under integer ids and calls them when a value changes. setValue stores the new
 * value before it notifies, so a listener that reads value() sees the new one, and setting an
 * equal value calls nobody.
 */
#pragma once

#include <functional>
#include <utility>
#include <vector>

// Listener registry shared by notifiers and animations. Ids keep removal safe
// while a notification is running.
template <typename... Args>
class NotifierListeners {
 public:
  using Id = int;

  // Neither remove nor clear resets the counter, so an old id does not hit a listener added later.
  Id add(std::function<void(Args...)> listener) {
    const Id id = nextId_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
  }

  void remove(Id id) {
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
  }

  void clear() { listeners_.clear(); }
  bool empty() const { return listeners_.empty(); }

  void notify(Args... args) const {
    // The copy lets listeners add or remove while the loop runs and keeps the running one alive if
    // it removes itself. If listener 1 removes listener 2, the check against the live list skips
    // 2; one added meanwhile waits for the next call.
    const auto snapshot = listeners_;
    for (const auto& [id, listener] : snapshot) {
      if (contains(id)) listener(args...);
    }
  }

 private:
  bool contains(Id id) const {
    for (const auto& entry : listeners_) {
      if (entry.first == id) return true;
    }
    return false;
  }

  Id nextId_ = 1;
  std::vector<std::pair<Id, std::function<void(Args...)>>> listeners_;
};

// A value whose changes are announced to listeners.
template <typename T>
class ValueNotifier {
 public:
  explicit ValueNotifier(T value) : value_(std::move(value)) {}

  const T& value() const { return value_; }
  void setValue(T value) {
    if (value == value_) return;
    value_ = std::move(value);
    listeners_.notify();
  }

  int addListener(std::function<void()> listener) { return listeners_.add(std::move(listener)); }
  void removeListener(int id) { listeners_.remove(id); }
  void dispose() { listeners_.clear(); }

 private:
  T value_;
  NotifierListeners<> listeners_;
};
