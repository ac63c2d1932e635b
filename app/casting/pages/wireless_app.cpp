/*
 * Turns a route string into a page inside a navigator that fills the widget. Pages register a
 * builder per path in one process-wide table; a route is split into path and query, the path picks
 * the builder and the query becomes its launch parameters. The builder table, the list of
 * generated routes and the navigator key are static, so they outlive a window and are shared by
 * later ones. Page builders must therefore be registered before a window is constructed, because
 * the constructor already generates the first route.
 */
#include "app/casting/pages/wireless_app.h"

#include <QLabel>
#include <algorithm>

#include "app/casting/pages/wireless_fe_main_page.h"
#include "app/casting/pages/wireless_main_page.h"
#include "app/casting/viewmodel/wireless_message_receivers.h"
#include "app/services/api2_front_impl.h"
#include "app/l10n/localization_scope.h"
#include "app/services/log_util.h"
#include "app/shell/app_runtime.h"
#include "app/shell/desktop_sovik_router.h"
#include "platform/navigator/navigator.h"

namespace {

constexpr char kTag[] = "QZWirelessApp";

// Created on first use and not destroyed, so registration does not depend on static initialisation
// order.
std::map<std::string, WirelessApp::PageBuilder>& pageBuilders() {
  static auto* builders = new std::map<std::string, WirelessApp::PageBuilder>();
  return *builders;
}

// The language of the engine's navigator before this one takes over.
std::optional<Locale> currentNavigatorLocale() {
  // Yields no value when the key, its navigator or a scope around it is absent; the caller then
  // keeps the language chosen in the constructor.
  const auto& key = AppRuntime::instance().navigatorKey;
  if (!key) return std::nullopt;
  const nav::Navigator* current = nav::Navigator::of(*key);
  const LocalizationScope* scope = current ? LocalizationScope::nearest(current) : nullptr;
  if (!scope) return std::nullopt;
  return scope->locale();
}

}  // namespace

// Anything but exactly "en" becomes "zh": "fr" and an empty string both give "zh".
WirelessApp::WirelessApp(std::string initialRoute, std::string lang, QWidget* parent)
    : QWidget(parent), initialRoute_(std::move(initialRoute)), locale_{lang == "en" ? "en" : "zh", {}, {}} {
  setObjectName(QStringLiteral("WirelessApp"));
  setWindowTitle(QStringLiteral("WirelessApp"));
  build();
}

WirelessApp::~WirelessApp() = default;

void WirelessApp::build() {
  // The list is static, so records of an earlier window would otherwise remain; it must be emptied
  // before the initial route adds its own.
  filterRoutes().clear();
  // Has to run before the next statement, which replaces the key this lookup reads.
  if (auto locale = currentNavigatorLocale()) locale_ = *locale;
  AppRuntime::instance().navigatorKey = navigatorKey();
  new LocalizationScope(this, locale_);
  navigator_ = new nav::Navigator(navigatorKey(), &WirelessApp::_generateRoute, this);
  for (auto& route : _generateInitialRoutes(initialRoute_)) navigator_->push(std::move(route));
  navigator_->setGeometry(rect());
}

void WirelessApp::resizeEvent(QResizeEvent*) {
  // The navigator is null until build() has created it.
  if (navigator_) navigator_->setGeometry(rect());
}

void WirelessApp::registerApp(std::string lang) {
  WirelessMainPage::registerPage();
  WirelessFeMainPage::registerPage();
  AppRuntime::api2FrontImpl().wirelessMessageReceiver = std::make_unique<WirelessMessageReceiver>();
  // `lang` is captured by value because the builder runs after registerApp() has returned.
  DesktopSovikRouter::setPageBuilder("WirelessApp", [lang](const nlohmann::ordered_json& arguments) {
    const auto route = arguments.find("initialRoute");
    const std::string initialRoute =
        route != arguments.end() && route->is_string() ? route->get<std::string>() : std::string(kMainPage);
    return std::unique_ptr<QWidget>(new WirelessApp(initialRoute, lang));
  });
}

// Registering a path again replaces its earlier builder.
void WirelessApp::setPageBuilder(const std::string& path, PageBuilder builder) {
  pageBuilders()[path] = std::move(builder);
}

std::vector<std::unique_ptr<nav::Route>> WirelessApp::_generateInitialRoutes(const std::string& initialRoute) {
  std::vector<std::unique_ptr<nav::Route>> routes;
  routes.push_back(_generateRoute(nav::RouteSettings{initialRoute, {}}));
  return routes;
}

std::unique_ptr<nav::Route> WirelessApp::_generateRoute(const nav::RouteSettings& settings) {
  const std::string name = settings.name.value_or("");
  const RouteUri uri = RouteUri::parse(name);
  LogUtil::info(kTag, "generateRoute " + uri.path);
  std::unique_ptr<nav::Route> route;
  const auto& builders = pageBuilders();
  // Only the path is looked up: "/WirelessMainPage?a=1" finds the builder of "/WirelessMainPage",
  // and a=1 goes into the parameters.
  if (auto it = builders.find(uri.path); it != builders.end()) {
    const LaunchWireLessMainPageParam param = LaunchWireLessMainPageParam::fromMap(uri.query);
    LogUtil::info(kTag, param.toString());
    route = std::make_unique<DesktopRouter>(settings, it->second(param));
  } else {
    auto label = std::make_unique<QLabel>(QString::fromStdString("No route defined for " + name));
    label->setObjectName(QStringLiteral("UnknownRoute"));
    label->setAlignment(Qt::AlignCenter);
    route = std::make_unique<DesktopRouter>(settings, std::move(label));
  }
  // Removing before appending keeps each path once with the latest last: A, B, A leaves B, A.
  // Paths without a builder are recorded too.
  removeRoutePage(uri.path);
  filterRoutes().push_back({uri.path});
  return route;
}

void WirelessApp::removeRoutePage(const std::string& path) {
  auto& routes = filterRoutes();
  auto it = std::find_if(routes.begin(), routes.end(), [&](const RouteWrapper& r) { return r.path == path; });
  if (it != routes.end()) routes.erase(it);
}

std::vector<WirelessApp::RouteWrapper>& WirelessApp::filterRoutes() {
  static auto* routes = new std::vector<RouteWrapper>();
  return *routes;
}

nav::NavigatorKey& WirelessApp::navigatorKey() {
  static auto* key = new nav::NavigatorKey();
  return *key;
}
