// Function 20: every change of the meeting on the device becomes one event
// on the link module's bus or one call of the current-conference model.
#include <functional>
#include <string>
#include <unordered_map>

#include "app/devices/link/event_bus_util.h"
#include "app/devices/link/link_channel.h"
#include "app/devices/link/linkage_events.h"
#include "app/devices/models/cur_conf_info_model.h"
#include "app/devices/operations/operation_support.h"
#include "app/devices/operations/operations.h"
#include "app/meeting/model/data/model_text.h"
#include "app/services/convert_utils.h"
#include "app/services/log_utils.h"
#include "platform/engine/uncaught_errors.h"
#include "platform/redaction/log_redaction.h"

namespace device_link {
namespace {

constexpr char kTag[] = "ManageCallNotifyOperation";

// A page number as the notify gives it; -1 when absent or no decimal integer.
int64_t pageNumber(const std::optional<std::string>& text) {
  if (!text) return -1;
  return model_text::parseDecimal(*text).value_or(-1);
}

// A QCoro task starts running at once, so the listeners hear of the end before the caller goes on,
// and before the link is started again.
QCoro::Task<void> secondCallEnded() {
  Global::confListeners().forEach([](QeTvConfChangeListener& l) { l.onSecondCallEnd(); });
  co_await LinkChannel::getInstance().startLinkQeTV();
}

using Effect = std::function<void(const ConfManageNotifyBean&)>;

// Maps the action text of a notify to what it sets off. The table is built on the first call and
// never freed, so it can still be used while other statics are destroyed. A new action needs only
// an entry here.
const std::unordered_map<std::string, Effect>& effects() {
  static const auto* table = [] {
    auto* t = new std::unordered_map<std::string, Effect>();
    auto& m = *t;
    // Captures nothing and fetches the model anew at each call. The effects copy it by value,
    // since this local is gone by the time they run.
    auto model = []() -> CurConfInfoModel& { return CurConfInfoModel::instance(); };
    m["create"] = [](const ConfManageNotifyBean& n) {
      LogUtils::i(kTag, "------1");
      LogUtils::i(kTag, "processCreateNotify------2");
      EventBusUtil::fire(CreateEvent(n));
    };
    m["add_member"] = [](const auto& n) { EventBusUtil::fire(AddMemberEvent(n)); };
    m["leave"] = [](const auto& n) { EventBusUtil::fire(LeaveMemberEvent(n)); };
    m["join"] = [](const auto& n) { EventBusUtil::fire(JoinMemberEvent(n)); };
    m["reject"] = [](const auto& n) { EventBusUtil::fire(MemberRejectEvent(n)); };
    m["cancel"] = [model](const ConfManageNotifyBean& n) {
      // The bus delivers in a later turn, so the model has ended the meeting
      // before any subscriber hears of it.
      EventBusUtil::fire(ConfCancelEvent());
      model().processConfCancel(n.disconnectCause);
    };
    m["remove_member"] = [](const auto& n) { EventBusUtil::fire(RemoveMemberEvent(n)); };
    m["cancel_add"] = [](const auto& n) { EventBusUtil::fire(CancelAddMemberEvent(n)); };
    // Mute and unmute share one event type for sound and one for video; the number tells them
    // apart, 1 for muted and 0 for unmuted.
    m["mute"] = [](const auto& n) { EventBusUtil::fire(MuteEvent(n, 1)); };
    m["mute_video"] = [](const auto& n) { EventBusUtil::fire(CameraMuteEvent(n, 1)); };
    m["unmute"] = [](const auto& n) { EventBusUtil::fire(MuteEvent(n, 0)); };
    m["unmute_video"] = [](const auto& n) { EventBusUtil::fire(CameraMuteEvent(n, 0)); };
    m["trans_admin"] = [](const ConfManageNotifyBean& n) {
      // Without a first member there is nobody to hand the role to, so the notify is logged and no
      // event goes out.
      if (!n.memberSet || n.memberSet->empty()) {
        LogUtils::e(kTag, "processTransAdmin:: memberSet is null");
        return;
      }
      const auto& first = n.memberSet->front();
      // Only the first member counts. If it has no imid the event is still fired, with an empty
      // id, so subscribers must be ready for that.
      std::optional<double> id;
      if (first.imid) id = ConvertUtils::asT<double>(nlohmann::ordered_json(*first.imid));
      EventBusUtil::fire(TransAdminEvent(id));
    };
    m["lock_conf"] = [](const auto&) { EventBusUtil::fire(LockChangeEvent(true)); };
    m["unlock_conf"] = [](const auto&) { EventBusUtil::fire(LockChangeEvent(false)); };
    // The next six actions differ in two ways: the prefix picks the event type, and master or
    // float becomes true or false. The member set is passed on unchecked, so it may be absent or
    // empty, unlike in trans_admin.
    m["master_picture"] = [](const auto& n) {
      EventBusUtil::fire(AllDingEvent(n.memberSet, true));
    };
    m["float_picture"] = [](const auto& n) {
      EventBusUtil::fire(AllDingEvent(n.memberSet, false));
    };
    m["local_master_picture"] = [](const auto& n) {
      EventBusUtil::fire(DingEvent(n.memberSet, true));
    };
    m["local_float_picture"] = [](const auto& n) {
      EventBusUtil::fire(DingEvent(n.memberSet, false));
    };
    m["real_master_picture"] = [](const auto& n) {
      EventBusUtil::fire(ShowDingEvent(n.memberSet, true));
    };
    m["real_float_picture"] = [](const auto& n) {
      EventBusUtil::fire(ShowDingEvent(n.memberSet, false));
    };
    m["share_screen"] = [](const auto& n) { EventBusUtil::fire(ShareScreenEvent(n, true)); };
    m["cancel_share"] = [](const auto& n) { EventBusUtil::fire(ShareScreenEvent(n, false)); };
    // An effect returns nothing and cannot await, so the coroutine is detached and its errors do
    // not come back to apply.
    m["another_incoming_cancel"] = [](const auto&) { engine::detach(secondCallEnded()); };
    m["volume_adjust"] = [](const auto& n) { EventBusUtil::fire(VolumeChangeEvent(n.size)); };
    // One effect serves the three modes because the event carries the action itself. A notify with
    // pageIndex "2" and no pageNum fires with pages 2 and -1.
    for (const char* mode : {kLocalFullscreenMode, kLocalNormalMode, kLocalGalleryMode}) {
      m[mode] = [](const ConfManageNotifyBean& n) {
        EventBusUtil::fire(
            ModeChangeEvent(n.action, pageNumber(n.pageIndex), pageNumber(n.pageNum)));
      };
    }
    for (const char* lab : {"auto_focus", "auto_trace"}) {
      m[lab] = [](const ConfManageNotifyBean& n) {
        // The action is dereferenced without a check because apply looks up an effect only when
        // there is one. enable has no such guarantee: without it no event is fired.
        if (n.enable) EventBusUtil::fire(LabEnableChangeEvent(*n.action, *n.enable));
      };
    }
    m["gallery_page_set"] = [](const ConfManageNotifyBean& n) {
      EventBusUtil::fire(PageSetEvent(pageNumber(n.pageIndex), pageNumber(n.pageNum)));
    };
    // A reset ignores any scale, x and y in the notify and passes the fixed values 100, 0 and 0,
    // while the moves below pass on what the device sent.
    m["ptz_reset"] = [model](const ConfManageNotifyBean& n) {
      model().updatePtzFromServer(n.action, 100.0, 0.0, 0.0);
    };
    for (const char* move :
         {"ptz_up", "ptz_down", "ptz_left", "ptz_right", "ptz_zoom_in", "ptz_zoom_out"}) {
      m[move] = [model](const ConfManageNotifyBean& n) {
        model().updatePtzFromServer(n.action, n.scale, n.x, n.y);
      };
    }
    // Here true means the camera is open, the opposite sense to the 1 that CameraMuteEvent gets
    // for a muted one.
    m["camera_open"] = [](const auto& n) {
      EventBusUtil::fire(LocalCameraMuteChangeEvent(n, true));
    };
    m["camera_close"] = [](const auto& n) {
      EventBusUtil::fire(LocalCameraMuteChangeEvent(n, false));
    };
    m["microphone_open"] = [](const auto& n) { EventBusUtil::fire(MicChangeEvent(n, true)); };
    m["microphone_close"] = [](const auto& n) { EventBusUtil::fire(MicChangeEvent(n, false)); };
    m["hide_info_bar"] = [](const auto& n) { EventBusUtil::fire(HideInfoBarEvent(n.enable)); };
    // Known but without effect; an action missing from the table is passed over just as quietly.
    m["show_cast_guide"] = [](const auto&) {};
    m["toggle_cast_guide"] = [](const auto&) {
      EventBusUtil::fire(EnableSyncCastGuideEventEvent());
    };
    // This and the entries below call the model directly, so the call is made before apply
    // returns, whereas subscribers on the bus hear of their events in a later turn.
    m["change_double_screen"] = [model](const ConfManageNotifyBean& n) {
      model().processDoubleScreenStateNotify(n.enable);
    };
    m["start_record"] = [model](const auto&) { model().processStartOrStopRecordNotify(true); };
    m["stop_record"] = [model](const auto&) { model().processStartOrStopRecordNotify(false); };
    m["ask_record"] = [model](const ConfManageNotifyBean& n) {
      model().processAskOrRefusedRecordNotify(n, true);
    };
    m["refuse_record"] = [model](const ConfManageNotifyBean& n) {
      model().processAskOrRefusedRecordNotify(n, false);
    };
    m["change_chat_pop"] = [model](const ConfManageNotifyBean& n) {
      model().processChatPopChangeNotify(n.enable);
    };
    return t;
  }();
  return *table;
}

// The entity is copied into the coroutine, which is detached and may still be waiting for the
// payload after operation has returned.
QCoro::Task<void> manageNotify(DeviceEventEntity entity) {
  const std::string payload = co_await payloadOf(entity);
  // Only the log gets the redacted text; the envelope is read from the payload as it came.
  LogUtils::d(kTag, "notify data:" + redactedJson(payload));
  const BaseJsonBean bean = envelopeOf(payload);
  if (!bean.confManageNotify) {
    LogUtils::e(kTag, "opration::notify == null");
    co_return;
  }
  ManageCallNotifyOperation::apply(*bean.confManageNotify);
}

}  // namespace

// Entities of any other function type are dropped without a log line. The call does not wait for
// the effect, so a caller cannot rely on it having happened on return.
void ManageCallNotifyOperation::operation(const DeviceEventEntity& entity) {
  if (entity.funcType == kFuncTypeDeviceToQe) engine::detach(manageNotify(entity));
}

// The action must match a table key exactly, case included. A notify without an action, or with
// one not listed, changes nothing and is not logged here.
void ManageCallNotifyOperation::apply(const ConfManageNotifyBean& notify) {
  if (!notify.action) return;
  const auto& table = effects();
  if (auto it = table.find(*notify.action); it != table.end()) it->second(notify);
}

}  // namespace device_link
