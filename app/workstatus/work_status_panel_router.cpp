/*
 * Hosts the status page in a navigator of its own and turns a route name plus query into the page
 * shown. The constructor pushes the start route, _generateRoute answers it by decoding the query's
 * data into a MyWorkStatusPage, and the first show reports the page as ready. The navigator key
 * and the route observer are shared with code outside the window, so both are set up before the
 * first push.
 */
#include "app/workstatus/work_status_panel_router.h"

#include <QLabel>
#include <nlohmann/json.hpp>

#include "app/services/log_util.h"
#include "app/shell/app_runtime.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/desktop_sovik_router.h"
#include "app/workstatus/my_work_status_page.h"
#include "app/workstatus/status_emotion_manager.h"
#include "app/workstatus/work_status_data.h"
#include "app/workstatus/work_status_language.h"
#include "app/workstatus/work_status_sync_receiver.h"
#include "app/workstatus/ws_controls.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"
#include "platform/navigator/navigator.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr char kTag[] = "GlobalFloatingPanelRouter";
constexpr char kPagePath[] = "/WorkStatusPage";

// The start data; data that does not read leaves the first page unbuilt, and
// the error goes to the engine's report.
WorkStatusData startData(const std::map<std::string, std::string>& query) {
  auto it = query.find("data");
  const std::string text = it == query.end() ? "" : it->second;
  WorkStatusData data = WorkStatusData::fromJson(WorkStatusSyncReceiver::decodeStatusData(text));
  // The start's current status is a plain status here: the first page marks
  // it current when, and only when, its list holds it.
  if (data.choicedItem) data.choicedItem->isChoiced = false;
  // The icons go to the shared manager before the caller builds the page from the same data.
  StatusEmotionManager::getInstance().setData(data.statusIcons);
  return data;
}

}  // namespace

// Both members are filled before the push, because generating the first route reads query_. The
// navigator is a child widget, so Qt deletes it with this window.
WorkStatusPanelRouter::WorkStatusPanelRouter(std::string routeName,
                                             std::map<std::string, std::string> query,
                                             QWidget* parent)
    : QWidget(parent), routeName_(std::move(routeName)), query_(std::move(query)) {
  setObjectName(QStringLiteral("WorkStatusPanelRouter"));
  setWindowTitle(QString::fromLatin1(kTag));
  setAttribute(Qt::WA_TranslucentBackground);
  AppRuntime::instance().navigatorKey = navigatorKey();
  navigator_ = new nav::Navigator(
      navigatorKey(),
      [this](const nav::RouteSettings& settings) { return _generateRoute(settings); }, this);
  WorkStatusRouteObserver::routeObserver().observe(navigator_);
  LogUtil::info(kTag, "initialRoute: " + routeName_);
  navigator_->pushNamed(routeName_);
}

// The shared observer outlives this window, while the navigator is deleted only later, in the
// QWidget destructor; letting go here keeps the observer from holding a dead pointer.
WorkStatusPanelRouter::~WorkStatusPanelRouter() {
  WorkStatusRouteObserver::routeObserver().observe(nullptr);
}

nav::NavigatorKey& WorkStatusPanelRouter::navigatorKey() { return workStatusNavigatorKey(); }

// Only the path part of the name is compared, so "/WorkStatusPage?x=1" still opens the page. The
// data comes from query_, not from the name. Any other path gets a label naming the route instead
// of an error.
std::unique_ptr<nav::Route> WorkStatusPanelRouter::_generateRoute(
    const nav::RouteSettings& settings) const {
  const std::string name = settings.name.value_or("");
  const std::string path = name.empty() ? "" : RouteUri::parse(name).path;
  LogUtil::info(kTag, "generateRoute " + path);
  if (path == kPagePath) {
    WorkStatusData data = startData(query_);
    return std::make_unique<DesktopRouter>(
        settings, std::make_unique<MyWorkStatusPage>(data.onlineStatus, std::move(data.items),
                                                     data.choicedItem, data.source.value_or(0)));
  }
  auto label = std::make_unique<QLabel>(QString::fromStdString("No route defined for " + name));
  label->setObjectName(QStringLiteral("UnknownRoute"));
  label->setAlignment(Qt::AlignCenter);
  return std::make_unique<DesktopRouter>(settings, std::move(label));
}

// A window may be shown many times, but readiness is sent once; the flag is set before posting so
// that a second show cannot queue another. Posting lets the show event finish first, and the task
// captures nothing of the window.
void WorkStatusPanelRouter::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (readySent_) return;
  readySent_ = true;
  engine::post([] { engine::detach(DesktopChannelManager::instance().sendPageReady()); });
}

// The navigator is in no layout, so it has to be fitted to the window by hand.
void WorkStatusPanelRouter::resizeEvent(QResizeEvent*) { navigator_->setGeometry(rect()); }

// The builder takes loosely typed arguments: query values that are not strings are dropped, and a
// missing or non-text routeName falls back to the status page. The caller owns the widget it gets.
void WorkStatusPanelRouter::registerPage() {
  DesktopSovikRouter::setPageBuilder("WorkStatusPanelRouter", [](const Json& arguments) {
    std::map<std::string, std::string> query;
    if (auto it = arguments.find("query"); it != arguments.end() && it->is_object()) {
      for (const auto& [key, value] : it->items()) {
        if (value.is_string()) query[key] = value.get<std::string>();
      }
    }
    auto name = arguments.find("routeName");
    return std::unique_ptr<QWidget>(new WorkStatusPanelRouter(
        name != arguments.end() && name->is_string() ? name->get<std::string>() : kPagePath,
        std::move(query)));
  });
}
