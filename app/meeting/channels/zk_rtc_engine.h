#pragma once
// The app side of the RTC media engine plugin's channel "front_zkrtc_engine":
// the camera calls. Every call completes with the plugin's answer.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/meeting/channels/camera_device_info.h"
#include "platform/channels/encodable_value.h"
#include "platform/channels/method_channel.h"

inline constexpr char kZKRtcEngineChannel[] = "front_zkrtc_engine";

// The plugin answered with the error triple.
class RtcEngineError : public std::runtime_error {
 public:
  RtcEngineError(const std::string& method, channels::MethodError error);
  const channels::MethodError error;
};

// Nobody answered the call: the plugin is missing in this engine.
class RtcEngineMissing : public std::runtime_error {
 public:
  explicit RtcEngineMissing(const std::string& method);
};

// The answer is not of the kind the call defines.
class RtcAnswerTypeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ZKRtcEngine {
 public:
  static ZKRtcEngine& instance();

  QCoro::Task<std::optional<int64_t>> videoGetCameraDevNum();
  // Null for an empty answer; the record's devIndex is the index asked for.
  QCoro::Task<std::optional<CameraDeviceInfo>> videoGetCameraDevInfo(int64_t devIndex);
  // The engine's code, 0 on success.
  QCoro::Task<std::optional<int64_t>> videoSetCameraDev(int64_t devIndex);

 private:
  ZKRtcEngine();
  QCoro::Task<channels::EncodableValue> call(std::string method, channels::EncodableValue args);
  channels::MethodChannel channel_;
};
