#pragma once
// Listeners of the host's audio-device, microphone and speaker events.
#include <optional>
#include <string>

#include "app/services/listener_list.h"

// The kind of the last audio-device change.
enum class AudioDeviceChangeType { inputAudio, outputAudio };

class DeviceChangeEventUtil {
 public:
  static ListenerList<void(const std::string& deviceName)>& inputAudioDeviceChangeListener();
  static ListenerList<void(const std::string& deviceName)>& outputAudioDeviceChangeListener();
  static ListenerList<void(bool isMute)>& microphoneMuteListener();
  static ListenerList<void(double volume, bool isMute)>& speakerVolumeListener();
  // Absent until the first device change; set before that change's listeners
  // run, so that a listener of both kinds can tell them apart.
  static std::optional<AudioDeviceChangeType>& deviceType();

  static void inputAudioDeviceChangeEvent(const std::string& name);
  static void outputAudioDeviceChangeEvent(const std::string& name);
  static void microphoneMuteEvent(bool isMute);
  static void speakerVolumeEvent(bool isMute, double volume);

  static void unregisterInputAudioDeviceChangeListener(
      const ListenerRef<void(const std::string&)>& listener);
  static void unregisterOutputAudioDeviceChangeListener(
      const ListenerRef<void(const std::string&)>& listener);
  static void unregisterMicrophoneMuteListener(const ListenerRef<void(bool)>& listener);
  static void unregisterSpeakerVolumeListener(const ListenerRef<void(double, bool)>& listener);
};
