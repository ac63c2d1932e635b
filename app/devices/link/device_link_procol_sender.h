#pragma once
// Requests that wait for the device's answer: a table from function
// sequence number to the pending answer, each limited to 5 s on the app
// scheduler. Answers that nobody waits for (late, or never asked for) pass
// on unchanged.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <map>

#include "app/devices/link/device_event_entity.h"
#include "platform/engine/future.h"

namespace device_link {

class DeviceLinkProcolSender {
 public:
  static constexpr int64_t kAnswerTimeoutMs = 5000;
  using Send = std::function<QCoro::Task<int64_t>()>;

  // Runs `send`, then waits for the event whose funcSeq is its number.
  // TimeOutException "send device link procol time out" after 5 s; an error
  // of `send` itself passes through.
  static QCoro::Task<DeviceEventEntity> sendDeviceLinkProcol(Send send);
  // Completes (and removes) the waiting request under the event's funcSeq.
  static void processDeviceLinkProcolResponse(const DeviceEventEntity& event);

  static size_t waitingCount() { return table().size(); }
  static void clear() { table().clear(); }

 private:
  static std::map<int64_t, engine::Completer<DeviceEventEntity>>& table();
};

}  // namespace device_link
