#include "app/casting/pages/wireless_main_page.h"

#include "app/casting/pages/wireless_app.h"
#include "app/casting/viewmodel/wireless_main_view_model.h"
#include "app/services/log_util.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

WirelessMainPage::WirelessMainPage(LaunchWireLessMainPageParam param, QWidget* parent)
    : QWidget(parent), param_(std::move(param)) {
  setObjectName(QStringLiteral("WirelessMainPage"));
  initState();
}

WirelessMainPage::~WirelessMainPage() { dispose(); }

void WirelessMainPage::initState() {
  LogUtil::info("QZWireless-WirelessMainPage", "initState::" + param_.toString());
  codeController_.addListener([this] { WirelessMainViewModel::instance().codeInputChange(codeController_.text()); });
  // After the page is in place, as its first frame would be.
  engine::post([alive = alive_, param = param_] {
    if (*alive) engine::detach(WirelessMainViewModel::instance().onWirelessMainPageInitState(param));
  });
}

void WirelessMainPage::dispose() {
  *alive_ = false;
  codeController_.dispose();
  WirelessMainViewModel::instance().stopTimer();
}

void WirelessMainPage::registerPage() {
  WirelessApp::setPageBuilder(WirelessApp::kMainPage, [](const LaunchWireLessMainPageParam& param) {
    return std::make_unique<WirelessMainPage>(param);
  });
}
