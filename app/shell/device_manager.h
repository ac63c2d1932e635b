#pragma once
// The engine's facade of the computer's audio devices, which the host owns,
// and of the cameras, which the RTC engine lists. Requests that do not wait
// complete at once; their answers are ignored.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/services/device_info.h"
#include "platform/channels/encodable_value.h"

class DeviceManager {
 public:
  static DeviceManager& instance();

  QCoro::Task<std::vector<DeviceInfo>> getAllAudioInputList();
  QCoro::Task<std::vector<DeviceInfo>> getAllAudioOutputList();
  QCoro::Task<channels::EncodableValue> getDefaultInputAudioDeviceID();
  QCoro::Task<channels::EncodableValue> getDefaultOutputAudioDeviceID();
  QCoro::Task<channels::EncodableValue> getInputAudioDeviceInfo();
  QCoro::Task<channels::EncodableValue> getOutputAudioDeviceInfo();
  void setAudioInputDefaultDeviceId(const nlohmann::ordered_json& deviceId);
  void setAudioOutputDefaultDeviceId(const nlohmann::ordered_json& deviceId);
  void setInputVolume(double volume);
  QCoro::Task<double> getOutputVolume();
  void setOutputVolume(double volume);
  QCoro::Task<bool> isSpeakerMute();
  void setSpeakerMute();
  // The conference's id as the service numbers it; none outside a conference.
  void setMicrophoneMute(std::optional<int64_t> conferenceId);
  void setMicrophoneUnmute(std::optional<int64_t> conferenceId);
  void openSystemSoundPanel();
  QCoro::Task<bool> getIsSupportBeauty();
  // Through the main meeting window's engine-sync object: the main meeting
  // engine switches its camera.
  void setCameraDeviceId(const std::string& deviceId);
  // The cameras the RTC engine reports now, as {unique id, name}.
  QCoro::Task<std::vector<DeviceInfo>> forceRefreshAllVideoCaptureList();

 private:
  DeviceManager() = default;
};
