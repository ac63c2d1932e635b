#include "app/devices/link/base_device_notify_processor.h"

#include "app/devices/link/device_event_command.h"
#include "app/devices/link/device_event_notify_response.h"
#include "app/devices/link/device_link_info.h"
#include "app/devices/link/link_errors.h"
#include "app/services/log_utils.h"
#include "app/services/tcp_channel.h"
#include "platform/engine/uncaught_errors.h"

namespace device_link {
namespace {

constexpr char kTag[] = "DeviceNotifyProcessor";
constexpr int64_t kTokenRefused = 402;

std::function<void()>& reRequestConfirmTask() {
  static std::function<void()> task;
  return task;
}

QCoro::Task<void> awaitReply(BaseDeviceNotifyProcessor& processor,
                             std::shared_ptr<DeviceEventCommand> command) {
  // Nobody waits for the reply: a failed send is the engine's uncaught error.
  auto send = processor.sendCommand(command);
  const BaseWrapperResponse reply = co_await std::move(send);
  if (reply.code.value_or(0) != kTokenRefused) co_return;
  LogUtils::w(kTag, "processToSever::response=402::to reRequestConfirm");
  if (reRequestConfirmTask()) {
    reRequestConfirmTask()();
  } else {
    LogUtils::e(kTag, "processToSever::no re-confirmation installed");
  }
}

}  // namespace

void BaseDeviceNotifyProcessor::setReRequestConfirmTask(std::function<void()> task) {
  reRequestConfirmTask() = std::move(task);
}

void BaseDeviceNotifyProcessor::onNotify(const BaseWrapperNotifyResponse& notify) {
  if (notify.superCommand.value_or("") != "device" || notify.command.value_or("") != "event_notify")
    return;
  std::optional<DeviceEventNotifyResponse> response;
  try {
    response.emplace(notify);
  } catch (const DeviceEventFormatError&) {
    // The notify is lost; the engine's catcher reports why.
    engine::reportUncaught(std::current_exception());
    return;
  }
  const CDeviceEventEntity& event = response->eventEntity;
  // Only the current link's token passes. With no link, or a service that
  // gave none, the current token reads as "": a notify that carries the
  // empty token passes, one without the head does not.
  if (!event.authToken || *event.authToken != DeviceLinkInfo::instance().authToken()) return;
  onDeviceEventNotifyResponse(event);
}

QCoro::Task<std::optional<int64_t>> BaseDeviceNotifyProcessor::processToSever(
    CDeviceEventEntity event) {
  auto ask = TcpChannel::getCommandSeq();
  const std::optional<int64_t> seq = co_await std::move(ask);
  // Without a number the event still goes: the command layer asks the host
  // for one of its own, and the caller is told none.
  event.funcSeq = seq;
  auto command = BaseWrapperCommand::create<DeviceEventCommand>(std::move(event));
  engine::detach(awaitReply(*this, std::move(command)));
  co_return seq;
}

QCoro::Task<std::optional<nlohmann::ordered_json>> BaseCommandChannel::getDeviceInfo() {
  throw UnimplementedError("getDeviceInfo");
  co_return std::nullopt;
}

QCoro::Task<std::string> BaseCommandChannel::encryptReportJson(std::string) {
  throw UnimplementedError("encryptReportJson");
  co_return "";
}

QCoro::Task<std::string> BaseCommandChannel::decryptReportResponse(std::string) {
  throw UnimplementedError("decryptReportResponse");
  co_return "";
}

}  // namespace device_link
