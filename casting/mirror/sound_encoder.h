#pragma once
// The recorder's sound path: the looped-back system sound (16-bit stereo,
// 44,100 Hz) is scaled by the output's volume and mute state, silenced
// while suspended, cut into frames of 480 samples per channel and encoded as
// AAC-ELD (fdk-aac, 192 kbit/s, raw access units). Every unit goes to the
// recorder's delegate. Runs on the recorder's sound queue.
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "casting/mirror/output_switcher.h"
#include "casting/mirror/screen_recorder.h"

namespace casting {

class NXScreenRecorderSound {
 public:
  static constexpr size_t kStagingCapacity = 16384;
  static constexpr size_t kOutputCapacity = 2048;
  static constexpr size_t kFrameBytes = 1920;  // 480 samples × 2 channels × 2 bytes

  explicit NXScreenRecorderSound(NXScreenRecorder& recorder);
  ~NXScreenRecorderSound();
  NXScreenRecorderSound(const NXScreenRecorderSound&) = delete;
  NXScreenRecorderSound& operator=(const NXScreenRecorderSound&) = delete;

  // 0 when the encoder is ready.
  int initAudioEncoder();
  // One captured chunk of interleaved samples.
  void audioEncoder(std::vector<uint8_t> pcm);
  // Reads the default output's volume and mute state into the system volume.
  static void updateSystemVolume_mv(OutputDeviceBackend* backend);
  // Follows the default output's volume and mute changes: the listeners stay
  // on that device until removed.
  void systemVolumeAddListener_mv(OutputDeviceBackend* backend);
  // Removes the listeners from the device that is the default output now (at
  // the latest when this goes). Listeners left on a former default output go
  // on updating the system volume, which is the process's, not this object's.
  void systemVolumeRemoveListener_mv();

  // One for the process: -1 before the first read, 0 while muted, else 0 to
  // 1; it keeps its last value after a stop.
  static double systemVolume() { return systemVolume_.load(); }
  static void setSystemVolume(double v) { systemVolume_ = v; }
  size_t staged() const { return stagingFill_; }
  uint64_t framesEncoded() const { return framesEncoded_; }

  // The gain step: in place, on the first len/4 stereo frames.
  static void applyGain(std::vector<uint8_t>& pcm, double volume, bool suspended);
  // The AAC-ELD configuration (AudioSpecificConfig) of these fixed settings.
  static std::vector<uint8_t> audioSpecificConfig();

 private:
  struct Encoder;
  void encodeStaged();

  NXScreenRecorder& recorder_;
  std::unique_ptr<Encoder> encoder_;
  OutputDeviceBackend* listening_ = nullptr;
  // The volume's and the mute state's listeners; 0 while not added.
  std::pair<OutputDeviceBackend::Property, OutputDeviceBackend::ListenerId> listeners_[2] = {
      {OutputDeviceBackend::Property::volumeScalar, 0}, {OutputDeviceBackend::Property::mute, 0}};
  // One for the process, like the volume: what a stop leaves staged heads the
  // next start's first frame.
  static uint8_t staging_[kStagingCapacity];
  static size_t stagingFill_;
  static std::atomic<double> systemVolume_;
  uint64_t framesEncoded_ = 0;
};

}  // namespace casting
