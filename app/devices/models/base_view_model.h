#pragma once
// The change notifier under the device window's models: every listener is
// told on each notify, in the order added, over a snapshot (a listener that
// leaves during a notify is not called any more).
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace device_link {

class BaseViewModel {
 public:
  using ListenerId = uint64_t;
  virtual ~BaseViewModel() = default;

  ListenerId addListener(std::function<void()> listener);
  void removeListener(ListenerId id);
  void notifyListeners();

 protected:
  // Ends the notifier: every listener is dropped, none is told any more.
  void removeAllListeners() { listeners_.clear(); }

 private:
  std::vector<std::pair<ListenerId, std::function<void()>>> listeners_;
  ListenerId nextListener_ = 1;
};

}  // namespace device_link
