// The current-conference model: what the device answers to the window's
// controls (mute all, recording, the camera's boundaries, feedback) and the
// camera moves it reports.
#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "app/devices/link/device_linkage_logic.h"
#include "app/devices/link/link_channel.h"
#include "app/devices/link/monitors.h"
#include "app/devices/models/cur_conf_info_model.h"
#include "app/services/convert_utils.h"
#include "app/services/log_utils.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/haptic_feedback.h"
#include "platform/engine/uncaught_errors.h"

namespace device_link {
namespace {

constexpr char kTag[] = "CurConfInfoModel";

std::string text(std::optional<double> v) { return v ? std::to_string(*v) : "null"; }
std::string code(const DeviceEventEntity& e) {
  return e.resCode ? std::to_string(*e.resCode) : "null";
}
// An answer without a code equals neither number, so it counts as a failure.
bool succeeded(const DeviceEventEntity& e) { return e.resCode == 200 || e.resCode == 10281; }

}  // namespace

// Takes over the camera position the device reports. A missing value does not keep the last one:
// zoom falls back to the current minimum, x and y to 0.
void CurConfInfoModel::updatePtzFromServer(const std::optional<std::string>& action,
                                           std::optional<double> zoom, std::optional<double> x,
                                           std::optional<double> y) {
  LogUtils::i(kTag, "updatePtzFromServer::" + text(zoom) + "," + text(x) + "," + text(y));
  _curCameraZoomSize = zoom.value_or(_minCameraZoomSize);
  _cameraX = x.value_or(0);
  _cameraY = y.value_or(0);
  // Zooming and resetting drop all four edge marks set by onPtzControlReachBoundary; for ptz_left,
  // the other moves or a missing action this step leaves them standing.
  if (action == "ptz_zoom_out" || action == "ptz_zoom_in" || action == "ptz_reset") {
    isUpReachBoundary = isDownReachBoundary = isLeftReachBoundary = isRightReachBoundary = false;
  }
  _updateCameraPtzState();
  notifyListeners();
}

// Learns a limit from the device: the position reported at the edge becomes the limit of that
// direction, so ptz_down with y 0.4 sets _maxCameraDownSize to 0.4. Without a coordinate, up and
// left fall back to 0, down and right to 0.5.
void CurConfInfoModel::onPtzControlReachBoundary(const std::optional<std::string>& action,
                                                 std::optional<double> zoom,
                                                 std::optional<double> x, std::optional<double> y) {
  LogUtils::i(kTag, "onPtzControlReachBoundary::" + action.value_or("null") + "," + text(zoom) +
                        "," + text(x) + "," + text(y));
  _curCameraZoomSize = zoom.value_or(_minCameraZoomSize);
  _cameraX = x.value_or(0);
  _cameraY = y.value_or(0);
  engine::playHapticImpact(engine::HapticImpact::heavy);
  if (action == "ptz_up") {
    isUpReachBoundary = true;
    _maxCameraUpSize = y.value_or(0);
  } else if (action == "ptz_down") {
    isDownReachBoundary = true;
    _maxCameraDownSize = y.value_or(0.5);
  } else if (action == "ptz_left") {
    isLeftReachBoundary = true;
    _maxCameraLeftSize = x.value_or(0);
  } else if (action == "ptz_right") {
    isRightReachBoundary = true;
    _maxCameraRightSize = x.value_or(0.5);
  } else if (action == "ptz_zoom_out") {
    _minCameraZoomSize = _curCameraZoomSize;
  } else if (action == "ptz_zoom_in") {
    _maxCameraZoomSize = _curCameraZoomSize;
  }
  _updateCameraPtzState();
  notifyListeners();
}

void CurConfInfoModel::processMuteResponse(const DeviceEventEntity& entity) {
  LogUtils::i(kTag, "processMuteResponse::resCode=" + code(entity));
  // Listeners hear only of the request whose number muteAll stored last; an answer with another
  // number ends here.
  if (entity.funcSeq != muteAllFuncSeq) return;
  const bool success = succeeded(entity);
  Global::manageListeners().forEach(
      [success](QeTvManageConfChangeListerner& l) { l.onMuteAllResponse(success); });
}

void CurConfInfoModel::processUnMuteResponse(const DeviceEventEntity& entity) {
  LogUtils::i(kTag, "processUnMuteResponse::resCode=" + code(entity));
  // unMuteAll stores its number in a field of its own, so a mute-all and an unmute-all waiting at
  // the same time do not take each other's answers.
  if (entity.funcSeq != unMuteAllFuncSeq) return;
  const bool success = succeeded(entity);
  Global::manageListeners().forEach(
      [success](QeTvManageConfChangeListerner& l) { l.onUnMuteAllResponse(success); });
}

void CurConfInfoModel::processStartOrStopRecordResponse(const DeviceEventEntity& entity) {
  LogUtils::i(kTag, "processStartRecordResponse::resCode=" + code(entity));
  const bool success = succeeded(entity);
  // The fallback goes out on success as well when the device sent no text, so listeners have to go
  // by the flag, not by the message.
  const std::string message = entity.resMsg.value_or("操作失败");
  Global::manageListeners().forEach(
      [&](QeTvManageConfChangeListerner& l) { l.onStartOrStopRecordResponse(success, message); });
}

void CurConfInfoModel::processAskOrRefuseRecordResponse(const DeviceEventEntity& entity,
                                                        bool asking) {
  LogUtils::i(kTag, "processAskRecordResponse::resCode=" + code(entity));
  const bool success = succeeded(entity);
  const std::string message = entity.resMsg.value_or("操作失败");
  Global::manageListeners().forEach(
      [&](QeTvManageConfChangeListerner& l) { l.onAskOrRefuseRecordResponse(success, message); });
  // startOrStopRecord raises this flag as it sends ask_record, so a failed ask has to take it
  // back. A failed refusal needs no such step, because refuseRecord lowers the flag when it sends.
  if (!success && asking) {
    hasClickedAskRecordState = hold<HasClickedAskRecordState>(false);
    notifyListeners();
  }
}

void CurConfInfoModel::launchFeedBackPage(const std::string& id) {
  // The id is kept for the meeting's end, when processConfCancel passes it to
  // finishFeedbackActivity, unless submitFeedBack clears it earlier.
  traceId = id;
  LinkChannel::getInstance().startFeedbackPage(traceId);
}

}  // namespace device_link

namespace device_link {
namespace {

constexpr char kControlsTag[] = "CurConfInfoModel";

// Sends one request and hands its number to the monitor.
template <typename Record>
void sendAndRecord(QCoro::Task<int64_t> request, Record record) {
  // The lambda captures nothing and gets the task and the recorder as parameters: those are moved
  // into the coroutine's frame, whereas captures would stay in this temporary lambda object, which
  // is gone while the coroutine still waits.
  engine::detach([](QCoro::Task<int64_t> send, Record rec) -> QCoro::Task<void> {
    const int64_t seq = co_await std::move(send);
    rec(seq);
  }(std::move(request), std::move(record)));
}

DeviceLinkageLogic& logic() { return DeviceLinkageLogic::getInstance(); }
OpInConfMonitor& monitor() { return OpInConfMonitor::instance(); }

}  // namespace

void CurConfInfoModel::toggleMute() {
  LogUtils::i(kControlsTag, "toggleMute");
  // Mute, camera and lock report the state found when the answer comes (a
  // notify may have changed it meanwhile); the other toggles their target.
  sendAndRecord(logic().action(muteState->isMute ? "microphone_open" : "microphone_close"),
                [this](int64_t seq) {
                  LogUtils::i(kControlsTag, "toggleMute::funcSeq=" + std::to_string(seq));
                  // Starting from muted, this reports false while muteState still says muted, and
                  // true if a notify has unmuted it by then. It runs when the number arrives, so
                  // the model has to live until then.
                  monitor().clickToggleMute(!muteState->isMute, seq);
                });
}

void CurConfInfoModel::toggleCameraMute() {
  LogUtils::i(kControlsTag, "toggleCameraMute");
  sendAndRecord(logic().action(cameraMuteState->isCameraMute ? "camera_open" : "camera_close"),
                [this](int64_t seq) {
                  LogUtils::i(kControlsTag, "toggleCameraMute::funcSeq=" + std::to_string(seq));
                  monitor().clickToggleCameraMute(!cameraMuteState->isCameraMute, seq);
                });
}

void CurConfInfoModel::sendVolume(int64_t value) {
  lastSentVolume = value;
  sendAndRecord(logic().actionWithSize(value),
                [](int64_t seq) { monitor().clickVolumeSlider(seq); });
}

void CurConfInfoModel::onVolumeProgressChanged(int64_t value) {
  LogUtils::i(kControlsTag, "onVolumeProgressChanged=" + std::to_string(value));
  // The floor comes first, so a value under the minimum reaches neither the step check, the device
  // nor the slider. No upper bound is applied here.
  value = std::max(value, minVolumeState->minVolume);
  // Small moves only move the slider; the device follows once the value is
  // more than kVolumeStep away from what it was last sent.
  if (std::abs(value - lastSentVolume) > kVolumeStep) sendVolume(value);
  // Stored whether or not the device was told. The step is measured from the last sent value, not
  // the last shown one, so a slow drag adds up until it passes kVolumeStep; a difference of
  // exactly kVolumeStep is not sent yet.
  _volume = value;
  notifyListeners();
}

void CurConfInfoModel::changeMode(const std::string& mode) {
  // The recorder holds its own copy of the mode, as the caller's string may be gone when the
  // number arrives.
  sendAndRecord(logic().action(mode),
                [mode](int64_t seq) { monitor().clickChangeModeButton(mode, seq); });
}

void CurConfInfoModel::ptz(const std::string& action) {
  // "ptz_zoom_in" is logged as "ptzZoomIn".
  std::string name;
  // The ++i in the branch skips the letter just raised, so it is not added twice. An underscore at
  // the very end has no letter after it and is kept.
  for (size_t i = 0; i < action.size(); ++i) {
    if (action[i] == '_' && i + 1 < action.size()) {
      // std::toupper is undefined for a negative char, hence the step through unsigned char.
      name += static_cast<char>(std::toupper(static_cast<unsigned char>(action[++i])));
    } else {
      name += action[i];
    }
  }
  LogUtils::i(kControlsTag, name);
  sendAndRecord(logic().action(action),
                [action](int64_t seq) { monitor().addConfManageOperation(action, seq); });
}

void CurConfInfoModel::toggleLock() {
  LogUtils::w(kControlsTag, "toggleLock");
  sendAndRecord(logic().action(confLockState->isLock ? "unlock_conf" : "lock_conf"),
                [this](int64_t seq) { monitor().clickToggleLock(!confLockState->isLock, seq); });
}

void CurConfInfoModel::toggleHideInfoBar() {
  // hideInfoBarState is not changed here, so a second tap before its new state arrives asks for
  // the same target again.
  const bool hide = !hideInfoBarState->isHide;
  LogUtils::i(kControlsTag, std::string("toggleHideInfoBar::") + (hide ? "true" : "false"));
  sendAndRecord(logic().sendManageRequestWithActionAndEnable("hide_info_bar", hide),
                [hide](int64_t seq) { monitor().clickToggleHideInfoBar(hide, seq); });
}

void CurConfInfoModel::toggleChatPopState() {
  // Only state 1 counts as open: 0, 2 or any other number asks the device to open.
  const bool open = _chatPopState->state != 1;
  LogUtils::i(kControlsTag,
              std::string("toggleChatPopState::target state is ") + (open ? "true" : "false"));
  sendAndRecord(logic().sendManageRequestWithActionAndEnable("change_chat_pop", open),
                [open](int64_t seq) { monitor().clickToggleChatPopState(open, seq); });
}

void CurConfInfoModel::toggleAutoFocusState() {
  const int64_t target = autoFocusState->state == 1 ? 0 : 1;
  LogUtils::i(kControlsTag, "toggleAutoFocusState::target=" + std::to_string(target));
  engine::detach([](bool enable) -> QCoro::Task<void> {
    co_await logic().sendManageRequestWithActionAndEnable("auto_focus", enable);
  }(target == 1));
  // Changed at once, without waiting for the device, so from state 0 the first tap sends true and
  // a quick second one sends false.
  autoFocusState = hold<AutoFocusState>(target);
  notifyListeners();
}

void CurConfInfoModel::toggleAutoTraceState() {
  const int64_t target = autoTraceState->state == 1 ? 0 : 1;
  LogUtils::i(kControlsTag, "toggleAutoTraceState::target=" + std::to_string(target));
  engine::detach([](bool enable) -> QCoro::Task<void> {
    co_await logic().sendManageRequestWithActionAndEnable("auto_trace", enable);
  }(target == 1));
  autoTraceState = hold<AutoTraceState>(target);
  // Runs once the new trace state is in place and before the notify, so what it changes reaches
  // listeners in the same round.
  changeAutoFocusAndTraceState();
  notifyListeners();
}

void CurConfInfoModel::startOrStopRecord(bool start) {
  const bool admin = isSelfAdmin();
  LogUtils::i(kControlsTag,
              "startOrStopRecord::curState=" + std::to_string(_doubleScreenState->state) + "," +
                  (start ? "true" : "false") + "," + (admin ? "true" : "false"));
  // Stopping does not look at the role. Starting does: an admin sends start_record, everybody else
  // ask_record.
  const char* action = !start ? "stop_record" : admin ? "start_record" : "ask_record";
  engine::detach(
      [](std::string a) -> QCoro::Task<void> { co_await logic().action(std::move(a)); }(action));
  if (start && !admin) {
    hasClickedAskRecordState = hold<HasClickedAskRecordState>(true);
    notifyListeners();
  }
}

void CurConfInfoModel::refuseRecord(double imid) {
  LogUtils::i(kControlsTag, "refuseRecord::imid=" + std::to_string(static_cast<int64_t>(imid)));
  sendAndRecord(logic().actionMember("refuse_record", ConferenceMember(imid)),
                [](int64_t seq) { monitor().clickSmartRecord(seq); });
  hasClickedAskRecordState = hold<HasClickedAskRecordState>(false);
  notifyListeners();
}

void CurConfInfoModel::startWireless() {
  engine::detach(
      []() -> QCoro::Task<void> { co_await LinkChannel::getInstance().qetvOperation(4); }());
}

void CurConfInfoModel::updateCallDuration(int64_t startMs) {
  const int64_t connect = confConnectTimeState->timeStamp;
  // A connect time of 0 counts as not set, and startMs stands in. With startMs 10000 and the clock
  // at 75000, the elapsed time is 65 seconds.
  const int64_t since = connect != 0 ? connect : startMs;
  callDurationState =
      hold<CallDurationState>(DateUtil::formatElapsedTime((engine::now() - since) / 1000));
  notifyListeners();
}

void CurConfInfoModel::queryPin() {
  LogUtils::i(kControlsTag, "queryPin");
  engine::detach(
      []() -> QCoro::Task<void> { co_await LinkChannel::getInstance().qetvOperation(29); }());
}

void CurConfInfoModel::submitFeedBack(const std::string& survey, int64_t upload,
                                      const std::string& id) {
  QeTVFeedbackRequest request;
  request.survey = survey;
  request.traceId = id;
  request.upload = upload;
  const std::string json = bounded_json::dump(request.toJson());
  LogUtils::i(kControlsTag, "submitFeedBack=" + json);
  // Cleared only after id has been read, because id is a reference and may be the model's own
  // traceId. Until launchFeedBackPage runs again, processConfCancel passes on an empty id.
  traceId.clear();
  engine::detach([](std::string data) -> QCoro::Task<void> {
    co_await LinkChannel::getInstance().qetvOperationWithData(34, std::move(data));
  }(json));
}

}  // namespace device_link
