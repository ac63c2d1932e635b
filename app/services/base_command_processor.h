#pragma once
// The base of every protocol processor: hears every notify on the engine's
// event bus for its whole life and sends commands through the host proxy.
#include <qcoro/qcorotask.h>

#include <memory>

#include "app/services/base_wrapper_command.h"
#include "app/services/base_wrapper_response.h"
#include "app/services/event_bus.h"

class BaseCommandProcessor {
 public:
  explicit BaseCommandProcessor(EventBus& eventBus);
  virtual ~BaseCommandProcessor() = default;
  BaseCommandProcessor(const BaseCommandProcessor&) = delete;
  BaseCommandProcessor& operator=(const BaseCommandProcessor&) = delete;

  // Each processor picks its keys and parses the notify into its entity.
  virtual void onNotify(const BaseWrapperNotifyResponse& notify) = 0;

  // Failures pass through unchanged.
  QCoro::Task<BaseWrapperResponse> sendCommand(std::shared_ptr<BaseWrapperCommand> command);

 private:
  EventBus::Subscription notifies_;
};
