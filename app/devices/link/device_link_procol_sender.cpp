/*
 * Pairs a sent request with the device's later answer by function sequence number:
 * sendDeviceLinkProcol puts a completer into a shared table and waits on it, and
 * processDeviceLinkProcolResponse takes it out and completes it.
 */
#include "app/devices/link/device_link_procol_sender.h"

#include "app/devices/link/link_errors.h"

namespace device_link {

std::map<int64_t, engine::Completer<DeviceEventEntity>>& DeviceLinkProcolSender::table() {
  static std::map<int64_t, engine::Completer<DeviceEventEntity>> waiting;
  return waiting;
}

QCoro::Task<DeviceEventEntity> DeviceLinkProcolSender::sendDeviceLinkProcol(Send send) {
  auto sending = send();
  // An error from send leaves here before anything is in the table, so there is no entry to
  // remove.
  const int64_t seq = co_await std::move(sending);
  engine::Completer<DeviceEventEntity> answer;
  // A later request under the same number replaces the earlier one.
  table()[seq] = answer;
  const auto limited = engine::withTimeout(answer.future(), kAnswerTimeoutMs);
  try {
    co_return co_await limited;
  } catch (const engine::TimeoutError&) {
    auto it = table().find(seq);
    // The comparison matters when a later request took over the same number: its entry must
    // survive the timeout of this one.
    if (it != table().end() && it->second == answer) table().erase(it);
  }
  throw TimeOutException("send device link procol time out");
}

void DeviceLinkProcolSender::processDeviceLinkProcolResponse(const DeviceEventEntity& event) {
  if (!event.funcSeq) return;
  auto it = table().find(*event.funcSeq);
  if (it == table().end()) return;
  // Copied out before the erase, which destroys the map's entry; after that, a second event with
  // the same number finds nobody waiting.
  const engine::Completer<DeviceEventEntity> waiting = it->second;
  table().erase(it);
  waiting.complete(event);
}

}  // namespace device_link
