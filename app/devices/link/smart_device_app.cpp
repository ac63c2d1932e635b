#include "app/devices/link/smart_device_app.h"

#include <algorithm>

#include "app/devices/link/smart_device_event.h"
#include "app/services/log_utils.h"
#include "platform/navigator/navigator.h"

namespace device_link {
namespace {

constexpr char kRouterTag[] = "SmartDeviceAppRouter";
constexpr char kTag[] = "SmartDeviceNavigatorUtils";

std::function<void()>& systemPop() {
  static std::function<void()> pop;
  return pop;
}

NavigatorUtils::RemoveHandler& removeHandler() {
  static NavigatorUtils::RemoveHandler handler;
  return handler;
}

bool isOnStack(const nav::Navigator& navigator, const nav::Route* route) {
  for (int i = 0; i < navigator.depth(); ++i)
    if (navigator.routeAt(i) == route) return true;
  return false;
}

}  // namespace

std::vector<RouteWrapper>& SmartDeviceApp::filterRoutes() {
  static std::vector<RouteWrapper> routes;
  return routes;
}

nav::NavigatorKey& SmartDeviceApp::navigatorKey() {
  static nav::NavigatorKey key;
  return key;
}

void SmartDeviceApp::removeRoutePage(const std::string& name) {
  auto& routes = filterRoutes();
  auto it = std::find_if(routes.begin(), routes.end(),
                         [&name](const RouteWrapper& r) { return r.name == name; });
  if (it == routes.end()) return;
  routes.erase(it);
  LogUtils::w(kRouterTag, "removeRoutePage: " + name);
}

bool SmartDeviceNavigatorUtils::remove(const std::string& name) {
  LogUtils::w(kTag, "remove:: " + name);
  if (name.empty()) {
    LogUtils::e(kTag, "remove:: is null");
    return false;
  }
  const auto& routes = SmartDeviceApp::filterRoutes();
  if (routes.empty()) {
    LogUtils::e(kTag, "remove::filterRoutes.isEmpty");
    return false;
  }
  auto* navigator =
      qobject_cast<nav::Navigator*>(SmartDeviceApp::navigatorKey().currentState());
  if (!navigator) return false;
  // A copy: closing a page changes the list.
  const std::vector<RouteWrapper> snapshot = routes;
  for (const RouteWrapper& entry : snapshot) {
    if (entry.name != name || !isOnStack(*navigator, entry.route)) continue;
    if (navigator->depth() <= 1) {
      LogUtils::w(kTag, "remove::SystemNavigator.pop");
      return true;
    }
    LogUtils::d(kTag, "remove::移除页面 " + name + ",hashcode=" +
                          std::to_string(reinterpret_cast<uintptr_t>(entry.route)));
    if (name == "/QeTvControlPage") {
      quitLinkPage();
    } else {
      navigator->removeRoute(entry.route);
    }
    SmartDeviceApp::removeRoutePage(name);
    return true;
  }
  return false;
}

void SmartDeviceNavigatorUtils::quitLinkPage() {
  if (systemPop()) {
    systemPop()();
  } else {
    LogUtils::w(kTag, "quitLinkPage::no system navigator to pop");
  }
  SmartDeviceEvent::sendMessage(SmartDeviceEvent::fromCmd("go_back"));
}

void SmartDeviceNavigatorUtils::setSystemPop(std::function<void()> pop) {
  systemPop() = std::move(pop);
}

void NavigatorUtils::setRemoveHandler(RemoveHandler handler) {
  removeHandler() = std::move(handler);
}

bool NavigatorUtils::remove(const std::string& name) {
  LogUtils::w("NavigatorUtils", "remove:: " + name);
  return removeHandler() ? removeHandler()(name) : false;
}

}  // namespace device_link
