#include "app/services/base_command_processor.h"

#include "app/services/api2_host_proxy.h"
#include "app/services/log_util.h"

BaseCommandProcessor::BaseCommandProcessor(EventBus& eventBus)
    : notifies_(eventBus.on<BaseWrapperNotifyResponse>(
          [this](const BaseWrapperNotifyResponse& notify) { onNotify(notify); })) {}

QCoro::Task<BaseWrapperResponse> BaseCommandProcessor::sendCommand(
    std::shared_ptr<BaseWrapperCommand> command) {
  LogUtil::waring("BaseCommandProcessor", "sendCommand " + command->toString());
  co_return BaseWrapperResponse(co_await Api2HostProxy::getInstance().sendCommand(command));
}
