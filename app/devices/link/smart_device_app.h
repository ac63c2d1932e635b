#pragma once
// The device window's root view: the link module's start-up (Bridge), the
// window's navigator and its route table, and the routes the link module
// tracks by name so that it can close a page when the device says so (at
// most one entry per route name, in the order the pages were last built).
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "app/devices/link/navigator_utils.h"
#include "platform/navigator/navigator_key.h"

struct MeetingDetailEntity;

namespace nav {
class Navigator;
class Route;
struct RouteSettings;
}  // namespace nav

namespace device_link {

class SmartDeviceLinkCommandChannel;

struct RouteWrapper {
  std::string name;
  const nav::Route* route = nullptr;
};

class SmartDeviceApp : public QWidget {
 public:
  static constexpr char kEntrancePage[] = "/SmartDeviceEntrancePage";
  static constexpr char kManageMeetingPage[] = "/SmartDeviceManageMeetingPage";

  // `initialRoute` is the route exactly as the router received it, path and
  // query; `lang` the engine's language ("zh" or "en"; anything else is
  // read as "zh"). Builds the root once.
  SmartDeviceApp(std::string initialRoute, std::shared_ptr<SmartDeviceLinkCommandChannel> channel,
                 std::string lang = "zh", QWidget* parent = nullptr);
  ~SmartDeviceApp() override;

  // Runs on every build of the root: the link module's configuration, an
  // empty route record, this navigator as the runtime's. The navigator and
  // its pages are made on the first build only.
  void build();
  nav::Navigator* navigator() const { return navigator_; }
  const std::string& locale() const { return locale_; }

  // The entrance and manage-meeting pages, registered by their module; a
  // path without a page shows "No route defined for <name>".
  using PageBuilder =
      std::function<std::unique_ptr<QWidget>(const std::map<std::string, std::string>& query)>;
  static void setPageBuilder(const std::string& path, PageBuilder builder);
  // Shows the meeting-detail dialog over the current page; registered with
  // the dialog's module. Without one, a shared meeting is only logged.
  using MeetingDetailPresenter = std::function<void(QWidget* over, const MeetingDetailEntity&)>;
  static void setMeetingDetailPresenter(MeetingDetailPresenter presenter);

  // The window's state holders, above the link module: made anew on every
  // build, before any page, by the builder the device module installs.
  using ScopeBuilder = std::function<std::shared_ptr<void>(SmartDeviceApp& app)>;
  static void setScopeBuilder(ScopeBuilder builder);
  const std::shared_ptr<void>& scope() const { return scope_; }

  static std::unique_ptr<nav::Route> _generateRoute(const nav::RouteSettings& settings);
  static std::vector<std::unique_ptr<nav::Route>> _generateInitialRoutes(
      const std::string& initialRoute);

  static std::vector<RouteWrapper>& filterRoutes();
  // The key of the device window's navigator.
  static nav::NavigatorKey& navigatorKey();
  // Drops the first entry of that name (with a warning line); nothing when
  // there is none.
  static void removeRoutePage(const std::string& name);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _initLinkModuleConfigure();

  std::string initialRoute_;
  std::shared_ptr<SmartDeviceLinkCommandChannel> channel_;
  std::string locale_;
  nav::Navigator* navigator_ = nullptr;
  std::shared_ptr<void> scope_;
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
  // Only pops the engine's system navigator (the host let the window go).
  static void popSystemNavigator();
  // How the engine's window is closed; installed by the window's start-up.
  static void setSystemPop(std::function<void()> pop);
};

}  // namespace device_link
