/*
 * Hosts the network state bar and connects the page's lifetime to the view model and to the
 * wireless event broadcast. The constructor registers the listener and posts the view model's
 * start, then lays out the bar; the destructor undoes the registration and reports the end.
 */
#include "app/casting/pages/wireless_fe_main_page.h"

#include <QVBoxLayout>

#include "app/casting/pages/wireless_app.h"
#include "app/casting/pages/wireless_network_state_bar.h"
#include "app/casting/viewmodel/wireless_fe_main_view_model.h"
#include "app/casting/viewmodel/wireless_message_receivers.h"
#include "app/services/log_util.h"
#include "platform/engine/scheduler.h"

namespace {
constexpr char kTag[] = "QZWirelessFeMainPageState";
}  // namespace

WirelessFeMainPage::WirelessFeMainPage(LaunchWireLessMainPageParam param, QWidget* parent)
    : QWidget(parent), param_(std::move(param)) {
  setObjectName(QStringLiteral("WirelessFeMainPage"));
  LogUtil::info("QZWirelessFeMainPage", "init::launchWireLessFeMainPageParam=" + param_.toString());
  initState();
  LogUtil::info(kTag, "build");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  bar_ = new QZWirelessNetworkStateBar(this);
  layout->addWidget(bar_);
}

WirelessFeMainPage::~WirelessFeMainPage() { dispose(); }

void WirelessFeMainPage::initState() {
  LogUtil::info(kTag, "initState");
  WirelessFeMainViewModel::instance();
  // Kept in a member because dispose() must unregister this same listener.
  wirelessEventHandler_ = makeListener<WirelessEventSignature>(
      [](const nlohmann::ordered_json& value) { return WirelessMessageDesktopReceiverFe::answer(value); });
  DesktopEventBroadcast::registerWirelessListener(wirelessEventHandler_);
  // After the page is in place, as its first frame would be.
  engine::post([alive = alive_, param = param_] {
    // The task holds its own copies of the flag pointer and the parameters, so it can run after
    // the page is gone; it then does nothing.
    if (*alive) WirelessFeMainViewModel::instance().onWirelessFeMainPageInitState(param);
  });
}

void WirelessFeMainPage::dispose() {
  LogUtil::info(kTag, "dispose");
  *alive_ = false;
  // The view model hears of the disposal even if the posted start was skipped.
  DesktopEventBroadcast::unRegisterWirelessListener(wirelessEventHandler_);
  WirelessFeMainViewModel::instance().onWirelessFeMainPageDispose();
}

// Must run before a route to this path is generated, or the navigator shows the unknown-route
// label.
void WirelessFeMainPage::registerPage() {
  WirelessApp::setPageBuilder(WirelessApp::kFeMainPage, [](const LaunchWireLessMainPageParam& param) {
    return std::make_unique<WirelessFeMainPage>(param);
  });
}
