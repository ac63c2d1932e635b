/*
 * Runs the version query and camera handling for one shared wrapper on top of ZKRtcEngine. Camera
 * look-ups by id re-read the engine's device list into cameraList, and switchCamera picks from
 * that list, sends the engine the device index and records the result in currentCamera. The
 * methods are coroutines, so other code may see or change the shared fields while one of them is
 * waiting.
 */
#include "app/meeting/model/report/zelk_tekl_sdk_wrapper.h"

#include <algorithm>

#include "app/meeting/channels/zk_rtc_engine.h"
#include "app/services/log_util.h"

// The function-local static is built on the first call, and its initialisation is thread-safe;
// access to its public fields is not synchronised by this.
ZelkTeklSdkWrapper& ZelkTeklSdkWrapper::instance() {
  static ZelkTeklSdkWrapper wrapper;
  return wrapper;
}

QCoro::Task<std::optional<std::string>> ZelkTeklSdkWrapper::getVersion() const {
  // Calling an empty std::function would throw, so an unset source answers with no version.
  if (!versionSource) co_return std::nullopt;
  co_return co_await versionSource();
}

QCoro::Task<std::vector<CameraDeviceInfo>> ZelkTeklSdkWrapper::getAllCameraList() {
  ZKRtcEngine& engine = ZKRtcEngine::instance();
  const std::optional<int64_t> count = co_await engine.videoGetCameraDevNum();
  if (count && *count > kMaxCameras) {
    LogUtil::error("ZelkTeklSdkWrapper", "videoGetCameraDevNum answered " + std::to_string(*count) +
                                             ", read " + std::to_string(kMaxCameras));
  }
  // The list is gathered locally and stored after the last wait, so cameraList keeps its former
  // content while the engine is being read.
  std::vector<CameraDeviceInfo> cameras;
  // A missing count becomes 0 and a negative one gives no rounds, both ending in an empty list; a
  // count of 300 reads indexes 0 to 255.
  for (int64_t i = 0; i < std::min(count.value_or(0), kMaxCameras); ++i) {
    if (auto camera = co_await engine.videoGetCameraDevInfo(i))
      cameras.push_back(std::move(*camera));
  }
  cameraList = cameras;
  co_return cameras;
}

QCoro::Task<std::optional<CameraDeviceInfo>> ZelkTeklSdkWrapper::getCameraInfoByDeviceId(
    std::optional<std::string> id) {
  // Returns before any engine call, so a null or empty id leaves cameraList as it was.
  if (!id || id->empty()) co_return std::nullopt;
  const std::vector<CameraDeviceInfo> cameras = co_await getAllCameraList();
  for (const auto& camera : cameras) {
    if (camera.devUniqueId == *id) co_return camera;
  }
  co_return std::nullopt;
}

QCoro::Task<void> ZelkTeklSdkWrapper::switchCamera(std::optional<std::string> devUniqueId) {
  std::optional<CameraDeviceInfo> chosen = co_await getCameraInfoByDeviceId(devUniqueId);
  if (!chosen) {
    std::optional<std::string> currentId;
    if (currentCamera) currentId = currentCamera->devUniqueId;
    const auto current = co_await getCameraInfoByDeviceId(currentId);
    // With cameras A and B listed and A current, this picks B. If the current camera is no longer
    // listed, the first one is taken.
    for (const auto& camera : cameraList) {
      if (!current || camera.devUniqueId != current->devUniqueId) {
        chosen = camera;
        break;
      }
    }
  }
  const int64_t index = chosen ? chosen->devIndex : 0;
  const std::optional<int64_t> ret = co_await ZKRtcEngine::instance().videoSetCameraDev(index);
  LogUtil::error("ZelkTeklSdkWrapper", "switchCamera devIndex:" + std::to_string(index) + "-" +
                                           (chosen ? chosen->devUniqueId : "null") +
                                           " ret:" + (ret ? std::to_string(*ret) : "null"));
  // An empty optional does not equal 0, so a missing answer keeps the former camera just as an
  // error code does.
  if (ret == 0) currentCamera = chosen;
}
