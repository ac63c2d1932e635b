#pragma once
// The engine's facade of the computer's audio devices, which the host owns.
// Requests that do not wait complete at once; their answers are ignored.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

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
  void setMicrophoneMute(const std::optional<std::string>& conferenceId);
  void setMicrophoneUnmute(const std::optional<std::string>& conferenceId);
  void openSystemSoundPanel();
  QCoro::Task<bool> getIsSupportBeauty();

 private:
  DeviceManager() = default;
};
