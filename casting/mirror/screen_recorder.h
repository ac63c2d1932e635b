#pragma once
// The capture and encoding engine as the mirror stream sender drives it: it
// captures the display, the last screen or one window (recScreenId 0,
// negative, positive) with the system sound, encodes both and hands the
// output to its delegate. Frames are dropped at the capture end when the
// running count is a multiple of abandonSingleFrameInterval.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
  // Largest distance between key frames, in frames; the hardware encoder's.
  int32_t keyInterval = 300;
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

  // A new frame rate is written to the system log and taken by a running
  // capture at once; the same rate again changes nothing.
  void setRecFps(int32_t fps) {
    if (fps == recFps) return;
    recFps = fps;
    std::fprintf(stderr, "AutoBitRate _recFps %d\n", fps);
    recFpsChanged();
  }

  virtual void startRecordOutputSize(MVSize size, int64_t screenId) = 0;
  virtual void stop() = 0;
  virtual bool isRecording() const = 0;
  // Recomputes the capture scale after a frame larger than maxOutputSize.
  virtual void updateInputScaleFactor(int64_t pixelWidth, int64_t pixelHeight) {}

  // The display capture's scale factor for a screen of `points` at pixel
  // scale p, fitted into `maxOutput`, and the capture size it gives (at
  // scale q). The height decides, even when only the width is too large;
  // the hardware encoder scales a wider picture into its output. With
  // `fitWidth` the factor fits both axes: the software path drops every
  // frame wider than the stream, so a screen wider than the stream's aspect
  // would otherwise never be shown.
  struct CaptureScale {
    float factor = 1;
    MVSize recorderScreenSize;
  };
  static CaptureScale captureScale(MVSize points, double p, double q, MVSize maxOutput,
                                   bool fitWidth);
  // The hardware encoder's output size: the even capture size fitted into
  // maxOutput with its aspect.
  static MVSize hardwareOutputSize(MVSize recorderScreenSize, MVSize maxOutput);

  // Whether the capture with running count `count` is dropped.
  static bool dropsFrame(int64_t count, int32_t interval) {
    return interval > 0 && count % interval == 0;
  }

 protected:
  // The capture's minimum frame duration and its timer follow recFps.
  virtual void recFpsChanged() {}
};

inline NXScreenRecorder::CaptureScale NXScreenRecorder::captureScale(MVSize s, double p, double q,
                                                                     MVSize m, bool fitWidth) {
  CaptureScale out;
  if (s.width <= 0 || s.height <= 0 || p <= 0) return out;
  if (s.width * p > m.width || s.height * p > m.height) {
    double f = m.height / (s.height * p);
    if (fitWidth) f = std::min(f, m.width / (s.width * p));
    // Cut to three decimals, as text, then a 32-bit float.
    char text[32];
    std::snprintf(text, sizeof text, "%f", std::trunc(f * 1000) / 1000);
    out.factor = std::strtof(text, nullptr);
  } else {
    out.factor = static_cast<float>(1 / p);
  }
  out.recorderScreenSize = {static_cast<float>(std::trunc(s.width * out.factor * q)),
                            static_cast<float>(std::trunc(s.height * out.factor * q))};
  return out;
}

inline MVSize NXScreenRecorder::hardwareOutputSize(MVSize r, MVSize m) {
  double w = std::trunc(r.width), h = std::trunc(r.height);
  if (static_cast<int64_t>(w) % 2) w -= 1;
  if (static_cast<int64_t>(h) % 2) h -= 1;
  if (w <= 0 || h <= 0) return m;
  const double a = w / h, b = m.width / m.height;
  if (a > b) return {m.width, std::trunc(m.width * h / w)};
  if (a < b) return {std::trunc(m.height * w / h), m.height};
  return m;
}

}  // namespace casting
