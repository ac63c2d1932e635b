#include "app/services/jssdk_receiver.h"

#include "app/services/front_events.h"
#include "app/services/json_params.h"

void JSSDKReceiver::onReceiveMsg(const NA2FrontMessage& message) {
  const auto params = parseObjectParams(message.params);
  eventBus_.fire(JSSDKEvent{textOr(params, "data", "")});
}
