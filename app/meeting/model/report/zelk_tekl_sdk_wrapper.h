#pragma once
// What the meeting records read of the main engine's RTC engine wrapper:
// its registration status, service look-ups, signalling addresses, the last
// status of each server and the engine's version. The meeting channels fill
// it; until then it holds its initial values. It also keeps the RTC engine's
// cameras and switches between them.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/meeting/channels/camera_device_info.h"
#include "app/services/dns_server_data.h"

struct RtcServerStatus {
  std::optional<std::string> url;
  int64_t status = 0;
};

struct ZelkTeklSdkWrapper {
  static ZelkTeklSdkWrapper& instance();

  int64_t registerStatus = 0;
  std::optional<DNSServerData> mediaDnsResult;
  std::optional<DNSServerData> quicDnsResult;
  std::vector<std::string> wssUrls;
  std::vector<std::string> quicUrls;
  RtcServerStatus signalStatus;
  RtcServerStatus audioStatus;
  RtcServerStatus videoStatus;

  // The RTC engine's "getVersion"; none until the engine binding answers.
  using VersionSource = std::function<QCoro::Task<std::optional<std::string>>()>;
  VersionSource versionSource;
  QCoro::Task<std::optional<std::string>> getVersion() const;

  // The cameras as last read from the RTC engine, in its order.
  std::vector<CameraDeviceInfo> cameraList;
  std::optional<CameraDeviceInfo> currentCamera;
  // Reads every camera from the engine (empty records skipped) into cameraList.
  QCoro::Task<std::vector<CameraDeviceInfo>> getAllCameraList();
  // Refreshes the list and finds the camera; null for a null or empty id.
  QCoro::Task<std::optional<CameraDeviceInfo>> getCameraInfoByDeviceId(
      std::optional<std::string> id);
  // Captures from the camera of that unique id; without one, from the first
  // camera other than the current one. The current camera changes only when
  // the engine reports success (0).
  QCoro::Task<void> switchCamera(std::optional<std::string> devUniqueId);
  // More cameras than any computer has: a count beyond it is not believed.
  static constexpr int64_t kMaxCameras = 256;
};
