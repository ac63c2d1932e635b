/*
 * Handles the two screen messages of the linked device: a response is only logged, while a notify
 * starts a detached coroutine. That one awaits the payload, unwraps its envelope and, only when
 * enable is 0, removes two pages before it turns to the cast guide model.
 */
#include "app/devices/operations/device_screen_logic.h"

#include "app/devices/link/navigator_utils.h"
#include "app/devices/models/enable_sync_cast_guide_model.h"
#include "app/devices/operations/operation_support.h"
#include "app/services/log_utils.h"
#include "platform/engine/uncaught_errors.h"

namespace device_link {
namespace {

constexpr char kTag[] = "DeviceScreenLogic";

std::string number(std::optional<int64_t> v) { return v ? std::to_string(*v) : "null"; }

// Takes the event by value, because the detached task can outlive the caller's reference once it
// suspends.
QCoro::Task<void> screenNotify(DeviceEventEntity event) {
  const std::string data = co_await payloadOf(event);
  LogUtils::i(kTag, "onGetToggleDeviceScreenNotify::data=" + data);
  const BaseJsonBean bean = envelopeOf(data);
  if (!bean.deviceScreen) {
    LogUtils::e(kTag, "deviceScreenNotify is null");
    co_return;
  }
  if (bean.deviceScreen->enable != 0) co_return;
  NavigatorUtils::remove("/QuickInfoConfPage");
  NavigatorUtils::remove("/CastGuidePage");
  co_await EnableSyncCastGuideModel::instance().showCastGuideInTv();
}

}  // namespace

DeviceScreenLogic& DeviceScreenLogic::instance() {
  // Never deleted, so it stays usable while other statics are being destroyed.
  static DeviceScreenLogic* logic = new DeviceScreenLogic();
  return *logic;
}

void DeviceScreenLogic::onGetToggleDeviceScreenResp(const DeviceEventEntity& event) {
  LogUtils::d(kTag,
              "onGetToggleDeviceScreenResp::" + number(event.funcId) + "," + number(event.resCode));
}

void DeviceScreenLogic::onGetToggleDeviceScreenNotify(const DeviceEventEntity& event) {
  engine::detach(screenNotify(event));
}

}  // namespace device_link
