/*
 * Renews the device link's confirmation and then restarts the link, one renewal at a time. install
 * hands the task over to be started detached; a flag shared by the calls turns away a second run,
 * and a failed renewal ends in the log.
 */
#include "app/meeting/service/re_request_confirm_handler.h"

#include "app/devices/link/base_device_notify_processor.h"
#include "app/devices/link/link_channel.h"
#include "app/meeting/model/report/meeting_log.h"
#include "platform/engine/uncaught_errors.h"

namespace {

bool running = false;

void logFailure(const std::exception& e) {
  MeetingLog::error(ReRequestConfirmHandler::kTag, MeetingContext::normal,
                    std::string("reRequestConfirmTask::") + e.what());
}

// The link's restart is not awaited; its failure (no answer in 5 s) is
// logged like the renewal's.
QCoro::Task<void> restartLink() {
  try {
    auto start = device_link::LinkChannel::getInstance().startLinkSmartDevice();
    co_await std::move(start);
  } catch (const std::exception& e) {
    logFailure(e);
  }
}

}  // namespace

bool ReRequestConfirmHandler::isRunning() { return running; }

QCoro::Task<void> ReRequestConfirmHandler::reRequestConfirmTask() {
  if (running) {
    MeetingLog::waring(kTag, MeetingContext::normal,
                       "reRequestConfirmTask::Task is already running. Ignoring the new request.");
    co_return;
  }
  // Set before the first co_await, so a call made while this one is suspended already sees it.
  running = true;
  try {
    auto confirm = device_link::LinkChannel::getInstance().reRequestConfirm();
    co_await std::move(confirm);
    // Reached when the renewal did not throw. Being detached, the restart may outlast the flag.
    engine::detach(restartLink());
  } catch (const std::exception& e) {
    logFailure(e);
  } catch (...) {
    logFailure(std::runtime_error("unknown error"));
  }
  // Both catch blocks fall through to here, so a failed run does not block the next.
  running = false;
}

void ReRequestConfirmHandler::install() {
  device_link::BaseDeviceNotifyProcessor::setReRequestConfirmTask(
      [] { engine::detach(reRequestConfirmTask()); });
}
