/*
 * Routes a device event by its function id to the operation or screen handler that deals with it,
 * and holds the two helpers that turn an event's data into text and then into records. Once
 * install() has run, the link calls a fresh presenter for a dispatched event. Both monitors see
 * the event before the switch, so they also learn of ids that have no case.
 */
#include <nlohmann/json.hpp>

#include "app/devices/link/link_channel.h"
#include "app/devices/link/monitors.h"
#include "app/devices/operations/device_screen_logic.h"
#include "app/devices/operations/operation_support.h"
#include "app/devices/operations/operations.h"
#include "app/services/log_utils.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

namespace device_link {

// The entity is held by reference across the await, so it must outlive the task; callers await
// this on a copy in their own coroutine frame.
QCoro::Task<std::string> payloadOf(const DeviceEventEntity& entity) {
  co_return co_await LinkChannel::decryptData(entity.data.value_or(""));
}

BaseJsonBean envelopeOf(const std::string& payload) {
  return BaseJsonBean::fromJson(bounded_json::parseOrThrow<nlohmann::ordered_json>(payload));
}

void OperationPresenter::operation(const DeviceEventEntity& entity) {
  LogUtils::d("OperationPresenter",
              "operation:: " + (entity.funcId ? std::to_string(*entity.funcId) : "null") + " ," +
                  entity.data.value_or(""));
  engine::detach(AlarmMonitor::instance().onGetLinkProtocolResponse(entity));
  OpInConfMonitor::instance().onGetLinkProtocolResponse(entity);
  // The operation is a temporary that dies with the statement, so work that continues later must
  // own a copy of the entity.
  auto run = [&entity](BaseOperation&& op) { op.operation(entity); };
  switch (entity.funcId.value_or(0)) {
    case 4:
      run(CastCodeOperation());
      break;
    case 7:
      run(GetFuncOperation());
      break;
    case 12:
    case 13:
    case 14:
    case 30:
    case 31:
    case 32:
      run(MakeVideoCallOperation());
      break;
    case 15:
    case 16:
    case 17:
    case 18:
    case 22:
    case 23:
    case 25:
    case 26:
    case 27:
    case 29:
      run(QetvOttoOperation());
      break;
    case 19:
      run(ManageCallOperation());
      break;
    case 20:
      run(ManageCallNotifyOperation());
      break;
    case 21:
      run(KickOutNotifyOperation());
      break;
    case 24:
      run(JoinCallWithPinOperation());
      break;
    case 28:
      run(ProjectingOperation());
      break;
    case 33:
    case 34:
      run(QeTvControlFeedBackOperation());
      break;
    case 36:
      DeviceScreenLogic::instance().onGetToggleDeviceScreenResp(entity);
      break;
    case 37:
      DeviceScreenLogic::instance().onGetToggleDeviceScreenNotify(entity);
      break;
    default:
      break;
  }
}

void OperationPresenter::install() {
  LinkChannel::getInstance().setDispatch(
      [](const DeviceEventEntity& entity) { OperationPresenter().operation(entity); });
}

}  // namespace device_link
