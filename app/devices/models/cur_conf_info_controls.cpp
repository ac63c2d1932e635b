// The current-conference model: what the device answers to the window's
// controls (mute all, recording, the camera's boundaries, feedback) and the
// camera moves it reports.
#include "app/devices/link/link_channel.h"
#include "app/devices/models/cur_conf_info_model.h"
#include "app/services/log_utils.h"

namespace device_link {
namespace {

constexpr char kTag[] = "CurConfInfoModel";

std::string text(std::optional<double> v) { return v ? std::to_string(*v) : "null"; }
std::string code(const DeviceEventEntity& e) {
  return e.resCode ? std::to_string(*e.resCode) : "null";
}
bool succeeded(const DeviceEventEntity& e) { return e.resCode == 200 || e.resCode == 10281; }

}  // namespace

void CurConfInfoModel::updatePtzFromServer(const std::optional<std::string>& action,
                                           std::optional<double> zoom, std::optional<double> x,
                                           std::optional<double> y) {
  LogUtils::i(kTag, "updatePtzFromServer::" + text(zoom) + "," + text(x) + "," + text(y));
  _curCameraZoomSize = zoom.value_or(_minCameraZoomSize);
  _cameraX = x.value_or(0);
  _cameraY = y.value_or(0);
  if (action == "ptz_zoom_out" || action == "ptz_zoom_in" || action == "ptz_reset") {
    isUpReachBoundary = isDownReachBoundary = isLeftReachBoundary = isRightReachBoundary = false;
  }
  _updateCameraPtzState();
  notifyListeners();
}

void CurConfInfoModel::onPtzControlReachBoundary(const std::optional<std::string>& action,
                                                 std::optional<double> zoom,
                                                 std::optional<double> x, std::optional<double> y) {
  LogUtils::i(kTag, "onPtzControlReachBoundary::" + action.value_or("null") + "," + text(zoom) +
                        "," + text(x) + "," + text(y));
  _curCameraZoomSize = zoom.value_or(_minCameraZoomSize);
  _cameraX = x.value_or(0);
  _cameraY = y.value_or(0);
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
  if (entity.funcSeq != muteAllFuncSeq) return;
  const bool success = succeeded(entity);
  Global::manageListeners().forEach(
      [success](QeTvManageConfChangeListerner& l) { l.onMuteAllResponse(success); });
}

void CurConfInfoModel::processUnMuteResponse(const DeviceEventEntity& entity) {
  LogUtils::i(kTag, "processUnMuteResponse::resCode=" + code(entity));
  if (entity.funcSeq != unMuteAllFuncSeq) return;
  const bool success = succeeded(entity);
  Global::manageListeners().forEach(
      [success](QeTvManageConfChangeListerner& l) { l.onUnMuteAllResponse(success); });
}

void CurConfInfoModel::processStartOrStopRecordResponse(const DeviceEventEntity& entity) {
  LogUtils::i(kTag, "processStartRecordResponse::resCode=" + code(entity));
  const bool success = entity.resCode == 200;
  const std::string message = entity.resMsg.value_or("操作失败");
  Global::manageListeners().forEach(
      [&](QeTvManageConfChangeListerner& l) { l.onStartOrStopRecordResponse(success, message); });
}

void CurConfInfoModel::processAskOrRefuseRecordResponse(const DeviceEventEntity& entity,
                                                        bool asking) {
  LogUtils::i(kTag, "processAskRecordResponse::resCode=" + code(entity));
  const bool success = entity.resCode == 200;
  const std::string message = entity.resMsg.value_or("操作失败");
  Global::manageListeners().forEach(
      [&](QeTvManageConfChangeListerner& l) { l.onAskOrRefuseRecordResponse(success, message); });
  if (!success && asking) {
    hasClickedAskRecordState = hold<HasClickedAskRecordState>(false);
    notifyListeners();
  }
}

void CurConfInfoModel::launchFeedBackPage(const std::string& id) {
  traceId = id;
  LinkChannel::getInstance().startFeedbackPage(traceId);
}

}  // namespace device_link
