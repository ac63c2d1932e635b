#pragma once
// Float pages against the scripted host: the channel manager's toggle state
// and the registered host-event handlers start empty in every test.
#include "app/services/api2_front.h"
#include "app/services/api2_front_impl.h"
#include "app/services/tests/services_fixture.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/desktop_event_broadcast.h"

class FloatPageTest : public ServicesTest {
 protected:
  FloatPageTest() : manager(DesktopChannelManager::instance()) {
    manager.lastClosedFloatPage = "blank";
    manager.lastLossFocusTime = 0;
    manager.floatPageTag = "";
    DesktopEventBroadcast::onNativeEventMap().clear();
  }
  ~FloatPageTest() override { DesktopEventBroadcast::onNativeEventMap().clear(); }
  channels::EncodableValue receive(const std::string& event, std::optional<std::string> params) {
    return manager.onDeskEventReceiver(NA2FrontMessage{event, std::move(params)});
  }
  // As the host sends it: over the host-API channel, whose dispatch reports what a handler
  // throws as the engine's uncaught error.
  void fromHost(const std::string& event, std::optional<std::string> params) {
    manager.init();
    Api2Front::setup(&AppRuntime::api2FrontImpl());
    auto reply = host.toFrontMessage(NA2FrontMessage{event, std::move(params)});
    clock.flush();
    Api2Front::setup(nullptr);
  }
  DesktopChannelManager& manager;
};
