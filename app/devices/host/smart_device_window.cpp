#include "app/devices/host/smart_device_window.h"

#include "app/devices/host/smart_device_message_receiver.h"
#include "app/devices/host/zelk_live_broadcast_share_receiver.h"
#include "app/devices/link/smart_device_app.h"
#include "app/devices/link/smart_device_link_command_channel.h"
#include "app/devices/pages/smart_device_entrance_page.h"
#include "app/devices/pages/smart_device_manage_meeting_page.h"
#include "app/devices/pages/smart_device_meeting_detail.h"
#include "app/devices/pages/smart_device_page_utils.h"
#include "app/l10n/message_service.h"
#include "app/shell/desktop_sovik_router.h"
#include "app/devices/operations/operations.h"
#include "app/services/api2_front_impl.h"

namespace device_link {
namespace {

// The scope of the window's last build, for its pages' builders.
std::weak_ptr<SmartDeviceScope>& lastScope() {
  static std::weak_ptr<SmartDeviceScope> scope;
  return scope;
}

std::unique_ptr<QWidget> entrancePage(const std::map<std::string, std::string>& query) {
  auto scope = lastScope().lock();
  if (!scope) return nullptr;
  return std::make_unique<SmartDeviceEntrancePage>(query, scope->funcList, scope->conn,
                                                   scope->deviceInfo, scope->quickInfo);
}

std::unique_ptr<QWidget> manageMeetingPage(const std::map<std::string, std::string>&) {
  auto scope = lastScope().lock();
  if (!scope) return nullptr;
  return std::make_unique<SmartDeviceManageMeetingPage>(scope->funcList, scope->curConfInfo,
                                                        scope->conn, scope->deviceInfo);
}

// The room information outlives a rebuild of the scope, whose pages stay;
// it ends with the window. Its child goes after the pages and the scope.
void endRoomInformationWith(SmartDeviceApp& app) {
  static constexpr char kName[] = "SmartDeviceInfoViewModelEnd";
  if (app.findChild<QObject*>(QLatin1String(kName), Qt::FindDirectChildrenOnly)) return;
  auto* end = new QObject(&app);
  end->setObjectName(QLatin1String(kName));
  QObject::connect(end, &QObject::destroyed,
                   [] { SmartDeviceInfoViewModel::instance().dispose(); });
}

}  // namespace

SmartDeviceScope* SmartDeviceScope::of(const SmartDeviceApp& app) {
  return static_cast<SmartDeviceScope*>(app.scope().get());
}

void installSmartDeviceModule(Api2FrontImpl& front) {
  front.smartDeviceReceiver =
      std::make_unique<SmartDeviceMessageReceiver>(Api2FrontImpl::getEventBus());
  front.liveBroadCastShareReceiver = std::make_unique<ZelkLiveBroadCastShareReceiver>();
  SmartDeviceApp::setScopeBuilder([](SmartDeviceApp& app) -> std::shared_ptr<void> {
    OperationPresenter::install();
    endRoomInformationWith(app);
    // The function-list model first: it must hear the answer of the link.
    auto& funcList = FuncListModel::instance();
    auto scope = std::make_shared<SmartDeviceScope>(
        SmartDeviceScope{funcList, std::make_shared<SmartDeviceConnViewModel>(),
                         std::make_shared<QuickInfoConfModel>(), CurConfInfoModel::instance(),
                         SmartDeviceInfoViewModel::instance()});
    lastScope() = scope;
    return scope;
  });
  SmartDeviceApp::setPageBuilder(SmartDeviceApp::kEntrancePage, &entrancePage);
  SmartDeviceApp::setPageBuilder(SmartDeviceApp::kManageMeetingPage, &manageMeetingPage);
  SmartDeviceApp::setMeetingDetailPresenter([](QWidget* over, const MeetingDetailEntity& detail) {
    SmartDeviceMeetingDetail::show(navigatorOf(over), detail);
  });
  // The router hands over the whole route; each window gets a channel of its
  // own, subscribed to the engine's host pushes.
  DesktopSovikRouter::setPageBuilder("SmartDeviceApp", [](const nlohmann::ordered_json& arguments) {
    const std::string route = arguments.value("initialRoute", std::string(SmartDeviceApp::kEntrancePage));
    const std::string& locale = MessageService::instance().currentLocale();
    return std::unique_ptr<QWidget>(new SmartDeviceApp(
        route, std::make_shared<SmartDeviceLinkCommandChannel>(Api2FrontImpl::getEventBus()),
        locale.rfind("en", 0) == 0 ? "en" : "zh"));
  });
}

}  // namespace device_link
