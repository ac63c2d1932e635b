#pragma once
// Network and audio-device tip settings: built-in values, or a server
// object that replaces them (fields it lacks stay unset).
#include <cstdint>
#include <optional>
#include <string>

#include "app/meeting/model/data/model_json.h"

struct TipsConfig {
  std::optional<int64_t> enable;
  std::optional<int64_t> showWeakNetworkToastOnlyForInterview;
  std::optional<int64_t> enableAudioMediaServiceToast;
  std::optional<std::string> audioMediaServiceToastZh;
  std::optional<std::string> audioMediaServiceToastEn;
  std::optional<std::string> mediaStatusToastSelfEn;
  std::optional<std::string> mediaStatusToastSelfZh;
  std::optional<std::string> mediaStatusToastOtherEn;
  std::optional<std::string> mediaStatusToastOtherZh;
  std::optional<int64_t> retrySendStatusInterval;
  std::optional<int64_t> retrySendStatusCount;
  std::optional<int64_t> audioDeviceToastShowTime;
  std::optional<std::string> audioDeviceEngineErrorZh;
  std::optional<std::string> audioDeviceEngineErrorEn;
  std::optional<std::string> audioDeviceNotDetectedZh;
  std::optional<std::string> audioDeviceNotDetectedEn;
  std::optional<std::string> audioDeviceNoPermissionZh;
  std::optional<std::string> audioDeviceNoPermissionEn;
  std::optional<std::string> audioDeviceOpenFailZh;
  std::optional<std::string> audioDeviceOpenFailEn;
  std::optional<std::string> audioDeviceInputErrorZh;
  std::optional<std::string> audioDeviceInputErrorEn;
  std::optional<std::string> audioDeviceOutputErrorZh;
  std::optional<std::string> audioDeviceOutputErrorEn;

  void init();
  // A type error for a value of another kind than the field's.
  void fromJson(const Json& json);
  Json toJson() const;

  // How the tips owner reads it.
  bool networkTipsOn(bool isInterview) const;
  int64_t resendInterval() const { return retrySendStatusInterval.value_or(5); }
  int64_t resendCount() const { return retrySendStatusCount.value_or(3); }
  int64_t audioDeviceTipTime() const { return audioDeviceToastShowTime.value_or(5); }
};
