#pragma once
// The casting window's own application: its navigator, and the route (path
// and query) turned into a page and its launch parameters. The pages are
// registered by their modules; a path without one shows
// "No route defined for <route>".
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/casting/model/launch_wireless_main_page_param.h"
#include "app/l10n/locale.h"

namespace nav {
class Navigator;
class NavigatorKey;
class Route;
struct RouteSettings;
}  // namespace nav

class WirelessApp : public QWidget {
 public:
  static constexpr char kMainPage[] = "/WirelessMainPage";
  static constexpr char kFeMainPage[] = "/WirelessFeMainPage";

  struct RouteWrapper {
    std::string path;
  };

  // `initialRoute` as the engine's router got it; `lang` is used when the
  // engine's current navigator has no language of its own.
  explicit WirelessApp(std::string initialRoute, std::string lang = "zh", QWidget* parent = nullptr);
  ~WirelessApp() override;

  nav::Navigator* navigator() const { return navigator_; }
  const Locale& locale() const { return locale_; }

  using PageBuilder = std::function<std::unique_ptr<QWidget>(const LaunchWireLessMainPageParam& param)>;
  static void setPageBuilder(const std::string& path, PageBuilder builder);
  // Opens the casting window for "/WirelessMainPage" and "/WirelessFeMainPage"
  // in the engine's router, in `lang` unless the router's navigator has one.
  static void registerApp(std::string lang);

  static std::vector<std::unique_ptr<nav::Route>> _generateInitialRoutes(const std::string& initialRoute);
  static std::unique_ptr<nav::Route> _generateRoute(const nav::RouteSettings& settings);
  // Removes the first record of `path`; nothing when there is none.
  static void removeRoutePage(const std::string& path);
  // The routes generated so far, each path once, the latest last.
  static std::vector<RouteWrapper>& filterRoutes();
  static nav::NavigatorKey& navigatorKey();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void build();

  std::string initialRoute_;
  Locale locale_;
  nav::Navigator* navigator_ = nullptr;
};
