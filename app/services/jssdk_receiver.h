#pragma once
// Host calls of the web JS-SDK, passed on to the views as JSSDKEvent.
#include "app/services/event_bus.h"
#include "app/services/host_message_receiver.h"

class JSSDKReceiver : public HostMessageReceiver {
 public:
  explicit JSSDKReceiver(EventBus& eventBus) : eventBus_(eventBus) {}
  // Fires JSSDKEvent with params["data"] ("" when absent).
  void onReceiveMsg(const NA2FrontMessage& message) override;

 private:
  EventBus& eventBus_;
};
