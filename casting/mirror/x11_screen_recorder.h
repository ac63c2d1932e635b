#pragma once
// The recorder's display capture under X11: the root window of a display,
// read through shared memory (xcb-shm) at recFps on the video queue, scaled
// into maxOutputSize with the recorder's scale factor, and encoded by the
// hardware-path encoder (H264Encoder) or the software path (x264). Frames
// are dropped on request for rate control, and frozen while suspended.
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "casting/mirror/h264_encoder.h"
#include "casting/mirror/screen_recorder.h"
#include "casting/mirror/software_h264_encoder.h"
#include "platform/dispatch/queue.h"

namespace casting {

class NXScreenRecorderX11 : public NXScreenRecorder, private H264EncoderDelegate {
 public:
  // `display` empty: $DISPLAY.
  explicit NXScreenRecorderX11(std::string display = {});
  ~NXScreenRecorderX11() override;

  void startRecordOutputSize(MVSize size, int64_t screenId) override;
  void stop() override;
  bool isRecording() const override { return recording_.load(); }
  void updateInputScaleFactor(int64_t pixelWidth, int64_t pixelHeight) override;

  // The display's size in pixels; zero when it cannot be opened.
  MVSize screenSize() const { return screen_; }
  MVSize recorderScreenSize() const { return recorderScreenSize_; }
  int64_t captureFrameCounter() const { return captureFrameCounter_.load(); }

 private:
  struct X;
  void capture();
  void gotSpsPps(const std::vector<uint8_t>& sps, const std::vector<uint8_t>& pps,
                 MVSize size) override;
  void gotEncodedData(const std::vector<uint8_t>& data, bool keyFrame) override;

  std::string displayName_;
  std::unique_ptr<X> x_;
  MVSize screen_, recorderScreenSize_;
  std::atomic<bool> recording_{false};
  std::atomic<int64_t> captureFrameCounter_{0};
  std::unique_ptr<H264Encoder> hardware_;
  std::unique_ptr<NXScreenRecorderX264> software_;
  std::optional<MVPixelBuffer> frozen_;
  std::unique_ptr<dispatch::SerialQueue> videoQueue_;
  dispatch::TimerId timer_ = 0;
};

}  // namespace casting
