#pragma once
// Float pages against the scripted host: the channel manager's toggle state
// and the registered host-event handlers start empty in every test.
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
  DesktopChannelManager& manager;
};
