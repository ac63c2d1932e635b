#include "app/meeting/model/data/audio_device_info.h"

#include "app/meeting/model/data/meeting_texts.h"

namespace {

void setVolume(std::optional<Json>& info, const char* key, std::optional<double> volume) {
  if (!info) info = Json::object();
  (*info)[key] = volume ? Json(*volume) : Json();
}

}  // namespace

std::string AudioDeviceInfo::_defalutName(ZelkAudioSessionPort port) {
  switch (port) {
    case ZelkAudioSessionPort::receiver:
      return MeetingTexts::text("voip_earpiece", "Earpiece");
    case ZelkAudioSessionPort::speaker:
      return MeetingTexts::text("voip_speaker", "Speaker");
    case ZelkAudioSessionPort::headphones:
      return MeetingTexts::text("voip_wired_headset", "Wired headset");
    case ZelkAudioSessionPort::bluetooth:
      return MeetingTexts::text("voip_bluetooth", "Bluetooth");
    default:
      return "";
  }
}

AudioDeviceInfo AudioDeviceInfo::fromJson(const Json* map) {
  AudioDeviceInfo info;
  if (!map || !map->is_object()) return info;
  info.deviceInfo = *map;
  auto port = map->find("portType");
  info.portType = port != map->end() && port->is_number_integer()
                      ? enumFromPosition<ZelkAudioSessionPort>(port->get<int64_t>())
                      : ZelkAudioSessionPort::normal;
  auto name = map->find("deviceName");
  info.deviceName = name != map->end() && name->is_string() ? name->get<std::string>()
                                                            : _defalutName(info.portType);
  auto id = map->find("deviceId");
  if (id != map->end() && id->is_string())
    info.deviceId = id->get<std::string>();
  else if (id != map->end() && id->is_number_integer())
    info.deviceId = std::to_string(id->get<int64_t>());
  else
    info.deviceId = enumText(info.portType);
  auto valid = map->find("isValid");
  info.isValid = valid != map->end() && valid->is_boolean() ? valid->get<bool>() : true;
  auto in = map->find("inputVolume");
  if (in != map->end() && in->is_number_float()) info.setInputVolume(in->get<double>());
  auto out = map->find("ouputVolume");
  if (out != map->end() && out->is_number_float()) info.setOutputVolume(out->get<double>());
  return info;
}

AudioDeviceInfo AudioDeviceInfo::fromPortType(ZelkAudioSessionPort port) {
  const Json map = {{"portType", enumPosition(port)}};
  return fromJson(&map);
}

void AudioDeviceInfo::setInputVolume(std::optional<double> volume) {
  setVolume(deviceInfo, "inputVolume", volume);
}

void AudioDeviceInfo::setOutputVolume(std::optional<double> volume) {
  setVolume(deviceInfo, "ouputVolume", volume);
}

bool AudioDeviceInfo::operator==(const AudioDeviceInfo& other) const {
  if (this == &other) return true;
  return portType == other.portType && deviceId == other.deviceId && deviceName == other.deviceName;
}
