#include "app/devices/link/smart_device_app.h"

#include <QLabel>
#include <algorithm>
#include <exception>

#include "app/devices/link/bridge.h"
#include "app/devices/link/desktop_smart_device_delegate.h"
#include "app/devices/link/smart_device_event.h"
#include "app/devices/link/smart_device_link_command_channel.h"
#include "app/l10n/localization_scope.h"
#include "app/meeting/model/data/meeting_detail_entity.h"
#include "app/services/log_utils.h"
#include "app/shell/app_runtime.h"
#include "app/shell/desktop_sovik_router.h"
#include "platform/navigator/navigator.h"

namespace device_link {
namespace {

constexpr char kRouterTag[] = "SmartDeviceAppRouter";
constexpr char kTag[] = "SmartDeviceNavigatorUtils";

std::function<void()>& systemPop() {
  static std::function<void()> pop;
  return pop;
}

std::map<std::string, SmartDeviceApp::PageBuilder>& pageBuilders() {
  static std::map<std::string, SmartDeviceApp::PageBuilder> builders;
  return builders;
}

SmartDeviceApp::ScopeBuilder& scopeBuilder() {
  static SmartDeviceApp::ScopeBuilder builder;
  return builder;
}

SmartDeviceApp::MeetingDetailPresenter& meetingDetailPresenter() {
  static SmartDeviceApp::MeetingDetailPresenter presenter;
  return presenter;
}

// The incoming-call pages are the host's on this client.
bool isHostDrawnPage(const std::string& name) {
  return name == "/QeTvIncomingCallPage" || name == "/AnotherIncomingCallPage";
}

void pushPage(const PushRequest& request) {
  if (isHostDrawnPage(request.routeName)) return;
  if (auto* navigator = nav::Navigator::of(SmartDeviceApp::navigatorKey()))
    navigator->pushNamed(request.routeName, request.arguments);
}

void pushAndClear(const PushRequest& request) {
  if (auto* navigator = nav::Navigator::of(SmartDeviceApp::navigatorKey()))
    navigator->pushNamedAndRemoveUntil(request.routeName, request.arguments);
}

void showMeetingDetail(const nlohmann::ordered_json& map) {
  const MeetingDetailEntity detail = MeetingDetailEntity::fromJson(map);
  auto* navigator = nav::Navigator::of(SmartDeviceApp::navigatorKey());
  const nav::Route* top = navigator ? navigator->topRoute() : nullptr;
  if (!top || !meetingDetailPresenter()) {
    LogUtils::w(kRouterTag, "shareConfInfo: no page to show the meeting detail over");
    return;
  }
  meetingDetailPresenter()(top->view(), detail);
}

bool isOnStack(const nav::Navigator& navigator, const nav::Route* route) {
  for (int i = 0; i < navigator.depth(); ++i)
    if (navigator.routeAt(i) == route) return true;
  return false;
}

}  // namespace

SmartDeviceApp::SmartDeviceApp(std::string initialRoute,
                               std::shared_ptr<SmartDeviceLinkCommandChannel> channel,
                               std::string lang, QWidget* parent)
    : QWidget(parent),
      initialRoute_(std::move(initialRoute)),
      channel_(std::move(channel)),
      locale_(lang == "en" ? "en" : "zh") {
  setObjectName(QStringLiteral("SmartDeviceApp"));
  setWindowTitle(QStringLiteral("SmartDeviceApp"));
  // The window's texts follow its language: without a loaded table every text would be the
  // English default, also in a Chinese window.
  new LocalizationScope(this, Locale{locale_, std::nullopt, std::nullopt});
  // The device window is an engine of its own: leaving its last page ends it.
  SmartDeviceNavigatorUtils::setSystemPop(
      [] { DesktopSmartDeviceDelegate::instance().closeWindow(); });
  build();
}

SmartDeviceApp::~SmartDeviceApp() {
  // The pages hold the scope's models: they go first.
  delete navigator_;
  navigator_ = nullptr;
  SmartDeviceNavigatorUtils::setSystemPop(nullptr);
  if (channel_) channel_->shareConfInfoHook = nullptr;
}

void SmartDeviceApp::build() {
  _initLinkModuleConfigure();
  AppRuntime::instance().navigatorKey = navigatorKey();
  scope_.reset();
  if (scopeBuilder()) scope_ = scopeBuilder()(*this);
  // A rebuild keeps the navigator and its pages, so it keeps their record
  // too: emptied, the pages could no longer be removed by name.
  if (navigator_) return;
  filterRoutes().clear();
  navigator_ = new nav::Navigator(navigatorKey(), &SmartDeviceApp::_generateRoute, this);
  for (auto& route : _generateInitialRoutes(initialRoute_)) navigator_->push(std::move(route));
  navigator_->setGeometry(rect());
}

void SmartDeviceApp::resizeEvent(QResizeEvent*) {
  if (navigator_) navigator_->setGeometry(rect());
}

void SmartDeviceApp::_initLinkModuleConfigure() {
  if (channel_) channel_->shareConfInfoHook = &showMeetingDetail;
  LinkConfig config;
  config.pushPage = &pushPage;
  config.pushAndClear = &pushAndClear;
  config.remove = [](const std::string& name) { return SmartDeviceNavigatorUtils::remove(name); };
  config.commandChannel = channel_;
  config.connectDeviceType = ConnectDeviceType::Client;
  Bridge::instance().startApp(std::move(config));
}

void SmartDeviceApp::setScopeBuilder(ScopeBuilder builder) { scopeBuilder() = std::move(builder); }

void SmartDeviceApp::setPageBuilder(const std::string& path, PageBuilder builder) {
  pageBuilders()[path] = std::move(builder);
}

void SmartDeviceApp::setMeetingDetailPresenter(MeetingDetailPresenter presenter) {
  meetingDetailPresenter() = std::move(presenter);
}

std::unique_ptr<nav::Route> SmartDeviceApp::_generateRoute(const nav::RouteSettings& settings) {
  const std::string name = settings.name.value_or("");
  const RouteUri uri = RouteUri::parse(name);
  LogUtils::i(kRouterTag, "generateRoute " + uri.path);
  std::unique_ptr<QWidget> page;
  if (auto it = pageBuilders().find(uri.path);
      it != pageBuilders().end() && (uri.path == kEntrancePage || uri.path == kManageMeetingPage)) {
    page = it->second(uri.query);
  }
  if (!page) {
    auto label = std::make_unique<QLabel>(QString::fromStdString("No route defined for " + name));
    label->setObjectName(QStringLiteral("UnknownRoute"));
    label->setAlignment(Qt::AlignCenter);
    page = std::move(label);
  }
  auto route = std::make_unique<DesktopRouter>(settings, std::move(page));
  removeRoutePage(uri.path);
  filterRoutes().push_back({uri.path, route.get()});
  return route;
}

std::vector<std::unique_ptr<nav::Route>> SmartDeviceApp::_generateInitialRoutes(
    const std::string& initialRoute) {
  LogUtils::w(kRouterTag, "initialRoute: " + initialRoute);
  std::vector<std::unique_ptr<nav::Route>> routes;
  routes.push_back(_generateRoute(nav::RouteSettings{initialRoute, {}}));
  return routes;
}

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
  auto* navigator = qobject_cast<nav::Navigator*>(SmartDeviceApp::navigatorKey().currentState());
  if (!navigator) return false;
  // A copy: closing a page changes the list.
  const std::vector<RouteWrapper> snapshot = routes;
  for (const RouteWrapper& entry : snapshot) {
    if (entry.name != name || !isOnStack(*navigator, entry.route)) continue;
    if (navigator->depth() <= 1) {
      LogUtils::w(kTag, "remove::SystemNavigator.pop");
      return true;
    }
    LogUtils::d(kTag, "remove::移除页面 " + name +
                          ",hashcode=" + std::to_string(reinterpret_cast<uintptr_t>(entry.route)));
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

void SmartDeviceNavigatorUtils::popSystemNavigator() {
  if (systemPop()) {
    systemPop()();
  } else {
    LogUtils::w(kTag, "quitLinkPage::no system navigator to pop");
  }
}

void SmartDeviceNavigatorUtils::quitLinkPage() {
  popSystemNavigator();
  SmartDeviceEvent::sendMessage(SmartDeviceEvent::fromCmd("go_back"));
}

void SmartDeviceNavigatorUtils::setSystemPop(std::function<void()> pop) {
  systemPop() = std::move(pop);
}

}  // namespace device_link
