/*
 * Turns a screen or a window of an X display into encoded video, with the sound of the current
 * output beside it. startRecordOutputSize picks the source, sizes the picture, builds one encoder
 * and starts either a periodic grab on the video queue or a main-queue timer that posts work to
 * that queue. The capture paths meet in encodePicture, and the hardware encoder's output comes
 * back through gotSpsPps and gotEncodedData. Queued steps check recording_ to end early; stop
 * clears it, drains the queues and only then frees the encoders, so the order of its steps
 * matters.
 */
#include "casting/mirror/x11_screen_recorder.h"

#include <libyuv/convert.h>
#include <libyuv/scale_argb.h>
#include <png.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "casting/mirror/audio_player.h"
#include "casting/mirror/output_switcher.h"
#include "casting/mirror/pulse_sound_capture.h"
#include "casting/mirror/sound_encoder.h"
#include "casting/session/cast_foundation_tool.h"
#include "casting/session/miv_log.h"
#include "casting/session/notification_center.h"
#include "platform/screen/x11_root_grab.h"

namespace casting {
namespace {

// `image` scaled to w × h, opaque.
MVPixelBuffer scaled(const MVPixelBuffer& image, int w, int h) {
  MVPixelBuffer out;
  out.width = w;
  out.height = h;
  out.stride = w * 4;
  out.bgra.resize(static_cast<size_t>(out.stride) * h);
  libyuv::ARGBScale(image.bgra.data(), image.stride, image.width, image.height, out.bgra.data(),
                    out.stride, w, h, libyuv::kFilterBilinear);
  // Bytes run B, G, R, A, so indexes 3, 7, 11 and so on are the alpha, which a picture from X need
  // not have set.
  for (size_t i = 3; i < out.bgra.size(); i += 4) out.bgra[i] = 255;
  return out;
}

// The image's size cut to the stream's maximum, side by side.
std::pair<int, int> fitted(const MVPixelBuffer& image, MVSize max) {
  // Each side is cut on its own and nothing is enlarged: 2560 × 1440 under a maximum of 1920 ×
  // 1200 becomes 1920 × 1200, so the proportions may change.
  return {static_cast<int>(std::min<double>(image.width, max.width)),
          static_cast<int>(std::min<double>(image.height, max.height))};
}

// An image of the application's resources as BGRA; none when it cannot be read.
std::optional<MVPixelBuffer> applicationImage(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
  // Set between the two reads, the format makes libpng convert grey, palette or RGB files to four
  // bytes a pixel. The stride and size macros below read it too, so it must come before them.
  image.format = PNG_FORMAT_BGRA;
  MVPixelBuffer out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.stride = static_cast<int>(PNG_IMAGE_ROW_STRIDE(image));
  out.bgra.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.bgra.data(), out.stride, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return out;
}

}  // namespace

// The state of the display grab. A null x_ means that no display can be read, and the methods that
// need it test for that.
struct NXScreenRecorderX11::X {
  std::unique_ptr<screen::X11RootGrab> grab;
  // The screen input's scale factor (the display capture's).
  float inputScale = 1;
};

// windows_ is built from displayName_, which must stay declared before it. x_ is set only once a
// grab with shared memory is open; otherwise the object exists but startRecordOutputSize just logs
// an error.
NXScreenRecorderX11::NXScreenRecorderX11(std::string display)
    : displayName_(std::move(display)), windows_(std::make_unique<X11WindowServer>(displayName_)) {
  auto x = std::make_unique<X>();
  x->grab = screen::X11RootGrab::open(displayName_.empty() ? nullptr : displayName_.c_str());
  if (!x->grab || !x->grab->sharedMemory()) return;
  x_ = std::move(x);
  findMainScreen();
}

// Needs x_. It runs again at each start, so a changed screen layout is picked up; the whole root
// stands in when the list is empty.
void NXScreenRecorderX11::findMainScreen() {
  // The display of id 0 is the main screen, the first of the list, not the
  // whole root that a desk of several screens spans.
  const auto screens = windows_->screens();
  MVRect main{0, 0, static_cast<double>(x_->grab->width()),
              static_cast<double>(x_->grab->height())};
  if (!screens.empty()) main = screens.front();
  mainScreen_ = main;
  screen_ = {main.width, main.height};
}

// The timers and queued blocks capture this, so they must be ended before the members go.
NXScreenRecorderX11::~NXScreenRecorderX11() {
  stop();
  MIV_INFO("~NXScreenRecorderX11");
}

std::optional<MVRect> NXScreenRecorderX11::lastScreen() const {
  const auto screens = windows_->screens();
  if (screens.empty()) return std::nullopt;
  return screens.back();
}

// Works out recorderScreenSize_ from the source's size, maxOutputSize and, when given, the
// measured size of a captured picture. Zeros mean that nothing has been measured, and the pixel
// scale then stays 1.
void NXScreenRecorderX11::updateInputScaleFactor(int64_t pixelWidth, int64_t pixelHeight) {
  if (!x_) return;
  const int64_t id = recScreenId;
  // X has no backing scale: a point is a pixel.
  const double backing = 1;
  MVSize s = screen_;
  double p = backing;
  if (id < 0) {
    if (const auto last = lastScreen()) s = {last->width, last->height};
  } else if (pixelWidth != 0 || (id == 0 && pixelHeight != 0)) {
    MIV_INFO(id == 0 ? formatText("采集的图像宽度pixelWidth:%f pixelHeight:%f", double(pixelWidth),
                                  double(pixelHeight))
                     : formatText("采集的图像宽度:%f", double(pixelWidth)));
    // A measured size counts only while inputScale is 1. Otherwise the scale is reset and the call
    // returns with recorderScreenSize_ unchanged, leaving the calculation to the next call.
    if (x_->inputScale != 1.0f) {
      const double old = x_->inputScale;
      x_->inputScale = 1;
      MIV_INFO(formatText(
          "captureScreenInput.scaleFactor:%f != 1.0，设置1.0重新截图计算mainScrPixScaleFactor ",
          old));
      return;
    }
    // Measured pixels over nominal ones: a picture 2880 wide from a screen 1440 wide gives 2. The
    // main screen takes the greater ratio of its two sides, a window goes by the width alone.
    p = id == 0 ? std::max(pixelWidth / s.width, pixelHeight / s.height) : pixelWidth / s.width;
  }
  const double q = id == 0 ? p : backing;
  const CaptureScale scale = captureScale(s, p, q, maxOutputSize, !isHardEncoder);
  recorderScreenSize_ = scale.recorderScreenSize;
  MIV_INFO(
      formatText("可投屏MAX的size:(%f,%f)--系统分辨率size:(%.0f,%.0f)-采集size可能:(%.0f,%.0f)--"
                 "采集比例因子scaleFactor:%f%s",
                 maxOutputSize.width, maxOutputSize.height, s.width * p, s.height * p,
                 recorderScreenSize_.width, recorderScreenSize_.height, double(scale.factor),
                 id == 0 ? "" : ","));
  // The difference is cut to whole hundredths and must reach 6, so small changes leave the scale
  // alone: going from 1.0 to 0.95 gives 5 and is ignored, going from 1.0 to 0.5 gives 50 and is
  // taken.
  if (std::abs(std::trunc((scale.factor - x_->inputScale) * 100)) >= 6) {
    x_->inputScale = scale.factor;
    MIV_INFO(formatText("更新采集比例因子scaleFactor:%f", double(scale.factor)));
  }
}

// Ends a running recording first, so it can be called again to change the source or the size. Id 0
// is the main screen, a negative id the last screen, a positive id a window number.
void NXScreenRecorderX11::startRecordOutputSize(MVSize size, int64_t screenId) {
  stop();
  MIV_INFO(
      formatText("开始录制 startRecordOutputSize maxOutputSize:(%f,%f) screenId:%lld "
                 "采集帧率recFps:%d 码流outStream(M):%d isHardEncoder:%d",
                 size.width, size.height, static_cast<long long>(screenId), recFps, outStream,
                 isHardEncoder ? 1 : 0));
  // A size with a side of zero or less keeps the maximum set before.
  if (size.width > 0 && size.height > 0) maxOutputSize = size;
  recScreenId = screenId;
  if (!x_) return MIV_ERROR("no display to capture");
  findMainScreen();
  const std::vector<MVRect> screens = windows_->screens();
  display_ = mainScreen_;
  if (screenId < 0) {
    // The display of the last screen of the list, numbered by its place.
    if (!screens.empty()) display_ = screens.back();
    MIV_INFO(formatText("RecDevice ID: %d,screenArraycCount:%ld",
                        std::max(0, static_cast<int>(screens.size()) - 1),
                        static_cast<long>(screens.size())));
  }
  // Reads recScreenId and maxOutputSize, so both must be set by now. It fills recorderScreenSize_,
  // from which the encoder's size is taken below.
  updateInputScaleFactor(0, 0);
  MVSize even = recorderScreenSize_;
  // The encoders get 4:2:0 pictures, whose colour planes have half the width and height, so each
  // side is rounded down to an even number: 1367 becomes 1366.
  even.width = static_cast<double>(static_cast<int64_t>(even.width) & ~int64_t{1});
  even.height = static_cast<double>(static_cast<int64_t>(even.height) & ~int64_t{1});
  // Just one encoder is made, and encodePicture chooses by which pointer is set. It has to exist
  // before any timer starts, as the first tick may already encode.
  if (isHardEncoder) {
    hardware_ = std::make_unique<H264Encoder>();
    hardware_->delegate = this;
    hardware_->fps = static_cast<int32_t>(recFps);
    hardware_->outStream = outStream;
    hardware_->keyInterval = keyInterval;
    hardware_->outputSize = NXScreenRecorder::hardwareOutputSize(even, maxOutputSize);
    hardware_->prepareEncodeWithWidth(static_cast<int32_t>(hardware_->outputSize.width),
                                      static_cast<int32_t>(hardware_->outputSize.height));
  } else {
    software_ = std::make_unique<NXScreenRecorderX264>(*this);
    software_->initVideoX264Width(static_cast<int32_t>(even.width),
                                  static_cast<int32_t>(even.height));
  }
  videoQueue_ = std::make_unique<dispatch::SerialQueue>("com.nuvox.queue.video.output");
  // Set before the sound and the timers start, since their steps drop their work while it is
  // false.
  recording_ = true;
  abandonSingleFrameInterval = 0;
  captureFrameCounter_ = 0;
  startSound();
  // The last of several screens is captured by timer from system 10.13 on,
  // the version read as a decimal number; before, through its display.
  const double version =
      std::strtod(NXCastFoundationTool::getSystemVersion().value_or("").c_str(), nullptr);
  const bool timed = screenId > 0 || (screenId < 0 && version >= 10.13 && screens.size() >= 2);
  if (timed) {
    startTimer();
  } else {
    // A rate of 30 gives 1000 / 30 = 33 ms. A rate of zero or less counts as 1, and one above 1000
    // still gives a period of 1 ms.
    const auto period = dispatch::Millis(std::max<int64_t>(1, 1000 / std::max(1, recFps)));
    timer_ = videoQueue_->queue().every(period, [this] { capture(); });
  }
  startSilentPlayer();
}

std::string NXScreenRecorderX11::resourceRoot() const {
  return resourcePath.empty() ? NXCastFoundationTool::mainBundleResourcePath() : resourcePath;
}

// A failure here is only logged, and the recording goes on without the silent loop.
void NXScreenRecorderX11::startSilentPlayer() {
  std::string error;
  audioPlayer_ = AudioPlayer::initWithContentsOfFile(resourceRoot() + "/" + kSilentSound, &error);
  if (!audioPlayer_) return MIV_INFO(formatText("AVAudioPlayer error:%s", error.c_str()));
  audioPlayer_->numberOfLoops = -1;
  audioPlayer_->volume = 0.0f;
  if (!audioPlayer_->prepareToPlay(nullptr, &error) || !audioPlayer_->play()) {
    MIV_INFO(formatText("AVAudioPlayer error:%s", error.c_str()));
    audioPlayer_.reset();
  }
}

// The source is chosen from recScreenId at each tick, not when the timer starts. timerQueue_ is
// remembered because the timer must be cancelled on the queue that made it.
void NXScreenRecorderX11::startTimer() {
  timerQueue_ = &dispatch::mainQueue();
  const auto period = dispatch::Millis(std::max<int64_t>(1, 1000 / std::max(1, recFps)));
  screenCaptureTimer_ = timerQueue_->every(period, [this] {
    if (recScreenId < 1)
      scheduledScreenCapture();
    else
      scheduledScreenCaptureWindowShot();
  });
}

// A running timer keeps its period, so it is cancelled and made anew at the new rate. At most one
// of the two timers is set, and with no recording neither is, so nothing happens then.
void NXScreenRecorderX11::recFpsChanged() {
  if (screenCaptureTimer_ && timerQueue_) {
    timerQueue_->cancel(screenCaptureTimer_);
    startTimer();
  } else if (timer_ && videoQueue_) {
    videoQueue_->queue().cancel(timer_);
    const auto period = dispatch::Millis(std::max<int64_t>(1, 1000 / std::max(1, recFps)));
    timer_ = videoQueue_->queue().every(period, [this] { capture(); });
  }
}

// Every early return leaves the recording without sound but does not stop the video. The capture
// is opened last because its callback uses both sound_ and soundQueue_.
void NXScreenRecorderX11::startSound() {
  if (disableAudio) return;
  const auto current = AOCOutputSwitcher::currentlySelectedOutputDeviceName();
  MIV_INFO(formatText("currentlyOutputDeviceName:%s", current ? current->c_str() : "(null)"));
  std::string devices;
  for (const auto& name : AOCOutputSwitcher::captureDeviceNames())
    devices += (devices.empty() ? "" : ", ") + name;
  MIV_INFO(formatText("deviceInput:(%s)", devices.c_str()));
  OutputDeviceBackend* backend = AOCOutputSwitcher::backend();
  if (!current || !backend) return;
  const auto source = backend->captureSourceName(*current);
  if (!source) return;
  sound_ = std::make_unique<NXScreenRecorderSound>(*this);
  if (sound_->initAudioEncoder() != 0) {
    sound_.reset();
    return MIV_ERROR("the sound encoder did not open");
  }
  sound_->updateSystemVolume_mv(backend);
  sound_->systemVolumeAddListener_mv(backend);
  soundQueue_ = std::make_unique<dispatch::SerialQueue>("com.nuvox.queue.audio.output");
  std::string error;
  soundCapture_ = PulseSoundCapture::open(
      nullptr, *source,
      [this](std::vector<uint8_t> chunk) {
        // The chunk is moved to the sound queue, so the capture's callback does not wait for the
        // encoder. Chunks that are still queued when the recording ends are skipped by the check
        // of recording_.
        soundQueue_->async([this, chunk = std::move(chunk)]() mutable {
          if (recording_) sound_->audioEncoder(std::move(chunk));
        });
      },
      &error);
  if (!soundCapture_) MIV_ERROR(formatText("录音设备出错 error:%s", error.c_str()));
}

// Can be called when nothing runs, as startRecordOutputSize and the destructor do. The order is:
// flag, timers, video queue, sound input, sound queue, encoders.
void NXScreenRecorderX11::stop() {
  MIV_INFO("stopRecording stop");
  // Must come first: windowLoop leaves its loop only on this flag or an empty picture, and the
  // sync below would otherwise wait for it without end.
  recording_ = false;
  if (timerQueue_) timerQueue_->cancel(screenCaptureTimer_);
  screenCaptureTimer_ = 0;
  timerQueue_ = nullptr;
  if (videoQueue_) {
    // Cancelled before the wait, so that no new capture is queued behind it.
    videoQueue_->queue().cancel(timer_);
    // Waits for a capture (or a window loop) in progress, then ends the queue.
    videoQueue_->sync([] {});
    videoQueue_.reset();
  }
  timer_ = 0;
  // The exchange hands the number over once, so the window is destroyed a single time. The video
  // queue, whose loop reads the number, has ended by now.
  if (const int64_t cursor = cursorWindow_.exchange(0)) windows_->destroyWindow(cursor);
  // The input first: it posts to the sound queue.
  soundCapture_.reset();
  if (soundQueue_) soundQueue_->sync([] {});
  soundQueue_.reset();
  sound_.reset();
  // Both queues are drained at this point, so no block can still be using an encoder.
  if (software_) software_->close();
  software_.reset();
  if (hardware_) hardware_->end();
  hardware_.reset();
  frozen_.reset();
  lastImage_.reset();
  if (audioPlayer_) audioPlayer_->stop();
  audioPlayer_.reset();
}

// One tick of the display capture, on the video queue. A grab that fails skips the tick and is not
// counted.
void NXScreenRecorderX11::capture() {
  if (!recording_ || !x_) return;
  MVPixelBuffer frame;
  // While suspended, the first picture taken is kept and encoded again at each tick, so the stream
  // goes on with a still image. The first tick after the suspension drops it.
  if (suspended && frozen_) {
    frame = *frozen_;
  } else {
    if (!suspended) frozen_.reset();
    // The display's picture shows the pointer, as a screen input that
    // captures the cursor does.
    const uint8_t* pixels =
        x_->grab->grab(static_cast<int>(display_.x), static_cast<int>(display_.y),
                       static_cast<int>(display_.width), static_cast<int>(display_.height), true);
    if (!pixels) return;
    const int rw = static_cast<int>(recorderScreenSize_.width) & ~1;
    const int rh = static_cast<int>(recorderScreenSize_.height) & ~1;
    // After the mask a side is even, so anything under 2 is 0 and leaves nothing to scale into.
    if (rw < 2 || rh < 2) return;
    // Carries only the measures. The bytes stay in the grab's memory and are scaled from there
    // without a copy.
    const MVPixelBuffer root{static_cast<int>(display_.width),
                             static_cast<int>(display_.height),
                             static_cast<int>(display_.width) * 4,
                             {}};
    frame.width = rw;
    frame.height = rh;
    frame.stride = rw * 4;
    frame.bgra.resize(static_cast<size_t>(frame.stride) * rh);
    // The capture scale keeps the picture inside the stream's maximum.
    libyuv::ARGBScale(pixels, root.stride, root.width, root.height, frame.bgra.data(), frame.stride,
                      rw, rh, libyuv::kFilterBilinear);
    for (size_t i = 3; i < frame.bgra.size(); i += 4) frame.bgra[i] = 255;
    if (suspended) frozen_ = frame;
  }
  // Counted before the drop, so the counter tells the pictures taken, not the ones encoded.
  const int64_t count = ++captureFrameCounter_;
  if (dropsFrame(count, abandonSingleFrameInterval)) return;
  encodePicture(frame);
}

// Called on the video queue by each source. With neither encoder set the frame is dropped.
void NXScreenRecorderX11::encodePicture(const MVPixelBuffer& frame) {
  if (hardware_) {
    hardware_->encodeFrameImageBuffer(frame);
  } else if (software_) {
    MVYuvBuffer yuv;
    yuv.width = frame.width;
    yuv.height = frame.height;
    yuv.strideY = frame.width;
    // Rounded up, so that an odd last column or row still has its colour sample. A 1366 × 768
    // frame gets U and V planes of 683 × 384.
    yuv.strideU = yuv.strideV = (frame.width + 1) / 2;
    yuv.y.resize(static_cast<size_t>(yuv.strideY) * frame.height);
    yuv.u.resize(static_cast<size_t>(yuv.strideU) * ((frame.height + 1) / 2));
    yuv.v.resize(yuv.u.size());
    libyuv::ARGBToI420(frame.bgra.data(), frame.stride, yuv.y.data(), yuv.strideY, yuv.u.data(),
                       yuv.strideU, yuv.v.data(), yuv.strideV, frame.width, frame.height);
    software_->videoEncodeCVImageBuffer(&yuv);
  }
}

// Used for the last screen. An invalid image, or a maximum with a side below 1, gives no frame.
std::optional<MVPixelBuffer> NXScreenRecorderX11::pixelBufferFromCGImage(
    const MVPixelBuffer& image) const {
  if (!image.valid()) return std::nullopt;
  const auto [w, h] = fitted(image, maxOutputSize);
  if (w < 1 || h < 1) return std::nullopt;
  return scaled(image, w, h);
}

// Used for windows. It is stricter than pixelBufferFromCGImage: it wants an image at least 2 wide
// and a result at least 2 high, logs a refusal, and gives nothing once the recording has ended.
std::optional<MVPixelBuffer> NXScreenRecorderX11::pixelBufferFromCGImage2(
    const MVPixelBuffer& image) const {
  const auto [w, h] = fitted(image, maxOutputSize);
  if (h <= 1 || image.width < 2 || !image.valid()) {
    MIV_ERROR(formatText("采集到pxbuffer异常(%f,%f)", double(w), double(h)));
    return std::nullopt;
  }
  if (!recording_) return std::nullopt;
  return scaled(image, w, h);
}

// The tick only posts; the screen is read on the video queue. recording_ is tested there because
// stop may come between the post and the run. The list is read each time, so a moved last screen
// is followed.
void NXScreenRecorderX11::scheduledScreenCapture() {
  if (!videoQueue_) return;
  videoQueue_->async([this] {
    if (!recording_) return;
    const auto last = lastScreen();
    if (!last) return;
    const auto image = windows_->screenImage(*last);
    if (!image) return;
    if (const auto frame = pixelBufferFromCGImage(*image)) encodePicture(*frame);
  });
}

void NXScreenRecorderX11::scheduledScreenCaptureWindowShot() {
  if (!recording_ || !videoQueue_) return;
  // The cursor window is made at first use and follows the pointer; without
  // the application's cursor image there is none.
  int64_t cursor = cursorWindow_;
  if (!cursor) {
    // When the image or the window cannot be made, the number stays 0 and the next tick tries
    // again.
    if (const auto image = applicationImage(resourceRoot() + "/" + kCursorImage)) {
      cursor = windows_->createCursorWindow(*image);
      cursorWindow_ = cursor;
    }
  }
  if (cursor)
    if (const auto at = windows_->pointer()) windows_->moveWindow(cursor, at->x, at->y);
  // A loop that is running goes on by itself, so most ticks only move the cursor. A new loop is
  // posted only after the last one ended, for instance because the window gave no picture.
  if (recordingWindowShotCycle_.exchange(true)) return;
  videoQueue_->async([this] { windowLoop(); });
}

std::vector<int64_t> NXScreenRecorderX11::getRecWindowList() const {
  if (isOverlapVirtualCursorToRecScreenWindow()) return {cursorWindow_.load(), recScreenId.load()};
  return {recScreenId.load()};
}

// Both windows must be found among the on-screen top-level windows. If either is missing or hidden
// the answer is false, and the window is then captured without the cursor.
bool NXScreenRecorderX11::isOverlapVirtualCursorToRecScreenWindow() const {
  const int64_t cursor = cursorWindow_;
  if (!cursor) return false;
  const int64_t target = recScreenId;
  std::optional<MVRect> window, cursorBounds;
  for (const auto& entry : windows_->onScreenWindows()) {
    if (entry.sharingState == 0) continue;
    if (entry.number == target) window = entry.bounds;
    if (entry.number == cursor) cursorBounds = entry.bounds;
    if (window && cursorBounds) break;
  }
  return window && cursorBounds && window->contains(*cursorBounds);
}

// Captures the window again and again inside one block, which keeps the video queue busy until the
// recording ends or a pass has no picture. After an empty pass the timer's next tick posts the
// loop anew.
void NXScreenRecorderX11::windowLoop() {
  std::optional<std::chrono::steady_clock::time_point> previous;
  while (true) {
    const auto t = std::chrono::steady_clock::now();
    if (previous && t - *previous < kWindowPassInterval)
      std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::microseconds>(
          kWindowPassInterval - (t - *previous)));
    previous = t;
    if (!recording_) break;
    const int64_t id = recScreenId;
    std::optional<MVPixelBuffer> image = windows_->windowListImage(getRecWindowList());
    if (suspended) {
      // Only the first picture of a suspension is kept. While it is held, a window that yields
      // nothing does not end the loop.
      if (!lastImage_ && image) lastImage_ = std::move(image);
    } else {
      lastImage_.reset();
    }
    const MVPixelBuffer* picture = suspended && lastImage_ ? &*lastImage_
                                   : image                 ? &*image
                                                           : nullptr;
    if (!picture) {
      // exchange returns the id reported last, so a window that stays empty is announced once,
      // although the timer restarts the loop at each tick. The block captures only the number and
      // does not need the recorder to be alive.
      if (notDateScreenId_.exchange(id) != id) {
        dispatch::mainQueue().async([id] {
          auto object = defaults::Value::dict();
          object.set("kCGWindowNumber", defaults::Value(id));
          NotificationCenter::defaultCenter().post(kRecWindowGetEmptyDataNotification, object);
        });
      }
      break;
    }
    // A good picture clears the mark, so a later failure of the same window is announced again.
    notDateScreenId_ = 0;
    const auto frame = pixelBufferFromCGImage2(*picture);
    if (!recording_) break;
    if (frame) encodePicture(*frame);
  }
  // Without this no tick could start another loop.
  recordingWindowShotCycle_ = false;
}

// The hardware encoder's results go on unchanged to the recorder's own delegate; with none set
// they are dropped.
void NXScreenRecorderX11::gotSpsPps(const std::vector<uint8_t>& sps,
                                    const std::vector<uint8_t>& pps, MVSize size) {
  if (delegate) delegate->gotSpsPps(sps, pps, size);
}

void NXScreenRecorderX11::gotEncodedData(const std::vector<uint8_t>& data, bool keyFrame) {
  if (delegate) delegate->gotEncodedData(data, keyFrame);
}

}  // namespace casting
