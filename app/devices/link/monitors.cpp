/*
 * Clicks, device answers and meeting events arrive at process-wide singletons, which turn them
 * into reports for LocalLogReporter. The in-meeting monitor gathers actions in one list until the
 * meeting ends, or is hung up to answer another call; it then sends them as a single report and
 * empties its state. A device answer finds its action by the request number written as text, so
 * the action has to be recorded before its answer arrives. Clicks on the call dialog and alarms
 * are uploaded at once, though an alarm may first wait for its payload to be decoded.
 */
#include "app/devices/link/monitors.h"

#include <algorithm>
#include <initializer_list>

#include "app/devices/link/link_channel.h"
#include "app/services/log_utils.h"
#include "platform/engine/scheduler.h"

namespace device_link {
namespace {

constexpr char kInConfTag[] = "OpInConfMonitor";
constexpr char kAlarmTag[] = "AlarmMonitor";

// Trigger times, answer times and meeting durations are all measured on this one clock, so a
// connect time passed in from outside must come from the same clock to give a sensible difference.
int64_t nowMs() { return engine::Scheduler::current().now(); }

void upload(std::shared_ptr<LocalLog> report) {
  LocalLogReporter::instance().uploadReportWithoutSave(std::move(report));
}

// One entry of the member menu. A null selfType means the device's own member is recorded with the
// same type as anyone else.
struct MemberAction {
  const char* label;
  const char* type;
  // For the device's own member, when it differs.
  const char* selfType;
  std::optional<int64_t> subType;
};

// Labels are compared as whole strings, so each must equal the menu's text exactly. Several types
// occur twice, such as "master_picture" for a pinned video and for a pinned shared screen; only
// the sub type, 1 or 2, tells those apart in the report.
const MemberAction kMemberActions[] = {
    {"静音", "mute", "microphone_close", std::nullopt},
    {"取消静音", "unmute", "microphone_open", std::nullopt},
    {"打开摄像头", "unmute_video", "camera_open", std::nullopt},
    {"关闭摄像头", "mute_video", "camera_close", std::nullopt},
    {"固定视频到主屏", "local_master_picture", nullptr, 1},
    {"取消固定视频到主屏", "local_float_picture", nullptr, 1},
    {"固定视频到全员主屏", "master_picture", nullptr, 1},
    {"取消固定视频到全员主屏", "float_picture", nullptr, 1},
    {"固定共享屏幕到主屏", "local_master_picture", nullptr, 2},
    {"取消固定共享屏幕到主屏", "local_float_picture", nullptr, 2},
    {"固定共享屏幕到全员主屏", "master_picture", nullptr, 2},
    {"取消固定共享屏幕到全员主屏", "float_picture", nullptr, 2},
    {"静音全员", "mute_all", nullptr, std::nullopt},
    {"取消静音全员", "unmute_all", nullptr, std::nullopt},
    {"移除通话", "remove", nullptr, std::nullopt},
    {"取消呼叫", "cancel_call", nullptr, std::nullopt},
    {"呼叫", "recall", nullptr, 1},
    {"取消静音（对方已主动静音）", "cannot_unmute", nullptr, std::nullopt},
    {"打开摄像头（对方已主动关闭）", "cannot_open_camera", nullptr, std::nullopt},
    {"转移主持身份给TA", "trans_admin", nullptr, std::nullopt},
};

}  // namespace

// The returned text goes into the meeting report as it stands, so changing it changes the reported
// values. The switch has no default, which lets a compiler warn when a new enumerator is not
// handled.
std::string toString(JoinConfType type) {
  switch (type) {
    case JoinConfType::accept:
      return "JoinConfType.accept";
    case JoinConfType::end_and_accept:
      return "JoinConfType.end_and_accept";
    case JoinConfType::end_cast_and_accept:
      return "JoinConfType.end_cast_and_accept";
    case JoinConfType::tv_join_n:
      return "JoinConfType.tv_join_n";
    case JoinConfType::unknown:
      break;
  }
  return "JoinConfType.unknown";
}

std::string toString(EndConfType type) {
  switch (type) {
    case EndConfType::end_self:
      return "EndConfType.end_self";
    case EndConfType::end_all:
      return "EndConfType.end_all";
    case EndConfType::end_and_accept_second:
      return "EndConfType.end_and_accept_second";
    case EndConfType::tv_call_end_n:
      return "EndConfType.tv_call_end_n";
    case EndConfType::unknown:
      break;
  }
  return "EndConfType.unknown";
}

OpInConfMonitor& OpInConfMonitor::instance() {
  // Allocated on first use and never deleted, so references and listener registrations stay valid
  // until the process ends.
  static OpInConfMonitor* monitor = new OpInConfMonitor();
  return *monitor;
}

void OpInConfMonitor::addConfManageOperation(const std::string& type,
                                             std::optional<int64_t> funcSeq,
                                             std::optional<std::vector<int64_t>> members,
                                             std::optional<int64_t> subType) {
  const int64_t now = nowMs();
  // Number 42 gives the key "42"; "mute_all" without a number at time 5000 gives "mute_all-5000".
  // The second form matches no answer, so such an action is reported without a response code or
  // time. Two unnumbered actions of the same type in the same millisecond share a key, and the
  // later one replaces the earlier.
  const std::string key = funcSeq ? std::to_string(*funcSeq) : type + "-" + std::to_string(now);
  LogUtils::d(kInConfTag, "addConfManageOperation::key=" + key);
  ConfManageOperation op{type,         subType,           now, funcSeq, std::nullopt,
                         std::nullopt, std::move(members)};
  // A linear search over a vector of pairs keeps the order in which actions were first recorded,
  // which is also their order in the report. A replaced entry starts afresh, with its response
  // code and time empty again.
  auto it = std::find_if(operations_.begin(), operations_.end(),
                         [&key](const auto& entry) { return entry.first == key; });
  if (it != operations_.end()) {
    it->second = std::move(op);
  } else {
    operations_.emplace_back(key, std::move(op));
  }
}

void OpInConfMonitor::clickChangeModeButton(const std::string& mode,
                                            std::optional<int64_t> funcSeq) {
  // A mode outside these three is still recorded, as "unknown", and keeps its request number so
  // that the device's answer can be attached.
  const bool known = mode == "local_fullscreen_mode" || mode == "local_nornal_mode" ||
                     mode == "local_gallery_mode";
  addConfManageOperation(known ? mode : "unknown", funcSeq);
}
void OpInConfMonitor::clickVolumeSlider(std::optional<int64_t> funcSeq) {
  addConfManageOperation("volume_adjust", funcSeq, std::nullopt, 3);
}
void OpInConfMonitor::clickPageSlider(std::optional<int64_t> funcSeq) {
  addConfManageOperation("gallery_page_set", funcSeq, std::nullopt, 3);
}
void OpInConfMonitor::clickToggleCameraMute(bool close, std::optional<int64_t> funcSeq) {
  addConfManageOperation(close ? "camera_close" : "camera_open", funcSeq);
}
void OpInConfMonitor::clickToggleMute(bool close, std::optional<int64_t> funcSeq) {
  addConfManageOperation(close ? "microphone_close" : "microphone_open", funcSeq);
}
void OpInConfMonitor::clickStartAddMemberPage() {
  addConfManageOperation("start_add_member_page", std::nullopt, std::nullopt, 2);
}
void OpInConfMonitor::clickMuteAll(std::optional<int64_t> funcSeq) {
  addConfManageOperation("mute_all", funcSeq);
}
void OpInConfMonitor::clickUnMuteAll(std::optional<int64_t> funcSeq) {
  addConfManageOperation("unmute_all", funcSeq);
}
void OpInConfMonitor::clickToggleHideInfoBar(bool hide, std::optional<int64_t> funcSeq) {
  addConfManageOperation(hide ? "hide_info_bar" : "show_info_bar", funcSeq);
}
void OpInConfMonitor::clickToggleChatPopState(bool open, std::optional<int64_t> funcSeq) {
  addConfManageOperation(open ? "open_chat_pop" : "close_chat_pop", funcSeq);
}
void OpInConfMonitor::clickBatchCall(std::optional<int64_t> funcSeq) {
  addConfManageOperation("batch_call", funcSeq);
}
void OpInConfMonitor::clickToggleLock(bool lock, std::optional<int64_t> funcSeq) {
  addConfManageOperation(lock ? "lock_conf" : "unlock_conf", funcSeq);
}
void OpInConfMonitor::clickSmartRecord(std::optional<int64_t> funcSeq) {
  addConfManageOperation("smart_record", funcSeq, std::nullopt, 4);
}
void OpInConfMonitor::clickLeaveConf(std::optional<int64_t> funcSeq) {
  // Remembered until the meeting's end is handled, where processConfCancel fills in a type only if
  // none is set. The last click wins: leave followed by cancel is reported as end_all.
  endConfType_ = EndConfType::end_self;
  addConfManageOperation("leave", funcSeq);
}
void OpInConfMonitor::clickCancelConf(std::optional<int64_t> funcSeq) {
  endConfType_ = EndConfType::end_all;
  addConfManageOperation("cancel", funcSeq);
}

// Translates the menu label into a report type. For "静音" on the device's own member this records
// "microphone_close", the same type as the toolbar's mute button; on another member it records
// "mute".
void OpInConfMonitor::clickMemberManageAction(const std::string& label,
                                              std::optional<int64_t> memberId,
                                              std::optional<int64_t> funcSeq) {
  const auto* action = std::find_if(std::begin(kMemberActions), std::end(kMemberActions),
                                    [&label](const MemberAction& a) { return label == a.label; });
  if (action == std::end(kMemberActions)) return;
  // Without a member id the action never counts as the device's own. The id is converted to double
  // for the comparison, which is exact up to 2^53.
  const bool self = memberId && static_cast<double>(*memberId) == Global::deviceUid;
  const char* type = self && action->selfType ? action->selfType : action->type;
  std::optional<std::vector<int64_t>> members;
  // Without an id the member list stays absent rather than becoming an empty list.
  if (memberId) members = std::vector<int64_t>{*memberId};
  addConfManageOperation(type, funcSeq, std::move(members), action->subType);
}

// Answers without a number are ignored, and so are those whose action is not in the list, for
// instance because the meeting's report has already emptied it.
void OpInConfMonitor::onGetLinkProtocolResponse(const DeviceEventEntity& entity) {
  if (!entity.funcSeq) return;
  const std::string key = std::to_string(*entity.funcSeq);
  auto it = std::find_if(operations_.begin(), operations_.end(),
                         [&key](const auto& entry) { return entry.first == key; });
  if (it == operations_.end()) return;
  it->second.respCode = entity.resCode;
  // The time is relative to the click: triggered at 1000 and answered at 1350 gives 350. A second
  // answer with the same number overwrites both values.
  it->second.respTime = nowMs() - it->second.trigTimeStamp;
}

void OpInConfMonitor::onTvSelfJoinNotify() {
  // Only fills a gap: a choice already made in the incoming-call dialog is more precise and must
  // survive the join notify that follows it.
  if (joinConfType_ == JoinConfType::unknown) joinConfType_ = JoinConfType::tv_join_n;
}

// The two line prefixes are treated alike here. Labels outside these six, plain hanging up among
// them, leave the state untouched.
void OpInConfMonitor::clickAcceptOrEndCall(const std::string& label, int64_t confId,
                                           int64_t connectTime) {
  if (label == "一路-接听" || label == "二路-接听") {
    joinConfType_ = JoinConfType::accept;
  } else if (label == "一路-挂断并接听" || label == "二路-挂断并接听") {
    // The order of these three steps matters. The end type belongs to the running meeting and is
    // read by the report, so it is set first. The join type belongs to the next meeting and is set
    // last, because the reset at the end of the report would wipe it.
    endConfType_ = EndConfType::end_and_accept_second;
    _uploadReport(confId, connectTime);
    joinConfType_ = JoinConfType::end_and_accept;
  } else if (label == "一路-结束投屏并接听" || label == "二路-结束投屏并接听") {
    joinConfType_ = JoinConfType::end_cast_and_accept;
  }
}

void OpInConfMonitor::processConfCancel(int64_t confId, int64_t connectTime) {
  // The device is named as the cause only when no local choice was recorded; after clickLeaveConf
  // the report still says end_self.
  if (endConfType_ == EndConfType::unknown) endConfType_ = EndConfType::tv_call_end_n;
  _uploadReport(confId, connectTime);
}

void OpInConfMonitor::_uploadReport(int64_t confId, int64_t connectTime) {
  // Only a meeting without an id matches (every report resets the id to 0):
  // nothing is reported, and what was recorded stays for the next report.
  if (confId == reportedConfId_) return;
  reportedConfId_ = confId;
  // Integer division drops the fraction: 61999 ms are reported as 61 seconds.
  const int64_t seconds = (nowMs() - connectTime) / 1000;
  LogUtils::w(kInConfTag,
              "joinConfType=" + toString(joinConfType_) + ",endConfType=" + toString(endConfType_) +
                  ",duration=" + std::to_string(seconds) + ",cid=" + std::to_string(confId));
  Json ops = Json::array();
  // The actions are copied into the JSON array here, so the list can be cleared afterwards without
  // touching the report.
  for (const auto& [key, op] : operations_) ops.push_back(op.toJson());
  upload(DatamereReportDataBuilder(kReportId)
             .param("cid", std::to_string(confId))
             .param("join_conf_type", toString(joinConfType_))
             .param("end_conf_type", toString(endConfType_))
             .param("duration", std::to_string(seconds))
             .param("operations", std::move(ops))
             .build());
  // Has to stay last, since the log line and the report above read the fields that it clears.
  _resetState();
}

// The fields are cleared together so that no action or join type of one meeting leaks into the
// report of the next.
void OpInConfMonitor::_resetState() {
  joinConfType_ = JoinConfType::unknown;
  endConfType_ = EndConfType::unknown;
  operations_.clear();
  reportedConfId_ = 0;
}

OpMonitor& OpMonitor::instance() {
  static OpMonitor* monitor = new OpMonitor();
  return *monitor;
}

void OpMonitor::uploadReport() { upload(DatamereReportDataBuilder("12001.1.3").build()); }

void OpMonitor::uploadReportWithSource(const std::string& reportId, int64_t source) {
  upload(DatamereReportDataBuilder(reportId).param("source", source).build());
}

// Passes the choice to the meeting monitor, which may send the running meeting's report, and then
// reports the click itself.
void OpMonitor::clickAcceptOrEndCall(const std::string& label, int64_t confId,
                                     int64_t connectTime) {
  OpInConfMonitor::instance().clickAcceptOrEndCall(label, confId, connectTime);
  struct Choice {
    const char* suffix;
    int64_t source;
  };
  // "二路-挂断并接听" matches the second entry and is sent as "12001.1.11" with source 1. Whole labels
  // are compared, so "挂断" cannot match "挂断并接听" and the order of the entries is free. A label that
  // fits none sends no click report.
  for (const Choice& c : {Choice{"接听", 3}, Choice{"挂断并接听", 1}, Choice{"结束投屏并接听", 2},
                          Choice{"挂断", 4}}) {
    if (label == std::string("一路-") + c.suffix)
      return uploadReportWithSource("12001.1.10", c.source);
    if (label == std::string("二路-") + c.suffix)
      return uploadReportWithSource("12001.1.11", c.source);
  }
}

OpNotInConfMonitor& OpNotInConfMonitor::instance() {
  static OpNotInConfMonitor* monitor = new OpNotInConfMonitor();
  return *monitor;
}

void OpNotInConfMonitor::clickIntoConf() { OpMonitor::instance().uploadReport(); }

AlarmMonitor& AlarmMonitor::instance() {
  static AlarmMonitor* monitor = new AlarmMonitor();
  return *monitor;
}

// Registration happens in the constructor, so creation timeouts reach this monitor only once
// instance() has been called.
AlarmMonitor::AlarmMonitor() { Global::createConfListeners().add(this); }

// A missing id is read as 0 and ends in the default branch, which logs it as "null". The listed
// but unused ids return the same text without that error line.
std::string AlarmMonitor::funcId2Description(std::optional<int64_t> funcId) {
  switch (funcId.value_or(0)) {
    case 4:
      return "查询投屏码";
    case 7:
      return "查询tv当前状态";
    case 12:
      return "发起视频会议";
    case 13:
      return "发起视频并取消原投屏";
    case 14:
      return "发起视频并保留原投屏";
    case 15:
      return "接听视频电话";
    case 16:
      return "接听并拒绝原视频电话";
    case 17:
      return "拒绝视频电话";
    case 18:
      return "无线投屏并取消原投屏";
    case 19:
      return "视频电话管理";
    case 20:
      return "视频电话状态变更通知";
    case 21:
      return "被踢";
    case 22:
      return "客户端主动退出联动";
    case 23:
      return "通过PIN查询会议";
    case 24:
      return "通过PIN加入会议";
    case 25:
      return "结束本地投屏并通过会议ID入会";
    case 26:
      return "结束多地投屏并通过会议ID入会";
    case 27:
      return "接听并结束投屏";
    case 28:
      return "无线投屏状态变更";
    case 29:
      return "会邀信息查询";
    case 30:
      return "发起加密视频电话";
    case 31:
      return "发起加密视频并取消原投屏";
    case 32:
      return "发起加密视频并保留原投屏";
    case 33:
      return "开始反馈";
    case 34:
      return "提交反馈";
    case 35:
      return "打开/关闭投屏引导页面";
    case 36:
      return "打开/关闭待机模式";
    case 37:
      return "待机模式开关变更通知";
    // Listed, but not used on this side.
    case 1:
    case 2:
    case 3:
    case 5:
    case 6:
    case 8:
    case 9:
    case 10:
    case 11:
      return "未知funcId";
    default:
      break;
  }
  LogUtils::e(kAlarmTag, "funcId2Description::funcId=" +
                             (funcId ? std::to_string(*funcId) : std::string("null")));
  return "未知funcId";
}

// Codes are matched one by one, not by range: 18006 and 18009 are expected, while 18007 and 18008
// raise an alarm.
bool AlarmMonitor::isExpectedCode(int64_t code) {
  static const std::initializer_list<int64_t> kExpected = {
      200,   10281, 15015, 17001, 17002, 17003, 17004, 17005, 17006, 18001, 18002,
      18003, 18004, 18005, 18006, 18009, 18010, 18011, 18012, 18013, 18014};
  return std::find(kExpected.begin(), kExpected.end(), code) != kExpected.end();
}

// The entity is taken by value because the coroutine can suspend while the payload is decoded, and
// a reference to the caller's object might not outlive that. An answer without a code raises no
// alarm.
QCoro::Task<void> AlarmMonitor::onGetLinkProtocolResponse(DeviceEventEntity entity) {
  if (!entity.resCode || isExpectedCode(*entity.resCode)) co_return;
  // Judged elsewhere (19) or notifies, which answer nothing.
  const int64_t id = entity.funcId.value_or(0);
  if (id == 19 || id == 20 || id == 21 || id == 28 || id == 37) co_return;
  // Built in a statement of its own, before the entity is moved away in the call below. With no
  // message the text simply ends in the dash, as in "查询投屏码-".
  std::string detail = funcId2Description(entity.funcId) + "-" + entity.resMsg.value_or("");
  co_await alarm(std::move(entity), std::move(detail));
}

// Applies no filter by function id and puts the action in the middle: id 19, action "mute" and
// message "busy" give "视频电话管理-mute-busy".
QCoro::Task<void> AlarmMonitor::onGetManageCallOpProtocolResponse(DeviceEventEntity entity,
                                                                  ConfManageResponseBean response) {
  if (!entity.resCode || isExpectedCode(*entity.resCode)) co_return;
  std::string detail = funcId2Description(entity.funcId) + "-" + response.action.value_or("") +
                       "-" + entity.resMsg.value_or("");
  co_await alarm(std::move(entity), std::move(detail));
}

QCoro::Task<void> AlarmMonitor::alarm(DeviceEventEntity entity, std::string detail) {
  // Decoding is skipped when the decoded text is already there or the payload is missing or empty;
  // the alarm is then sent without waiting.
  if (!entity.decodeData && entity.data && !entity.data->empty()) {
    // Shown decoded in the request's text. Nobody waits for the alarm: a
    // payload that does not decode ends it in the engine's report.
    entity.decodeData = co_await LinkChannel::decryptData(*entity.data);
  }
  auto report = std::make_shared<P2pCmdAlarmReport>();
  report->token = alarmToken;
  report->respCode = entity.resCode;
  report->msg = std::move(detail);
  // Taken after the decoding step, so that the text is made from the completed entity.
  report->request = entity.toString();
  upload(std::move(report));
}

// No answer exists here, so the response code and request keep their defaults. The trailing dash
// gives the message the same shape as an alarm with an empty device message.
void AlarmMonitor::onCreateConfTimeout(int64_t) {
  auto report = std::make_shared<P2pCmdAlarmReport>();
  report->token = alarmToken;
  report->msg = "发起会议联动协议超时未返回-";
  upload(std::move(report));
}

}  // namespace device_link
