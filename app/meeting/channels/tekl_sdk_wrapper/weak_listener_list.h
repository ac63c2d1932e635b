#pragma once
// The meeting side's listener lists: weak references in registration order.
// Registering appends and then drops the gone ones; unregistering drops the
// given listener (every reference to it) and the gone ones. A notification
// walks a snapshot, so listeners may register or unregister while it runs;
// one added meanwhile hears the next notification first. forEachChecked
// walks the list itself instead, for the lists whose notifications stop when
// the list changes under them.
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

// A listener registered or unregistered one while a notification walked the
// list; the rest of that walk is abandoned.
class ConcurrentModificationError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

template <typename Listener>
class WeakListenerList {
 public:
  void add(const std::shared_ptr<Listener>& listener) {
    entries_.push_back(listener);
    std::erase_if(entries_, [](const auto& weak) { return weak.expired(); });
  }
  void remove(const Listener* listener) {
    std::erase_if(entries_, [&](const auto& weak) {
      auto alive = weak.lock();
      return !alive || alive.get() == listener;
    });
  }
  size_t size() const { return entries_.size(); }
  void clear() { entries_.clear(); }

  template <typename Fn>
  void forEach(Fn&& fn) const {
    const auto snapshot = entries_;
    for (const auto& weak : snapshot) {
      if (auto listener = weak.lock()) fn(*listener);
    }
  }

  // Before every step, the last included, the list's length is compared
  // with its length at the start: a listener that registered or unregistered
  // one meanwhile stops the walk with ConcurrentModificationError, so the
  // listeners after it are not called.
  template <typename Fn>
  void forEachChecked(Fn&& fn) const {
    const size_t length = entries_.size();
    for (size_t i = 0;; ++i) {
      if (entries_.size() != length)
        throw ConcurrentModificationError("a listener list changed during a notification");
      if (i == length) return;
      if (auto listener = entries_[i].lock()) fn(*listener);
    }
  }

 private:
  std::vector<std::weak_ptr<Listener>> entries_;
};
