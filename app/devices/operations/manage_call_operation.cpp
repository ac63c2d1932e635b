// Function 19: the device's answer to a manage request becomes a toast on
// failure, a call of the current-conference model, or news for the
// conference listeners when everyone was called.
#include <string>

#include "app/devices/link/event_bus_util.h"
#include "app/devices/link/link_channel.h"
#include "app/devices/link/linkage_events.h"
#include "app/devices/link/monitors.h"
#include "app/devices/models/cur_conf_info_model.h"
#include "app/devices/operations/operation_support.h"
#include "app/devices/operations/operations.h"
#include "app/services/log_utils.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"
#include "platform/redaction/log_redaction.h"

namespace device_link {
namespace {

constexpr char kTag[] = "ManageCallOperation";

// The text travels as a parameter of the lambda, not as a capture: the lambda object is gone at
// the end of this statement, while a parameter lives in the coroutine's own frame until showToast
// has finished.
void toast(std::optional<std::string> text) {
  engine::detach([](std::optional<std::string> t) -> QCoro::Task<void> {
    co_await LinkChannel::getInstance().showToast(std::move(t));
  }(std::move(text)));
}

// An answer without a code counts as failed, since an empty optional is unequal to 200.
bool ok(const DeviceEventEntity& e) { return e.resCode == 200; }

bool isOneOf(const std::string& action, std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (action == name) return true;
  return false;
}

// Handles two kinds of answer. Without the scene "batch_call" it shows at most a failure toast;
// with it, the result code and sceneInfo together choose between a listener call and a toast.
void processAddMember(const DeviceEventEntity& entity, const ConfManageResponseBean& response) {
  const int64_t code = entity.resCode.value_or(0);
  LogUtils::i(kTag, "processAddMember::code=" +
                        (entity.resCode ? std::to_string(*entity.resCode) : "null") +
                        ",scene=" + (response.scene ? redactedExcerpt(*response.scene) : "null") +
                        ",sceneInfo=" +
                        (response.sceneInfo ? std::to_string(*response.sceneInfo) : "null"));
  const bool success = code == 200 || code == ManageCallOperation::kAddedAnyway;
  // An absent scene is unequal to the name too, so such an answer takes the single-member path.
  if (response.scene != "batch_call") {
    if (!success) toast(entity.resMsg.value_or("添加失败"));
    return;
  }
  const auto info = response.sceneInfo;
  // With code 200, sceneInfo 3 or -2 reports that calling has begun and -1 that nobody can be
  // called. A value of 0, or none, fits neither branch and ends in the failure toast although the
  // code was a success.
  if (success && info && (*info > 0 || *info == -2)) {
    LogUtils::w(kTag, "正在呼叫...");
    Global::confListeners().forEach([](QeTvConfChangeListener& l) { l.onBatchCalling(); });
  } else if (success && info == -1) {
    LogUtils::w(kTag, "呼叫全员时仅支持呼叫等待入会或未接听成员");
    Global::confListeners().forEach([](QeTvConfChangeListener& l) { l.onBatchCallNotCanCall(); });
  } else if (code == ManageCallOperation::kTooManyCalled) {
    LogUtils::w(kTag, "呼叫全员时人数过多");
    toast("呼叫人数超出限制，目前最大仅支持" +
          std::to_string(CurConfInfoModel::instance().batchCallShowTipsThresholdLimit->limit) +
          "人同时在会");
  } else {
    toast(entity.resMsg.value_or("一键呼叫失败"));
  }
}

// The entity is taken by value because this coroutine runs on after operation() has returned and
// the caller's reference may be gone.
QCoro::Task<void> manageAnswer(DeviceEventEntity entity) {
  const std::string payload = co_await payloadOf(entity);
  LogUtils::i(kTag, "notify data:" + redactedJson(payload));
  try {
    const auto json = bounded_json::parseOrThrow<nlohmann::ordered_json>(payload);
    const BaseJsonBean bean = BaseJsonBean::fromJson(json);
    if (!bean.confManageResponse) {
      LogUtils::e(kTag, "opration:: response is null");
      co_return;
    }
    // The monitor gets the answer before the listener check below, so it is told even when no page
    // is open.
    engine::detach(AlarmMonitor::instance().onGetManageCallOpProtocolResponse(
        entity, *bean.confManageResponse));
    if (Global::mediaListeners().empty()) {
      // No manage-meeting page is open.
      LogUtils::e(kTag, "opration:: listeners is null");
      co_return;
    }
    ManageCallOperation::apply(entity, *bean.confManageResponse);
  } catch (const std::exception& e) {
    LogUtils::e(kTag, std::string("s=") + e.what() + " ,e=");
  }
}

}  // namespace

void ManageCallOperation::operation(const DeviceEventEntity& entity) {
  if (entity.funcType != kFuncTypeDeviceToQe) return;
  LogUtils::d(kTag, "response entity:" + entity.toString());
  // Tested before the payload is decoded, so the end of the meeting is reported even when the data
  // cannot be read.
  if (entity.resCode == kConfEnded) {
    Global::confListeners().forEach([](QeTvConfChangeListener& l) { l.onConfCancelNotify(); });
    return;
  }
  engine::detach(manageAnswer(entity));
}

// The first matching branch handles the action. Success is mostly silent here; the model and the
// event bus are told where a branch names them.
void ManageCallOperation::apply(const DeviceEventEntity& entity,
                                const ConfManageResponseBean& response) {
  const std::string action = response.action.value_or("");
  auto& model = CurConfInfoModel::instance();
  // These answers end here whatever their code, so a failure does not reach the general toast at
  // the bottom.
  if (isOneOf(action,
              {"gallery_page_set", "auto_focus", "auto_trace", "trans_admin", "ptz_reset"})) {
    return;
  }
  if (isOneOf(action, {kLocalFullscreenMode, kLocalNormalMode, kLocalGalleryMode})) {
    if (!ok(entity)) {
      LogUtils::e(kTag, "processModeChange::resCode!=200");
      toast(entity.resMsg.value_or("操作失败"));
    }
  } else if (isOneOf(action, {"microphone_open", "microphone_close"})) {
    // Fired on failure as well as on success; the event carries no result.
    EventBusUtil::fire(MicChangeResponseEvent());
  } else if (isOneOf(action,
                     {"volume_adjust", "hide_info_bar", "show_cast_guide", "toggle_cast_guide"})) {
    // There is no fallback text here, unlike the mode branch: a failure without a message passes
    // on an empty optional.
    if (!ok(entity)) toast(entity.resMsg);
  } else if (isOneOf(action, {"camera_open", "camera_close"})) {
    EventBusUtil::fire(SelfCameraChangeResponseEvent());
  } else if (action == "add_member") {
    processAddMember(entity, response);
  } else if (isOneOf(action, {"ptz_up", "ptz_down", "ptz_left", "ptz_right", "ptz_zoom_in",
                              "ptz_zoom_out"})) {
    if (entity.resCode == kPtzBoundary)
      model.onPtzControlReachBoundary(action, response.scale, response.x, response.y);
  } else if (isOneOf(action, {"lock_conf", "unlock_conf"})) {
    if (!ok(entity)) LogUtils::e(kTag, "processLockConfResponse::resCode!=200");
  } else if (action == "mute") {
    model.processMuteResponse(entity);
  } else if (action == "unmute") {
    model.processUnMuteResponse(entity);
  } else if (isOneOf(action, {"start_record", "stop_record"})) {
    model.processStartOrStopRecordResponse(entity);
  } else if (action == "ask_record") {
    model.processAskOrRefuseRecordResponse(entity, true);
  } else if (action == "refuse_record") {
    model.processAskOrRefuseRecordResponse(entity, false);
  } else if (!ok(entity)) {
    // Takes the actions not named above. A "kick_out" answer with code 500 and no message shows
    // 操作失败; with code 200 it does nothing.
    toast(entity.resMsg.value_or("操作失败"));
  }
}

}  // namespace device_link
