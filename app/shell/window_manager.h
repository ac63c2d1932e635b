#pragma once
// The app side of the host's window-manager events ("window_manager_event").
#include <memory>
#include <string>
#include <vector>

class WindowListener {
 public:
  virtual ~WindowListener() = default;
  // The event name as the host sent it.
  virtual void onWindowEvent(const std::string& eventName) = 0;
};

class WindowManager {
 public:
  WindowManager() = delete;

  // Given the event name: tells every listener, in the order added.
  static void onWindowManagerEvent(const std::string& event);

  static void addListener(std::shared_ptr<WindowListener> listener);
  static void removeListener(const std::shared_ptr<WindowListener>& listener);
  static const std::vector<std::shared_ptr<WindowListener>>& listeners();
};
