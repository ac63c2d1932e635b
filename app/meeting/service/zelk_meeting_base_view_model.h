#pragma once
// The change notifier under the meeting view models. Once disposed it
// neither notifies nor takes listeners.
#include <functional>
#include <string>
#include <vector>

class ZelkMeetingBaseViewModel {
 public:
  virtual ~ZelkMeetingBaseViewModel() = default;

  bool isDisposed() const { return isDisposed_; }
  void addListener(std::function<void()> listener);
  void notifyListeners();
  virtual void dispose();
  // The type's name in the dispose log line.
  virtual std::string runtimeType() const { return "ZelkMeetingBaseViewModel"; }

 private:
  bool isDisposed_ = false;
  std::vector<std::function<void()>> listeners_;
};
