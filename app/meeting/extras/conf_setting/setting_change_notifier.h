#pragma once
// The change notifier of the settings window's state holders. Tab contents
// are rebuilt while the holders live on, so a listener can be removed again.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class SettingChangeNotifier {
 public:
  using ListenerId = uint64_t;
  virtual ~SettingChangeNotifier() = default;

  ListenerId addListener(std::function<void()> listener) {
    listeners_.emplace_back(next_, std::move(listener));
    return next_++;
  }
  void removeListener(ListenerId id) {
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
  }
  void notifyListeners() {
    // A listener may remove itself or others while being told.
    const auto current = listeners_;
    for (const auto& entry : current) {
      const ListenerId id = entry.first;
      if (std::any_of(listeners_.begin(), listeners_.end(),
                      [id](const auto& live) { return live.first == id; }))
        entry.second();
    }
  }
  size_t listenerCount() const { return listeners_.size(); }

 private:
  std::vector<std::pair<ListenerId, std::function<void()>>> listeners_;
  ListenerId next_ = 1;
};
