#pragma once
// The device window opened as the host opens it, by its route, offscreen,
// against the scripted room device.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QTest>

#include "app/devices/host/smart_device_window.h"
#include "app/devices/link/smart_device_app.h"
#include "app/devices/link/tests/device_link_fixture.h"
#include "app/devices/models/cur_conf_info_model.h"
#include "app/devices/models/func_list_model.h"
#include "app/devices/pages/smart_device_entrance_page.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/desktop_sovik_router.h"
#include "platform/navigator/navigator.h"

namespace window_testing {

using namespace link_testing;
using device_link::ConnectState;
using device_link::FuncListModel;
using device_link::LinkStatus;
using device_link::SmartDeviceApp;
using device_link::SmartDeviceEntrancePage;

class SmartDeviceWindowTest : public DeviceLinkTest {
 protected:
  SmartDeviceWindowTest() {
    device_link::installSmartDeviceModule(AppRuntime::api2FrontImpl());
    DesktopChannelManager::instance().init();
    FuncListModel::instance().reset();
    // A meeting of an earlier test must not look like this test's.
    device_link::CurConfInfoModel::instance()._resetState();
    host.clearSent();
  }
  ~SmartDeviceWindowTest() override {
    outer.reset();
    SmartDeviceApp::setScopeBuilder(nullptr);
    DesktopSovikRouter::setPageBuilder("SmartDeviceApp", nullptr);
    AppRuntime::api2FrontImpl().smartDeviceReceiver.reset();
  }

  // Opens the window the way the host does, by its route.
  SmartDeviceEntrancePage* open(const std::string& route) {
    outer = std::make_unique<nav::Navigator>(nav::NavigatorKey(), nullptr);
    outer->push(DesktopSovikRouter::generateRoute(nav::RouteSettings{route, {}}));
    auto* app = dynamic_cast<SmartDeviceApp*>(outer->topRoute()->view());
    if (!app) return nullptr;
    outer->resize(800, 640);
    outer->show();
    const nav::Route* top = app->navigator()->topRoute();
    return top ? dynamic_cast<SmartDeviceEntrancePage*>(top->view()) : nullptr;
  }
  std::string roomCode() { return world.roomDevice().device().roomCode; }
  ConnectState state() { return device_link::SmartDeviceScope::of(app())->conn->connectState; }
  SmartDeviceApp& app() { return *static_cast<SmartDeviceApp*>(outer->topRoute()->view()); }
  size_t smartEvents(const std::string& cmd) const {
    size_t n = 0;
    for (const auto& m : host.sentMessages("smart_device_event"))
      if (m.params && Json::parse(*m.params).value("cmd", "") == cmd) ++n;
    return n;
  }
  nav::Navigator& navigator() { return *app().navigator(); }
  // The toasts the host was asked to show, oldest first.
  std::vector<std::string> toasts() const {
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("show_native_toast"))
      out.push_back(Json::parse(*m.params)["message"].get<std::string>());
    return out;
  }
  // The question on top of the window, or "" when there is none.
  QString question() {
    const nav::Route* top = navigator().topRoute();
    if (!top || !top->isDialog()) return {};
    auto* title = top->view()->findChild<QLabel*>(QStringLiteral("title"));
    return title ? title->text() : QString();
  }
  // Clicks the button of that name on the question.
  void answer(const char* button) {
    QWidget* target = navigator().topRoute()->view()->findChild<QWidget*>(button);
    ASSERT_NE(target, nullptr) << button;
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(6, 6));
    frame();
  }
  // Lets the deferred view changes happen.
  void frame() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  std::unique_ptr<nav::Navigator> outer;
};

}  // namespace window_testing
