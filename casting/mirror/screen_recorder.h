#pragma once
// The capture and encoding engine as the mirror stream sender drives it: it
// captures the display, the last screen or one window (recScreenId 0,
// negative, positive) with the system sound, encodes both and hands the
// output to its delegate. Frames are dropped at the capture end when the
// running count is a multiple of abandonSingleFrameInterval.
#include <atomic>
#include <cstdint>
#include <vector>

#include "casting/mirror/pixel_buffer.h"

namespace casting {

class NXScreenRecorderDelegate {
 public:
  virtual ~NXScreenRecorderDelegate() = default;
  // Parameter sets with a start code in front; the encoded size.
  virtual void gotSpsPps(const std::vector<uint8_t>& sps, const std::vector<uint8_t>& pps,
                         MVSize recSize) {}
  // One length-prefixed NAL unit.
  virtual void gotEncodedData(const std::vector<uint8_t>& data, bool keyFrame) {}
  // One encoded sound frame.
  virtual void gotAudioAACEncodedData(const std::vector<uint8_t>& data) {}
  // The datagram form of the software encoder: one numbered record.
  virtual void gotVideoEncodedUDPAllData(const std::vector<uint8_t>& data, size_t length) {}
};

class NXScreenRecorder {
 public:
  virtual ~NXScreenRecorder() = default;

  NXScreenRecorderDelegate* delegate = nullptr;
  int32_t recFps = 30;
  int32_t outStream = 3;
  bool disableAudio = false;
  bool isHardEncoder = false;
  std::atomic<bool> suspended{false};
  std::atomic<int32_t> abandonSingleFrameInterval{0};
  std::atomic<int64_t> recScreenId{0};
  MVSize maxOutputSize{1920, 1080};
  bool isOpenUdp = false;
  int32_t discardFrame = 0;
  uint32_t h264DataCount = 0;

  virtual void startRecordOutputSize(MVSize size, int64_t screenId) = 0;
  virtual void stop() = 0;
  virtual bool isRecording() const = 0;
  // Recomputes the capture scale after a frame larger than maxOutputSize.
  virtual void updateInputScaleFactor(int64_t pixelWidth, int64_t pixelHeight) {}

  // Whether the capture with running count `count` is dropped.
  static bool dropsFrame(int64_t count, int32_t interval) {
    return interval > 0 && count % interval == 0;
  }
};

}  // namespace casting
