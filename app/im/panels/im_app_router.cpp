/*
 * Hosts the IM main window on a navigator of its own and owns the view models its panels share.
 * The constructor makes the view models first, then points AppRuntime at the navigator key, and
 * last pushes the route for the name it was given. Panels reach the view models through read,
 * which answers only while the navigator is mounted. The view models live in a static slot and not
 * in the widget, so they outlast a router that is destroyed.
 */
#include "app/im/panels/im_app_router.h"

#include <QLabel>
#include <nlohmann/json.hpp>

#include "app/im/panels/im_common_dc_view_model.h"
#include "app/im/panels/im_main_window.h"
#include "app/im/panels/im_main_window_view_model.h"
#include "app/im/panels/top_conversation_list_module.h"
#include "app/services/api2_front_impl.h"
#include "app/services/log_util.h"
#include "app/shell/app_runtime.h"
#include "app/shell/desktop_sovik_router.h"
#include "platform/navigator/navigator.h"

namespace {

// The key has a current state just while a navigator is attached to it, which is what read takes
// as "this router is here".
bool mounted() { return IMAppRouter::navigatorKey().currentState() != nullptr; }

}  // namespace

namespace {

std::unique_ptr<IMAppRouter::Providers>& providerSlot() {
  static std::unique_ptr<IMAppRouter::Providers> slot;
  return slot;
}

}  // namespace

IMAppRouter::Providers& IMAppRouter::providers() {
  auto& slot = providerSlot();
  // The slot is filled with an empty Providers before the view models are made, and each one is
  // handed the same event bus. Later calls return the same set until the slot is reset.
  if (!slot) {
    slot = std::make_unique<Providers>();
    EventBus& bus = Api2FrontImpl::getEventBus();
    slot->mainWindow = std::make_unique<IMMainWindowViewModel>(bus);
    slot->topConversations = std::make_unique<TopConversationListModule>(bus);
    slot->commonDC = std::make_unique<IMCommonDCViewModel>(bus);
  }
  return *slot;
}

void IMAppRouter::resetProvidersForTest() {
  // The window's receivers are ended while the view models still exist; resetting the slot comes
  // second.
  IMMainWindow::endReceiversForTest();
  providerSlot().reset();
}

template <>
IMMainWindowViewModel* IMAppRouter::read<IMMainWindowViewModel>() {
  // Callers must expect null: without a mounted navigator nothing is created or returned.
  return mounted() ? providers().mainWindow.get() : nullptr;
}

template <>
TopConversationListModule* IMAppRouter::read<TopConversationListModule>() {
  return mounted() ? providers().topConversations.get() : nullptr;
}

template <>
IMCommonDCViewModel* IMAppRouter::read<IMCommonDCViewModel>() {
  return mounted() ? providers().commonDC.get() : nullptr;
}

const nav::NavigatorKey& IMAppRouter::navigatorKey() {
  static const nav::NavigatorKey key;
  return key;
}

IMAppRouter::IMAppRouter(std::string name, QWidget* parent)
    : QWidget(parent), name_(std::move(name)) {
  setObjectName(QStringLiteral("IMAppRouter"));
  setWindowTitle(QString::fromLatin1(kLogTag));
  LogUtil::info(kLogTag, "init " + std::to_string(reinterpret_cast<uintptr_t>(this)));
  LogUtil::info(kLogTag, "start build--->");
  // Made before any page, since IMCommonDCViewModel subscribes to the bus in its constructor and
  // would miss events fired earlier.
  providers();
  // The host's page requests act on this router's navigator from now on; the
  // language comes down from the shell's localisation scope.
  AppRuntime::instance().navigatorKey = navigatorKey();
  navigator_ = new nav::Navigator(navigatorKey(), &IMAppRouter::_generateRoute, this);
  LogUtil::waring(kLogTag, "initialRoute: " + name_);
  navigator_->push(_generateRoute(nav::RouteSettings{name_, {}}));
}

std::unique_ptr<nav::Route> IMAppRouter::_generateRoute(const nav::RouteSettings& settings) {
  const std::string name = settings.name.value_or("");
  const std::string path = RouteUri::parse(name).path;
  LogUtil::info(kLogTag, "generateRoute " + path);
  // Only the path is compared, so "/IMMainWindow" with a query still opens the main window.
  if (path == kPath)
    return std::make_unique<DesktopRouter>(settings, std::make_unique<IMMainWindow>());
  auto label = std::make_unique<QLabel>(QString::fromStdString("No route defined for " + name));
  label->setObjectName(QStringLiteral("UnknownRoute"));
  label->setAlignment(Qt::AlignCenter);
  return std::make_unique<DesktopRouter>(settings, std::move(label));
}

// The navigator sits in no layout, so it has to be fitted to the widget by hand on each resize.
void IMAppRouter::resizeEvent(QResizeEvent*) { navigator_->setGeometry(rect()); }

void IMAppRouter::registerPage() {
  DesktopSovikRouter::setPageBuilder("IMAppRouter", [](const nlohmann::ordered_json& arguments) {
    std::string name = kPath;
    if (auto it = arguments.find("routeName"); it != arguments.end() && it->is_string())
      name = it->get<std::string>();
    return std::unique_ptr<QWidget>(new IMAppRouter(name));
  });
}
