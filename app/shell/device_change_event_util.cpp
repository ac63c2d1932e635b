/*
 * Keeps one static listener list for each kind of audio event and passes each event on to whoever
 * is registered. A device change first records its kind in shared state and then runs its
 * listeners; mute and volume events leave that state alone. The lists are handed out by reference,
 * so listeners are added directly on them, while removal has its own methods here.
 */
#include "app/shell/device_change_event_util.h"

ListenerList<void(const std::string&)>& DeviceChangeEventUtil::inputAudioDeviceChangeListener() {
  static ListenerList<void(const std::string&)> list;
  return list;
}

ListenerList<void(const std::string&)>& DeviceChangeEventUtil::outputAudioDeviceChangeListener() {
  static ListenerList<void(const std::string&)> list;
  return list;
}

ListenerList<void(bool)>& DeviceChangeEventUtil::microphoneMuteListener() {
  static ListenerList<void(bool)> list;
  return list;
}

ListenerList<void(double, bool)>& DeviceChangeEventUtil::speakerVolumeListener() {
  static ListenerList<void(double, bool)> list;
  return list;
}

std::optional<AudioDeviceChangeType>& DeviceChangeEventUtil::deviceType() {
  static std::optional<AudioDeviceChangeType> type;
  return type;
}

void DeviceChangeEventUtil::inputAudioDeviceChangeEvent(const std::string& name) {
  // Stays set after the listeners return, so a later reader learns the kind of the latest change,
  // not whether one is under way.
  deviceType() = AudioDeviceChangeType::inputAudio;
  inputAudioDeviceChangeListener().forEach(name);
}

void DeviceChangeEventUtil::outputAudioDeviceChangeEvent(const std::string& name) {
  deviceType() = AudioDeviceChangeType::outputAudio;
  outputAudioDeviceChangeListener().forEach(name);
}

void DeviceChangeEventUtil::microphoneMuteEvent(bool isMute) {
  microphoneMuteListener().forEach(isMute);
}

void DeviceChangeEventUtil::speakerVolumeEvent(bool isMute, double volume) {
  // The order turns round here: speakerVolumeEvent(true, 0.4) reaches listeners as (0.4, true).
  // Since bool and double convert to each other implicitly, a mix-up could still compile.
  speakerVolumeListener().forEach(volume, isMute);
}

void DeviceChangeEventUtil::unregisterInputAudioDeviceChangeListener(
    const ListenerRef<void(const std::string&)>& listener) {
  inputAudioDeviceChangeListener().removeFirst(listener);
}

void DeviceChangeEventUtil::unregisterOutputAudioDeviceChangeListener(
    const ListenerRef<void(const std::string&)>& listener) {
  outputAudioDeviceChangeListener().removeFirst(listener);
}

void DeviceChangeEventUtil::unregisterMicrophoneMuteListener(
    const ListenerRef<void(bool)>& listener) {
  microphoneMuteListener().removeFirst(listener);
}

void DeviceChangeEventUtil::unregisterSpeakerVolumeListener(
    const ListenerRef<void(double, bool)>& listener) {
  speakerVolumeListener().removeFirst(listener);
}
