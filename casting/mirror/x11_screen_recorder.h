#pragma once
// The recorder's capture under X11. The main screen (id 0) is read through
// shared memory (xcb-shm) at recFps on the video queue, scaled into
// maxOutputSize with the recorder's scale factor; the last screen of the
// screen list (negative id, two or more screens) and one window (positive
// id, through Composite, with the cursor window laid over it) are captured
// by a timer on the main queue. Pictures go to the hardware-path encoder
// (H264Encoder) or the software path (x264). The sound is read from the
// capture device named as the current output (for "Relay Audio", its
// monitor) and encoded as AAC-ELD on the sound queue. While recording, a
// silent sound file plays in a loop at volume 0.
#include <memory>
#include <optional>
#include <string>

#include "casting/mirror/h264_encoder.h"
#include "casting/mirror/screen_recorder.h"
#include "casting/mirror/software_h264_encoder.h"
#include "casting/mirror/x11_window_server.h"
#include "platform/dispatch/queue.h"

namespace casting {

class AudioPlayer;
class NXScreenRecorderSound;
class PulseSoundCapture;

// Posted on the main queue, once per window number, when a window yields no
// picture; its object is a dictionary with "kCGWindowNumber".
inline constexpr const char* kRecWindowGetEmptyDataNotification =
    "NXRECWindowGetEmptyDataNotification";

class NXScreenRecorderX11 : public NXScreenRecorder, private H264EncoderDelegate {
 public:
  // The least time between the starts of two window captures.
  static constexpr auto kWindowPassInterval = std::chrono::microseconds(33000);

  // `display` empty: $DISPLAY.
  explicit NXScreenRecorderX11(std::string display = {});
  ~NXScreenRecorderX11() override;

  void startRecordOutputSize(MVSize size, int64_t screenId) override;
  void stop() override;
  bool isRecording() const override { return recording_.load(); }
  void updateInputScaleFactor(int64_t pixelWidth, int64_t pixelHeight) override;

  // The main screen's size in pixels (the first of the screen list); zero
  // when the display cannot be opened.
  MVSize screenSize() const { return screen_; }
  MVSize recorderScreenSize() const { return recorderScreenSize_; }
  int64_t captureFrameCounter() const { return captureFrameCounter_.load(); }
  X11WindowServer& windowServer() { return *windows_; }
  // The cursor window's number while a window is captured, else 0.
  int64_t cursorWindow() const { return cursorWindow_.load(); }
  // Whether sound is being read.
  bool capturesSound() const { return soundCapture_ != nullptr; }
  // The silent loop kept playing while recording, so that the sound path
  // never idles; null when its file could not be loaded.
  const AudioPlayer* audioPlayer() const { return audioPlayer_.get(); }

  // Where the application's resources lie (the casting resource bundle
  // inside); the main bundle's resources folder unless set.
  std::string resourcePath;
  static constexpr const char* kSilentSound =
      "VUVezidoCastResources.bundle/Contents/Resources/no_sound.mp3";
  // The application's image of the cursor window, among the resources.
  static constexpr const char* kCursorImage = "office_cast_virtual_cursor.png";

  // Steps of the timer-driven sources, as the timer runs them.
  void scheduledScreenCapture();
  void scheduledScreenCaptureWindowShot();
  // The windows to capture, front first: the cursor window, when it lies
  // inside the captured window, then the window.
  std::vector<int64_t> getRecWindowList() const;
  bool isOverlapVirtualCursorToRecScreenWindow() const;

  // The picture conversions: the image fitted into maxOutputSize (each side
  // cut to it); null when there is no frame.
  std::optional<MVPixelBuffer> pixelBufferFromCGImage(const MVPixelBuffer& image) const;
  std::optional<MVPixelBuffer> pixelBufferFromCGImage2(const MVPixelBuffer& image) const;

 private:
  struct X;
  std::string resourceRoot() const;
  void recFpsChanged() override;
  void capture();
  void windowLoop();
  void encodePicture(const MVPixelBuffer& frame);
  void startSound();
  void startSilentPlayer();
  void startTimer();
  std::optional<MVRect> lastScreen() const;
  void findMainScreen();
  void gotSpsPps(const std::vector<uint8_t>& sps, const std::vector<uint8_t>& pps,
                 MVSize size) override;
  void gotEncodedData(const std::vector<uint8_t>& data, bool keyFrame) override;

  std::string displayName_;
  std::unique_ptr<X> x_;
  std::unique_ptr<X11WindowServer> windows_;
  MVRect mainScreen_;
  // What the display capture reads: the main screen, or the last screen.
  MVRect display_;
  MVSize screen_, recorderScreenSize_;
  std::atomic<bool> recording_{false};
  std::atomic<int64_t> captureFrameCounter_{0};
  std::atomic<bool> recordingWindowShotCycle_{false};
  std::atomic<int64_t> notDateScreenId_{0};
  std::atomic<int64_t> cursorWindow_{0};
  std::unique_ptr<H264Encoder> hardware_;
  std::unique_ptr<NXScreenRecorderX264> software_;
  std::unique_ptr<NXScreenRecorderSound> sound_;
  std::unique_ptr<PulseSoundCapture> soundCapture_;
  std::unique_ptr<AudioPlayer> audioPlayer_;
  std::optional<MVPixelBuffer> frozen_;     // the display's, while suspended
  std::optional<MVPixelBuffer> lastImage_;  // the window's, while suspended
  std::unique_ptr<dispatch::SerialQueue> videoQueue_;
  std::unique_ptr<dispatch::SerialQueue> soundQueue_;
  dispatch::TimerId timer_ = 0;
  dispatch::Queue* timerQueue_ = nullptr;
  dispatch::TimerId screenCaptureTimer_ = 0;
};

}  // namespace casting
