#include "casting/mirror/x11_screen_recorder.h"

#include <libyuv/convert.h>
#include <libyuv/scale_argb.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

#include "casting/session/miv_log.h"

namespace casting {

struct NXScreenRecorderX11::X {
  xcb_connection_t* c = nullptr;
  xcb_window_t root = 0;
  xcb_shm_seg_t seg = 0;
  int shmId = -1;
  uint8_t* shm = nullptr;
  size_t size = 0;
  ~X() {
    if (c && seg) xcb_shm_detach(c, seg);
    if (shm) shmdt(shm);
    if (shmId >= 0) shmctl(shmId, IPC_RMID, nullptr);
    if (c) xcb_disconnect(c);
  }
};

NXScreenRecorderX11::NXScreenRecorderX11(std::string display) : displayName_(std::move(display)) {
  auto x = std::make_unique<X>();
  int screenNumber = 0;
  x->c = xcb_connect(displayName_.empty() ? nullptr : displayName_.c_str(), &screenNumber);
  if (xcb_connection_has_error(x->c)) return;
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(x->c));
  for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem || it.data->root_depth < 24) return;
  x->root = it.data->root;
  screen_ = {static_cast<double>(it.data->width_in_pixels),
             static_cast<double>(it.data->height_in_pixels)};
  x->size = static_cast<size_t>(screen_.width) * static_cast<size_t>(screen_.height) * 4;
  x->shmId = shmget(IPC_PRIVATE, x->size, IPC_CREAT | 0600);
  if (x->shmId < 0) return;
  void* mem = shmat(x->shmId, nullptr, 0);
  if (mem == reinterpret_cast<void*>(-1)) return;
  x->shm = static_cast<uint8_t*>(mem);
  x->seg = xcb_generate_id(x->c);
  xcb_generic_error_t* error =
      xcb_request_check(x->c, xcb_shm_attach_checked(x->c, x->seg, x->shmId, 0));
  if (error) {
    std::free(error);
    x->seg = 0;
    return;
  }
  x_ = std::move(x);
}

NXScreenRecorderX11::~NXScreenRecorderX11() { stop(); }

void NXScreenRecorderX11::updateInputScaleFactor(int64_t, int64_t) {
  recorderScreenSize_ =
      NXScreenRecorder::captureScale(screen_, 1, 1, maxOutputSize).recorderScreenSize;
}

void NXScreenRecorderX11::startRecordOutputSize(MVSize size, int64_t screenId) {
  stop();
  MIV_INFO(
      formatText("开始录制 startRecordOutputSize maxOutputSize:(%f,%f) screenId:%lld "
                 "采集帧率recFps:%d 码流outStream(M):%d isHardEncoder:%d",
                 size.width, size.height, static_cast<long long>(screenId), recFps, outStream,
                 isHardEncoder ? 1 : 0));
  if (size.width > 0 && size.height > 0) maxOutputSize = size;
  recScreenId = screenId;
  if (!x_) return MIV_ERROR("no display to capture");
  updateInputScaleFactor(0, 0);
  MVSize even = recorderScreenSize_;
  even.width = static_cast<double>(static_cast<int64_t>(even.width) & ~int64_t{1});
  even.height = static_cast<double>(static_cast<int64_t>(even.height) & ~int64_t{1});
  if (isHardEncoder) {
    hardware_ = std::make_unique<H264Encoder>();
    hardware_->delegate = this;
    hardware_->fps = static_cast<int32_t>(recFps);
    hardware_->outStream = outStream;
    hardware_->keyInterval = 300;
    hardware_->outputSize = NXScreenRecorder::hardwareOutputSize(even, maxOutputSize);
    hardware_->prepareEncodeWithWidth(static_cast<int32_t>(hardware_->outputSize.width),
                                      static_cast<int32_t>(hardware_->outputSize.height));
  } else {
    software_ = std::make_unique<NXScreenRecorderX264>(*this);
    software_->initVideoX264Width(static_cast<int32_t>(even.width),
                                  static_cast<int32_t>(even.height));
  }
  videoQueue_ = std::make_unique<dispatch::SerialQueue>("com.nuvox.queue.video.output");
  recording_ = true;
  abandonSingleFrameInterval = 0;
  captureFrameCounter_ = 0;
  const auto period = dispatch::Millis(std::max<int64_t>(1, 1000 / std::max(1, recFps)));
  timer_ = videoQueue_->queue().every(period, [this] { capture(); });
}

void NXScreenRecorderX11::stop() {
  recording_ = false;
  if (videoQueue_) {
    videoQueue_->queue().cancel(timer_);
    // Waits for a capture in progress, then ends the queue.
    videoQueue_->sync([] {});
    videoQueue_.reset();
  }
  timer_ = 0;
  if (software_) software_->close();
  software_.reset();
  if (hardware_) hardware_->end();
  hardware_.reset();
  frozen_.reset();
}

void NXScreenRecorderX11::capture() {
  if (!recording_ || !x_) return;
  MVPixelBuffer frame;
  if (suspended && frozen_) {
    frame = *frozen_;
  } else {
    if (!suspended) frozen_.reset();
    auto cookie = xcb_shm_get_image(x_->c, x_->root, 0, 0, static_cast<uint16_t>(screen_.width),
                                    static_cast<uint16_t>(screen_.height), ~0u,
                                    XCB_IMAGE_FORMAT_Z_PIXMAP, x_->seg, 0);
    xcb_shm_get_image_reply_t* reply = xcb_shm_get_image_reply(x_->c, cookie, nullptr);
    if (!reply) return;
    std::free(reply);
    const int w = static_cast<int>(screen_.width), h = static_cast<int>(screen_.height);
    const int rw = static_cast<int>(recorderScreenSize_.width) & ~1;
    const int rh = static_cast<int>(recorderScreenSize_.height) & ~1;
    frame.width = rw;
    frame.height = rh;
    frame.stride = rw * 4;
    frame.bgra.resize(static_cast<size_t>(frame.stride) * rh);
    // The capture scale keeps the picture inside the stream's maximum.
    libyuv::ARGBScale(x_->shm, w * 4, w, h, frame.bgra.data(), frame.stride, rw, rh,
                      libyuv::kFilterBilinear);
    for (size_t i = 3; i < frame.bgra.size(); i += 4) frame.bgra[i] = 255;
    if (suspended) frozen_ = frame;
  }
  const int64_t count = ++captureFrameCounter_;
  if (dropsFrame(count, abandonSingleFrameInterval)) return;
  if (hardware_) {
    hardware_->encodeFrameImageBuffer(frame);
  } else if (software_) {
    MVYuvBuffer yuv;
    yuv.width = frame.width;
    yuv.height = frame.height;
    yuv.strideY = frame.width;
    yuv.strideU = yuv.strideV = (frame.width + 1) / 2;
    yuv.y.resize(static_cast<size_t>(yuv.strideY) * frame.height);
    yuv.u.resize(static_cast<size_t>(yuv.strideU) * ((frame.height + 1) / 2));
    yuv.v.resize(yuv.u.size());
    libyuv::ARGBToI420(frame.bgra.data(), frame.stride, yuv.y.data(), yuv.strideY, yuv.u.data(),
                       yuv.strideU, yuv.v.data(), yuv.strideV, frame.width, frame.height);
    software_->videoEncodeCVImageBuffer(&yuv);
  }
}

void NXScreenRecorderX11::gotSpsPps(const std::vector<uint8_t>& sps,
                                    const std::vector<uint8_t>& pps, MVSize size) {
  if (delegate) delegate->gotSpsPps(sps, pps, size);
}

void NXScreenRecorderX11::gotEncodedData(const std::vector<uint8_t>& data, bool keyFrame) {
  if (delegate) delegate->gotEncodedData(data, keyFrame);
}

}  // namespace casting
