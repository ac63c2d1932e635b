#pragma once
// The routes of the device window that the link module tracks by name, so
// that it can close a page when the device says so: at most one entry per
// route name, in the order the pages were last built.
#include <functional>
#include <string>
#include <vector>

#include "platform/navigator/navigator_key.h"

namespace nav {
class Route;
}

namespace device_link {

struct RouteWrapper {
  std::string name;
  const nav::Route* route = nullptr;
};

class SmartDeviceApp {
 public:
  static std::vector<RouteWrapper>& filterRoutes();
  // The key of the device window's navigator.
  static nav::NavigatorKey& navigatorKey();
  // Drops the first entry of that name (with a warning line); nothing when
  // there is none.
  static void removeRoutePage(const std::string& name);
};

// Closing device pages by route name.
class SmartDeviceNavigatorUtils {
 public:
  // True when a shown page of that name was found (closed, or kept because
  // it is the navigator's only page); false otherwise.
  static bool remove(const std::string& name);
  // Pops the engine's system navigator (closing the device window), then
  // sends the smart-device event "go_back".
  static void quitLinkPage();
  // How the engine's window is closed; installed by the window's start-up.
  static void setSystemPop(std::function<void()> pop);
};

// The link logic's way to pages: through the handler the window's start-up
// installs (SmartDeviceNavigatorUtils::remove on this client).
class NavigatorUtils {
 public:
  using RemoveHandler = std::function<bool(const std::string& name)>;
  static void setRemoveHandler(RemoveHandler handler);
  // False before the start-up installed a handler.
  static bool remove(const std::string& name);
};

}  // namespace device_link
