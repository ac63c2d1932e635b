#pragma once
// The meeting side's listener lists: weak references in registration order.
// Registering appends and then drops the gone ones; unregistering drops the
// given listener (every reference to it) and the gone ones. A notification
// walks a snapshot, so listeners may register or unregister while it runs;
// one added meanwhile hears the next notification first.
#include <algorithm>
#include <memory>
#include <vector>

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

 private:
  std::vector<std::weak_ptr<Listener>> entries_;
};
