#pragma once
// The computer's output volume as the dev host keeps it, in place of the
// operating system's: "getOutputVolume" and "getOutputMute" read it,
// "setOutputVolume" {"volume" 0..1} sets it (a volume above 0 also ends a
// mute, as raising the system volume does) and "setOutputMute" {"mute"}
// mutes or unmutes it. Each change is reported to every engine as the
// system's own volume report, "output_audio_volume_event" {"isMute",
// "volume"}.
#include <functional>

namespace devhost {

class DevHost;
class HostApiService;

class OutputVolumeEvents {
 public:
  // Starts at half volume, not muted. `onVolumeSet` (may be empty) hears
  // each volume an engine sets, after the engines were told.
  OutputVolumeEvents(DevHost& host, HostApiService& api,
                     std::function<void(double volume)> onVolumeSet = nullptr);

  double volume() const { return volume_; }
  bool muted() const { return muted_; }

 private:
  void report();

  DevHost& host_;
  HostApiService& api_;
  std::function<void(double)> onVolumeSet_;
  double volume_ = 0.5;
  bool muted_ = false;
};

}  // namespace devhost
