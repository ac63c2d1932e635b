// The operations that forward an answer, start a meeting, take the cast
// code, handle a kick-out, a cast-state change or a feedback answer.
#include <string>
#include <vector>

#include "app/devices/link/device_linkage_logic.h"
#include "app/devices/link/event_bus_util.h"
#include "app/devices/link/link_channel.h"
#include "app/devices/link/linkage_events.h"
#include "app/devices/models/cur_conf_info_model.h"
#include "app/devices/models/func_list_model.h"
#include "app/devices/operations/operation_support.h"
#include "app/devices/operations/operations.h"
#include "app/meeting/model/data/model_text.h"
#include "app/services/convert_utils.h"
#include "app/services/log_utils.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"
#include "platform/redaction/log_redaction.h"

namespace device_link {
namespace {

// As an array its size includes the closing zero byte, hence the minus one where the code's start
// is computed.
constexpr char kTagPrefix[] = "wirelessCode=";
constexpr size_t kCastCodeLength = 6;

bool fromDevice(const DeviceEventEntity& entity) { return entity.funcType == kFuncTypeDeviceToQe; }

// Where `count` characters of the UTF-8 `text` from `start` end; npos when
// the text ends first.
size_t afterCharacters(const std::string& text, size_t start, size_t count) {
  size_t at = start;
  for (size_t n = 0; n < count; ++n) {
    if (at >= text.size()) return std::string::npos;
    // Steps over one lead byte, then over its continuation bytes, whose top two bits are 10. In
    // "ABCDE\xE4\xB8\xAD" six characters take eight bytes: B8 and AD are skipped together with E4.
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  // May equal the text's size when the last character ends the text; that is a full match, not a
  // cut one.
  return at;
}

// Returns at least one piece, even for text without a comma, so a caller may read the first one
// unchecked.
std::vector<std::string> splitOnComma(const std::string& text) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    // Without a further comma the count comes out larger than what is left, and substr stops at
    // the end of the text.
    pieces.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) return pieces;
    start = comma + 1;
  }
}

QCoro::Task<void> castCodeAnswer(DeviceEventEntity entity) {
  constexpr char kTag[] = "CastCodeOperation";
  if (entity.resCode != 200) {
    LogUtils::e(kTag, "processCastCodeQueryResponse resCode=" +
                          (entity.resCode ? std::to_string(*entity.resCode) : "null"));
    co_return;
  }
  // An answer that cannot be read, from its decode on, is only logged.
  try {
    const std::string payload = co_await payloadOf(entity);
    if (payload.empty()) {
      LogUtils::e(kTag, "processCastCodeQueryResponse data is null");
      co_return;
    }
    std::string failure;
    auto event = CastCodeOperation::readCastCode(payload, failure);
    if (!event) {
      LogUtils::e(kTag, "processCastCodeQueryResponse" + failure);
      co_return;
    }
    // The logic gets the event first, because the next line moves it away.
    DeviceLinkageLogic::getInstance().startCastCode(*event);
    EventBusUtil::fire(std::move(*event));
  } catch (const std::exception& e) {
    LogUtils::e(kTag, std::string("processCastCodeQueryResponse::") + e.what() + ", ");
  }
}

QCoro::Task<void> kickOut(DeviceEventEntity entity) {
  constexpr char kTag[] = "KickOutNotifyOperation";
  try {
    const std::string payload = co_await payloadOf(entity);
    const auto json = bounded_json::parseOrThrow<nlohmann::ordered_json>(payload);
    const auto bean = BaseJsonBean::fromJson(json);
    if (!bean.deviceKickout) {
      LogUtils::e(kTag, "kickOutNotify is null");
      co_return;
    }
    const auto reason = bean.deviceKickout->reason;
    // Listeners hear of the kick-out before the link is quit or confirmed again. A missing reason
    // reaches them as 0 and starts neither of the steps below.
    Global::confListeners().forEach(
        [reason](QeTvConfChangeListener& l) { l.onKickOutNotify(reason.value_or(0)); });
    if (reason == 3) {
      // Another client has taken over the room.
      if (Global::isClientConnect()) LinkChannel::getInstance().quitLink(1);
    } else if (reason == 1) {
      co_await LinkChannel::getInstance().reRequestConfirm();
    }
  } catch (const std::exception& e) {
    LogUtils::e(kTag, std::string("FUNC_TYPE_DEVICE_TO_QE, ") + e.what() + "}");
  }
}

QCoro::Task<void> projecting(DeviceEventEntity entity) {
  constexpr char kTag[] = "ProjectingOperation";
  const std::string payload = co_await payloadOf(entity);
  LogUtils::i(kTag, "device_projecting data:" + redactedJson(payload));
  // No handler of its own: a payload that is no JSON, or a record that
  // cannot be read, ends this operation in the engine's report.
  const BaseJsonBean bean = envelopeOf(payload);
  if (!bean.deviceProjecting) {
    LogUtils::e(kTag, "device_projecting deviceProjecting is null");
    co_return;
  }
  // Refers into the local bean, which stays in the coroutine's frame across the await below.
  const auto& notify = *bean.deviceProjecting;
  // Both actions ask the device for its state again instead of deriving it from the notify.
  // Actions other than these and "tp_code_change" have no effect.
  if (notify.action == "start" || notify.action == "end") {
    co_await LinkChannel::getInstance().startLinkQeTV();
  } else if (notify.action == "tp_code_change") {
    // A change without a code clears the shown one.
    FuncListModel::instance().updateCastCodeFromServer(notify.tpCode.value_or(""));
  }
}

// Serves two answers: 33 brings the trace id that opens the feedback page, 34 confirms the
// submission. A code other than 200 ends either with a toast before the payload is decoded.
QCoro::Task<void> feedbackAnswer(DeviceEventEntity entity) {
  constexpr char kTag[] = "QeTvControlFeedBackOperation";
  if (entity.resCode != 200) {
    LogUtils::e(kTag, "processFeedbackResponse::resCode=" +
                          (entity.resCode ? std::to_string(*entity.resCode) : "null"));
    co_await LinkChannel::getInstance().showToast(entity.resMsg);
    co_return;
  }
  try {
    if (entity.funcId == 33) {
      const std::string payload = co_await payloadOf(entity);
      LogUtils::i(kTag, "processFeedbackResponse::qetv create feedback operation: " +
                            redactedJson(payload));
      if (payload.empty()) {
        LogUtils::e(kTag, "processFeedbackResponse::data is empty");
        co_return;
      }
      const auto bean =
          BaseJsonBean::fromJson(bounded_json::parseOrThrow<nlohmann::ordered_json>(payload));
      if (!bean.traceId || bean.traceId->empty()) {
        LogUtils::e(kTag, "processFeedbackResponse::traceId is null");
        co_return;
      }
      CurConfInfoModel::instance().launchFeedBackPage(*bean.traceId);
    } else if (entity.funcId == 34) {
      LogUtils::i(kTag, "submit response");
      // Hands on the trace id that the model holds, since the payload of this answer is not read.
      LinkChannel::getInstance().onSubmitFeedbackFinish(entity.funcSeq.value_or(0), 200,
                                                        CurConfInfoModel::instance().traceId);
    }
  } catch (const std::exception& e) {
    LogUtils::e(kTag, std::string("processFeedbackResponse::s=") + e.what() + " ,e=");
  }
}

}  // namespace

void CastCodeOperation::operation(const DeviceEventEntity& entity) {
  if (fromDevice(entity)) processCastCodeQueryResponse(entity);
}

// Reads the code from the whole payload but the agent id and url from its comma-separated pieces.
// On failure `failure` is set and no event is returned.
std::optional<CastCodeEvent> CastCodeOperation::readCastCode(const std::string& payload,
                                                             std::string& failure) {
  constexpr char kTag[] = "CastCodeOperation";
  const size_t tag = payload.find(kTagPrefix);
  if (tag == std::string::npos) {
    failure = " tagIndex is error";
    return std::nullopt;
  }
  const auto pieces = splitOnComma(payload);
  const size_t codeStart = tag + (sizeof(kTagPrefix) - 1);
  const auto agentId = model_text::parseDecimal(pieces[0]);
  // The missing url is reported ahead of a bad agent id: "wirelessCode=ABCDEF" is one piece that
  // fails both tests.
  if (pieces.size() < 2) {
    failure = "::the answer has no url, ";
  } else if (!agentId) {
    failure = "::the agent id is no number: " + pieces[0] + ", ";
  } else if (const size_t codeEnd = afterCharacters(payload, codeStart, kCastCodeLength);
             codeEnd == std::string::npos) {
    failure = "::the cast code is cut short, ";
  } else {
    const std::string code = payload.substr(codeStart, codeEnd - codeStart);
    LogUtils::d(kTag, "processCastCodeQueryResponse indexOfTag=" + std::to_string(tag));
    LogUtils::d(kTag, "processCastCodeQueryResponse castCode=" + code);
    LogUtils::d(kTag, "processCastCodeQueryResponse agentid=" + std::to_string(*agentId));
    LogUtils::d(kTag, "processCastCodeQueryResponse url=" + pieces[1]);
    // The url is the second piece, so it ends at a second comma in the payload, even where the
    // code stands after that comma.
    return CastCodeEvent(code, *agentId, pieces[1]);
  }
  return std::nullopt;
}

void CastCodeOperation::processCastCodeQueryResponse(const DeviceEventEntity& entity) {
  engine::detach(castCodeAnswer(entity));
}

// Passes the entity on with its data still encoded; whoever listens for the event has to decode
// it.
void GetFuncOperation::operation(const DeviceEventEntity& entity) {
  if (fromDevice(entity)) EventBusUtil::fire(QeTvDeviceEventResult(entity));
}

void QetvOttoOperation::operation(const DeviceEventEntity& entity) {
  if (!fromDevice(entity)) return;
  LogUtils::i("QetvOttoOperation", "response entity:" + entity.toString());
  EventBusUtil::fire(QeTvDeviceEventResult(entity));
}

// Joining with a PIN and starting a call end in the same handler, which decides on success or
// failure from the entity.
void JoinCallWithPinOperation::operation(const DeviceEventEntity& entity) {
  if (!fromDevice(entity)) return;
  LogUtils::i("JoinCallWithPinOperation", "response entity:" + entity.toString());
  DeviceLinkageLogic::getInstance().onGetStartConfResponse(entity);
}

void MakeVideoCallOperation::operation(const DeviceEventEntity& entity) {
  if (fromDevice(entity)) DeviceLinkageLogic::getInstance().onGetStartConfResponse(entity);
}

void KickOutNotifyOperation::operation(const DeviceEventEntity& entity) {
  if (fromDevice(entity)) engine::detach(kickOut(entity));
}

void ProjectingOperation::operation(const DeviceEventEntity& entity) {
  if (fromDevice(entity)) engine::detach(projecting(entity));
}

// The type is checked before the coroutine starts, so the client's own requests cause neither a
// toast nor a page.
void QeTvControlFeedBackOperation::operation(const DeviceEventEntity& entity) {
  if (!fromDevice(entity)) return;
  LogUtils::d("QeTvControlFeedBackOperation", "operation::" + entity.data.value_or(""));
  engine::detach(feedbackAnswer(entity));
}

}  // namespace device_link
