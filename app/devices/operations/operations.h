#pragma once
// The device operations: every device event of the current link is shown to
// one operation chosen by its function id. Operations are stateless; a new
// one handles each event and acts only on events from the device (function
// type 2). Those that decode a payload run on after `operation` returns.
#include <cstdint>
#include <optional>
#include <string>

#include "app/devices/link/device_event_entity.h"
#include "app/devices/link/linkage_events.h"
#include "app/devices/link/linkage_records.h"

namespace device_link {

// Function type of an event the device sent.
inline constexpr int64_t kFuncTypeDeviceToQe = 2;

class BaseOperation {
 public:
  virtual ~BaseOperation() = default;
  virtual void operation(const DeviceEventEntity& entity) = 0;
};

class CastCodeOperation : public BaseOperation {
 public:
  void operation(const DeviceEventEntity& entity) override;
  // The payload is "<agent id>,<url>" with "wirelessCode=" and six
  // characters in the url.
  static void processCastCodeQueryResponse(const DeviceEventEntity& entity);
  // The event the payload describes; none, with `failure` saying why, when
  // it holds no cast code.
  static std::optional<CastCodeEvent> readCastCode(const std::string& payload,
                                                   std::string& failure);
};
class GetFuncOperation : public BaseOperation {
 public:
  void operation(const DeviceEventEntity& entity) override;
};
// Answers that only need to reach the models.
class QetvOttoOperation : public BaseOperation {
 public:
  void operation(const DeviceEventEntity& entity) override;
};
class JoinCallWithPinOperation : public BaseOperation {
 public:
  void operation(const DeviceEventEntity& entity) override;
};
class MakeVideoCallOperation : public BaseOperation {
 public:
  void operation(const DeviceEventEntity& entity) override;
};
class KickOutNotifyOperation : public BaseOperation {
 public:
  void operation(const DeviceEventEntity& entity) override;
};
class ProjectingOperation : public BaseOperation {
 public:
  void operation(const DeviceEventEntity& entity) override;
};
class QeTvControlFeedBackOperation : public BaseOperation {
 public:
  void operation(const DeviceEventEntity& entity) override;
};

// Function 20: one change of the running meeting, by its action name.
class ManageCallNotifyOperation : public BaseOperation {
 public:
  void operation(const DeviceEventEntity& entity) override;
  // The effect of one notify.
  static void apply(const ConfManageNotifyBean& notify);
};

// Function 19: the device's answer to a manage request.
class ManageCallOperation : public BaseOperation {
 public:
  // The device's own codes.
  static constexpr int64_t kConfEnded = 15007;
  static constexpr int64_t kPtzBoundary = 15015;
  static constexpr int64_t kTooManyCalled = 18008;
  static constexpr int64_t kAddedAnyway = 10281;

  void operation(const DeviceEventEntity& entity) override;
  static void apply(const DeviceEventEntity& entity, const ConfManageResponseBean& response);
};

class OperationPresenter {
 public:
  void operation(const DeviceEventEntity& entity);
  // Every dispatched event of the link goes to a presenter from now on.
  static void install();
};

}  // namespace device_link
