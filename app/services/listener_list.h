#pragma once
// Listener lists of the engine's registries. A listener is held by a shared
// reference, so that it can be found again to remove it; the same listener
// added twice is called twice.
#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

template <typename Signature>
using ListenerRef = std::shared_ptr<const std::function<Signature>>;

template <typename Signature, typename F>
ListenerRef<Signature> makeListener(F&& fn) {
  return std::make_shared<const std::function<Signature>>(std::forward<F>(fn));
}

template <typename Signature>
class ListenerList {
 public:
  using Ref = ListenerRef<Signature>;

  void add(Ref listener) { listeners_.push_back(std::move(listener)); }
  // Adds unless the list already holds it; false when it did.
  bool addOnce(const Ref& listener) {
    if (contains(listener)) return false;
    add(listener);
    return true;
  }
  // Removes the first occurrence; false when there was none.
  bool removeFirst(const Ref& listener) {
    auto it = std::find(listeners_.begin(), listeners_.end(), listener);
    if (it == listeners_.end()) return false;
    listeners_.erase(it);
    return true;
  }
  bool contains(const Ref& listener) const {
    return std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end();
  }
  bool empty() const { return listeners_.empty(); }
  size_t size() const { return listeners_.size(); }
  void clear() { listeners_.clear(); }
  std::vector<Ref> snapshot() const { return listeners_; }

  // Calls the listeners in order. It walks a copy, so a listener may add or
  // remove listeners while it is called: one removed during the walk is not
  // called any more, one added is called from the next delivery on. A
  // listener's error ends the walk and reaches the caller. `each` receives
  // every listener's result (for lists whose listeners return one).
  template <typename... Args>
  void forEach(Args&&... args) const {
    const auto snapshot = listeners_;
    for (const auto& listener : snapshot) {
      if (!contains(listener)) continue;
      (*listener)(args...);
    }
  }
  template <typename Each, typename... Args>
  void forEachResult(Each&& each, Args&&... args) const {
    const auto snapshot = listeners_;
    for (const auto& listener : snapshot) {
      if (!contains(listener)) continue;
      each((*listener)(args...));
    }
  }

 private:
  std::vector<Ref> listeners_;
};
