/*
 * Keeps the typed meeting number in its spaced display form, sends it without blanks as a join
 * request, and turns the device's answer to the invitation query into either a stored response or
 * a message. Typing and deleting act on the pin holder directly, while answers come in over the
 * event bus and are decoded in a coroutine that notifies at the end.
 */
#include "app/devices/models/quick_info_conf_model.h"

#include <algorithm>
#include <exception>

#include "app/devices/link/device_linkage_logic.h"
#include "app/devices/link/event_bus_util.h"
#include "app/devices/link/link_channel.h"
#include "app/devices/link/linkage_events.h"
#include "app/devices/link/monitors.h"
#include "app/services/log_utils.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"
#include "platform/redaction/log_redaction.h"

namespace device_link {
namespace {

constexpr char kTag[] = "QuickInfoConfModel";
// Long enough for a whole meeting's information.
constexpr size_t kEventLogBytes = 16384;

std::string withoutBlanks(std::string text) {
  std::erase(text, ' ');
  return text;
}

}  // namespace

QuickInfoConfModel::QuickInfoConfModel()
    : pinState(std::make_shared<quick_join::PinState>()),
      cameraState(hold<quick_join::CameraState>(true)),
      micState(hold<quick_join::MicState>(true)),
      queryInvitationDetailResState(hold<quick_join::QueryInvitationDetailResState>(kJoinText)) {
  // Every event is logged before a device answer is handled.
  subscriptions_ = EventBusUtil::onEveryEvent([](const Event& e) {
    LogUtils::d(kTag, "QuickInfoConfModel::" + redactedExcerpt(e.toString(), kEventLogBytes));
  });
  // Appended after the assignment above, which replaces the whole vector and would drop an earlier
  // entry.
  subscriptions_.push_back(EventBusUtil::eventBus().on<QeTvDeviceEventResult>(
      [this](const QeTvDeviceEventResult& e) { onGetQeTvDeviceEvent(e.entity); }));
}

// Expects text without blanks, as it counts characters from the start. "12" stays as it is, "1234"
// becomes "123 4", and "123" becomes "123 " with a trailing blank.
std::string QuickInfoConfModel::_insertSpaceToPin(const std::string& pin) {
  if (pin.size() < 3) return pin;
  std::string out = pin.substr(0, 3) + " ";
  if (pin.size() < 6) return out + pin.substr(3);
  return out + pin.substr(3, 3) + " " + pin.substr(6);
}

void QuickInfoConfModel::intoConf(const std::string& number) {
  LogUtils::w(kTag, "intoConf");
  pinState->pin = number;
  engine::detach(DeviceLinkageLogic::getInstance().intoConf(withoutBlanks(number), false, false));
  OpNotInConfMonitor::instance().clickIntoConf();
}

void QuickInfoConfModel::onDeleteOneNum() {
  if (pinState->pin.empty()) return;
  // Blanks go first so that a digit is removed and not a separator: "123 4" becomes "1234", then
  // "123", and is stored as "123 ".
  std::string digits = withoutBlanks(pinState->pin);
  if (!digits.empty()) digits.pop_back();
  pinState = std::make_shared<quick_join::PinState>(quick_join::PinState{_insertSpaceToPin(digits)});
  // Brings back the join label, so a message about the previous number doesn't stay beside the
  // edited one.
  queryInvitationDetailResState = hold<quick_join::QueryInvitationDetailResState>(kJoinText);
  notifyListeners();
}

void QuickInfoConfModel::onGetQeTvDeviceEvent(const DeviceEventEntity& entity) {
  LogUtils::d(kTag, "onGetQeTvDeviceEvent::" + entity.toString());
  if (entity.funcId == kQueryFuncId) engine::detach(processQueryResponse(entity));
}

// An empty text at the end means the label is left as it is, as after a successful query. A
// missing result code matches neither number and is treated as a failed query.
QCoro::Task<void> QuickInfoConfModel::processQueryResponse(DeviceEventEntity entity) {
  std::string text;
  if (entity.resCode == 18005) {
    LogUtils::e(kTag, "processQueryResponse:: resCode=RESULT_CONF_NOT_EXIST");
    text = "会议不存在";
  } else if (entity.resCode == 200) {
    bool failed = false;
    std::string failure;
    std::optional<ConfBookingQueryResponseBean> response;
    try {
      const std::string data = co_await LinkChannel::decryptData(entity.data.value_or(""));
      LogUtils::d(kTag, "processQueryResponse::invitation data=" + data);
      response =
          BaseJsonBean::fromJson(bounded_json::parseOrThrow<Json>(data)).confBookingQueryResponse;
      // Valid JSON without the response part gets its own message; exceptions from decrypting or
      // parsing get the one set below. In both cases the earlier queryResponse stays.
      if (!response) text = "会邀信息解析失败";
    } catch (const std::exception& e) {
      failed = true;
      failure = e.what();
    }
    if (failed) {
      LogUtils::e(kTag, "processQueryResponse" + failure);
      text = "会邀信息解析异常";
    } else if (response) {
      queryResponse = std::move(*response);
      noMeetingQueried = false;
    }
  } else {
    LogUtils::e(kTag, "processQueryResponse:: resCode!=OK");
    text = entity.resMsg.value_or("查询失败");
  }
  if (!text.empty()) queryInvitationDetailResState = hold<quick_join::QueryInvitationDetailResState>(text);
  notifyListeners();
}

}  // namespace device_link
