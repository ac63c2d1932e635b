#pragma once
// The recorder's sound path: the looped-back system sound (16-bit stereo,
// 44,100 Hz) is scaled by the output's volume and mute state, silenced
// while suspended, cut into frames of 480 samples per channel and encoded as
// AAC-ELD (fdk-aac, 192 kbit/s, raw access units). Every unit goes to the
// recorder's delegate. Runs on the recorder's sound queue.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "casting/mirror/screen_recorder.h"

namespace casting {

class OutputDeviceBackend;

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
  // Reads the default output's volume and mute state.
  void updateSystemVolume_mv(OutputDeviceBackend* backend);
  // Follows the default output's volume and mute changes until removed (at
  // the latest when this goes); the listeners stay on that device, and are
  // removed from it even when the default output has changed meanwhile.
  void systemVolumeAddListener_mv(OutputDeviceBackend* backend);
  void systemVolumeRemoveListener_mv();

  // -1 before the first read, 0 while muted, else 0 to 1.
  double systemVolume() const { return systemVolume_.load(); }
  void setSystemVolume(double v) { systemVolume_ = v; }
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
  std::vector<uint64_t> listeners_;
  std::vector<uint8_t> staging_ = std::vector<uint8_t>(kStagingCapacity);
  size_t stagingFill_ = 0;
  std::atomic<double> systemVolume_{-1.0};
  uint64_t framesEncoded_ = 0;
};

}  // namespace casting
