/*
 * Runs the floating window's page stack and turns route names into pages. The constructor
 * publishes the navigator key to AppRuntime and then pushes the first route; _generateRoute serves
 * that first push and is also the generator the navigator is given for later ones. Pop-ups come
 * from a table built on first use, and a name the table lacks ends as a text label instead of an
 * error.
 */
#include "app/im/panels/global_floating_panel_router.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/services/log_util.h"
#include "app/shell/app_runtime.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/desktop_sovik_router.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;

std::unique_ptr<QWidget> emptyPage() {
  auto page = std::make_unique<QWidget>();
  page->setObjectName(QStringLiteral("GlobalFloatingPanelBlank"));
  page->setAttribute(Qt::WA_TranslucentBackground);
  return page;
}

// Both JSON flavours may arrive in the std::any, and they are distinct types to any_cast. The
// unordered one is converted by writing it out and parsing it again. Empty or foreign contents
// become JSON null, which a route that takes an object then refuses.
Json argumentsOf(const std::any& arguments) {
  if (const auto* json = std::any_cast<Json>(&arguments)) return *json;
  if (const auto* plain = std::any_cast<nlohmann::json>(&arguments))
    return bounded_json::parseOrThrow<Json>(bounded_json::dump(*plain));
  return Json();
}

}  // namespace

const nav::NavigatorKey& GlobalFloatingPanelRouter::navigatorKey() {
  static const nav::NavigatorKey key;
  return key;
}

// If a registration raises, the static stays uninitialised and the next call registers from the
// start on a fresh table.
const GlobalFloatingPanelRoutes& GlobalFloatingPanelRouter::routes() {
  static const GlobalFloatingPanelRoutes table = [] {
    GlobalFloatingPanelRoutes routes;
    registerGlobalFloatingPanelPages(routes);
    return routes;
  }();
  return table;
}

GlobalFloatingPanelRouter::GlobalFloatingPanelRouter(std::string name, QWidget* parent)
    : QWidget(parent), name_(std::move(name)) {
  setObjectName(QStringLiteral("GlobalFloatingPanelRouter"));
  setWindowTitle(QString::fromLatin1(kLogTag));
  setAttribute(Qt::WA_TranslucentBackground);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  navigator_ = new nav::Navigator(navigatorKey(), &GlobalFloatingPanelRouter::_generateRoute, this);
  layout->addWidget(navigator_);
  // The host's pages are pushed onto this navigator.
  AppRuntime::instance().navigatorKey = navigatorKey();
  for (auto& route : _generateInitialRoutes(name_)) navigator_->push(std::move(route));
}

std::vector<std::unique_ptr<nav::Route>> GlobalFloatingPanelRouter::_generateInitialRoutes(
    const std::string& name) {
  // Sent before the route is built, so the host hears of readiness even when the name turns out to
  // be unknown.
  engine::detach(DesktopChannelManager::instance().sendPageReady());
  LogUtil::info(kLogTag, "initialRoute: " + name);
  std::vector<std::unique_ptr<nav::Route>> routes;
  // The first route carries no arguments, so a name whose route takes an object raises here and
  // out of the constructor.
  routes.push_back(_generateRoute(nav::RouteSettings{name, {}}));
  return routes;
}

std::unique_ptr<nav::Route> GlobalFloatingPanelRouter::_generateRoute(
    const nav::RouteSettings& settings) {
  const std::string name = settings.name.value_or("");
  // The lookup uses the path without its query, while the "No route defined" text shows the name
  // in full.
  const std::string path = RouteUri::parse(name).path;
  if (path == kPath || path == "blank") return std::make_unique<DesktopRouter>(settings, emptyPage());
  if (QWidget* page = routes().build(path, argumentsOf(settings.arguments))) {
    return std::make_unique<DesktopRouter>(settings, std::unique_ptr<QWidget>(page));
  }
  auto label = std::make_unique<QLabel>(QString::fromStdString("No route defined for " + name));
  label->setObjectName(QStringLiteral("UnknownRoute"));
  label->setAlignment(Qt::AlignCenter);
  return std::make_unique<DesktopRouter>(settings, std::move(label));
}

void GlobalFloatingPanelRouter::registerPage() {
  DesktopSovikRouter::setPageBuilder("GlobalFloatingPanelRouter", [](const Json& arguments) {
    std::string name = kPath;
    // A missing or non-string "routeName" leaves the empty page's path in place.
    if (auto it = arguments.find("routeName"); it != arguments.end() && it->is_string())
      name = it->get<std::string>();
    return std::unique_ptr<QWidget>(new GlobalFloatingPanelRouter(name));
  });
}
