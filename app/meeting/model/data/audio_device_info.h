#pragma once
// One audio route or device as the host describes it.
#include <optional>
#include <string>

#include "app/meeting/model/data/meeting_enums.h"
#include "app/meeting/model/data/model_json.h"

class AudioDeviceInfo {
 public:
  std::string deviceName;
  std::string deviceId;
  // The host's description, unchanged; none for a record built from nothing.
  std::optional<Json> deviceInfo;
  bool isValid = false;
  ZelkAudioSessionPort portType = ZelkAudioSessionPort::other;

  // A "portType" position outside the port kinds is a range error.
  static AudioDeviceInfo fromJson(const Json* map);
  static AudioDeviceInfo fromPortType(ZelkAudioSessionPort port);
  static std::string _defalutName(ZelkAudioSessionPort port);

  void setInputVolume(std::optional<double> volume);
  void setOutputVolume(std::optional<double> volume);

  // Same port kind, id and name; the description and validity do not count.
  bool operator==(const AudioDeviceInfo& other) const;
};
