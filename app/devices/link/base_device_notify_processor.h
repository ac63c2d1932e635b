#pragma once
// The sending and receiving side of device events. Sending asks the host
// for a sequence number, which becomes the event's func_seq and the
// command's seq, and hands the command over without waiting for its reply;
// a reply 402 (the service no longer takes the token) starts the
// re-confirmation. Receiving screens every "device:event_notify": only a
// notify that carries the token of the current link ("" while none is held)
// goes on.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/devices/link/device_event_entity.h"
#include "app/services/base_command_processor.h"

namespace device_link {

class BaseDeviceNotifyProcessor : public BaseCommandProcessor {
 public:
  explicit BaseDeviceNotifyProcessor(EventBus& eventBus) : BaseCommandProcessor(eventBus) {}

  void onNotify(const BaseWrapperNotifyResponse& notify) override;
  // The sequence number once the command is on its way; none when the host
  // gave none (the command goes all the same).
  QCoro::Task<std::optional<int64_t>> processToSever(CDeviceEventEntity event);

  // A notify that passed the screening.
  virtual void onDeviceEventNotifyResponse(const CDeviceEventEntity& event) = 0;

  // What a 402 reply starts: the meeting service's single-flight
  // re-confirmation, installed by the engine's start-up. Without one the 402
  // is only logged.
  static void setReRequestConfirmTask(std::function<void()> task);
};

// The channel's base: what a platform may provide beyond the protocol. This
// client provides none of it; each fails at once.
class BaseCommandChannel : public BaseDeviceNotifyProcessor {
 public:
  using BaseDeviceNotifyProcessor::BaseDeviceNotifyProcessor;
  // UnimplementedError.
  virtual QCoro::Task<std::optional<nlohmann::ordered_json>> getDeviceInfo();
  virtual QCoro::Task<std::string> encryptReportJson(std::string json);
  virtual QCoro::Task<std::string> decryptReportResponse(std::string response);
};

}  // namespace device_link
