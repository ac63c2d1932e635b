/*
 * Encodes pixel buffers to H.264 with x264 and hands the delegate parameter sets and
 * length-prefixed units. Each frame runs on the encode queue, where a missing session or a changed
 * aspect ratio leads to a new one; the picture is converted to I420, scaled if needed, encoded,
 * and delivered on the callback queue. The caller waits through both queues. lock_ guards the
 * session during encoding and is released before the delegate is called. After end() the next
 * valid frame starts a new session.
 */
#include "casting/mirror/h264_encoder.h"

#include <libyuv/convert.h>
#include <libyuv/scale.h>
#include <x264.h>

#include <climits>
#include <cmath>

#include "casting/session/miv_log.h"

namespace casting {
namespace {

constexpr int32_t kLargestSide = 16384;

}  // namespace

// Owns the encoder and its input picture. The flag matters because `picture` holds indeterminate
// data until x264_picture_alloc succeeds, and must not be cleaned before that.
struct H264Encoder::Session {
  x264_t* encoder = nullptr;
  x264_picture_t picture;
  bool pictureAllocated = false;
  std::vector<uint8_t> sps, pps;  // without start code
  ~Session() {
    if (pictureAllocated) x264_picture_clean(&picture);
    if (encoder) x264_encoder_close(encoder);
  }
};

// Ten seconds of frames: 30 fps gives 300. It is computed once, so a later change of fps leaves
// keyInterval as it was.
H264Encoder::H264Encoder() { keyInterval = fps * 10; }

H264Encoder::~H264Encoder() { end(); }

// Fits the source's aspect ratio into 1920x1080: 2000x1000 has ratio 2 and gives 1920x960,
// 1000x1000 gives 1080x1080. A side of zero or less gives the full 1920x1080.
MVSize H264Encoder::outputSizeFor(int32_t w, int32_t h) {
  if (w <= 0 || h <= 0) return {1920, 1080};
  const double r = static_cast<double>(w) / h;
  const double wide = 16.0 / 9.0;
  if (std::fabs(r - wide) < 1e-9) return {1920, 1080};
  if (r > wide) return {1920, std::trunc(1920 / r)};
  return {std::trunc(r * 1080), 1080};
}

// 1 gives 67,108,864. From 32 on the result no longer fits: 32 turns negative and 64 gives 0, both
// of which the set-up treats as no target. The shift is done unsigned so that overflow is defined.
int32_t H264Encoder::averageBitRate(int32_t outStream) {
  return static_cast<int32_t>(static_cast<uint32_t>(outStream) << 26);
}

// Each unit is passed on with its 4-byte big-endian length in front: 00 00 00 02 AA BB is one unit
// of 6 bytes. Returns the number of units passed.
size_t H264Encoder::walkNalUnits(const uint8_t* data, size_t size,
                                 const std::function<void(const uint8_t*, size_t)>& unit) {
  if (!data || size <= 4) return 0;
  size_t offset = 0, units = 0;
  while (offset + 4 <= size && offset < size - 4) {
    const uint64_t length = (static_cast<uint32_t>(data[offset]) << 24) | (data[offset + 1] << 16) |
                            (data[offset + 2] << 8) | data[offset + 3];
    // A length running past the end stops the walk; units already handed out stay counted.
    if (length > size - offset - 4) break;
    unit(data + offset, static_cast<size_t>(length) + 4);
    ++units;
    offset += static_cast<size_t>(length) + 4;
  }
  return units;
}

bool H264Encoder::hasSession() const { return session_ != nullptr; }

// The session is built in a local and moved into session_ under the lock only at the end, so the
// lock is not held while x264 opens.
void H264Encoder::prepareEncodeWithWidth(int32_t w, int32_t h) {
  frameCount = 0;
  // 4:2:0 pictures have even sides.
  width = std::max(2, w & ~1);
  // Clearing the low bit rounds down to even: 731 becomes 730.
  height = std::max(2, h & ~1);
  auto session = std::make_unique<Session>();
  x264_param_t param;
  x264_param_default_preset(&param, "ultrafast", "zerolatency");
  param.i_width = width;
  param.i_height = height;
  param.i_csp = X264_CSP_I420;
  param.i_fps_num = static_cast<uint32_t>(std::max(1, fps));
  param.i_fps_den = 1;
  param.i_timebase_num = 1;
  param.i_timebase_den = 1000;
  param.b_vfr_input = 0;
  param.i_bframe = 0;
  param.i_keyint_max = std::max(1, keyInterval);
  // The header loop below and walkNalUnits both rely on this 4-byte length form.
  param.b_annexb = 0;  // length-prefixed units
  // The parameter sets stay out of the frames; deliver() sends them separately before each key
  // frame.
  param.b_repeat_headers = 0;
  param.i_threads = 1;
  // The high profile, as the session asks; 8x8 transforms are what makes it high.
  param.analyse.b_transform_8x8 = 1;
  const int32_t bitRate = averageBitRate(outStream);
  // An average of 0 asks for none and a negative one is not taken: the
  // encoder then chooses the size of what it writes.
  if (bitRate > 0) {
    param.rc.i_rc_method = X264_RC_ABR;
    // x264 counts in kilobits per second: 67,108,864 becomes 67,108.
    param.rc.i_bitrate = std::max(1, bitRate / 1000);
  }
  // x264 takes no side above 16384 and leaks a little on that refusal,
  // which the frames that follow would repeat: such a session is not asked.
  if (width > kLargestSide || height > kLargestSide ||
      x264_param_apply_profile(&param, "high") < 0 ||
      !(session->encoder = x264_encoder_open(&param)))
    MIV_INFO(formatText("video -- before encode -- 硬件编码器开启失败！status = %d, line = %d, %s",
                        -1, __LINE__, __func__));
  // The set-up goes on after a failed creation, as far as its log lines.
  MIV_INFO(
      formatText("期望帧率 fps ---- %d 码率 bitRate:%d outStream:%d", fps, bitRate, outStream));
  if (!session->encoder) {
    MIV_INFO(
        formatText("video -- before encode -- 编码器开启失败 line = %d, %s", __LINE__, __func__));
    std::lock_guard lock(lock_);
    // With no session the current frame is dropped, and the next one tries the set-up again.
    session_.reset();
    return;
  }
  if (x264_picture_alloc(&session->picture, X264_CSP_I420, width, height) == 0)
    session->pictureAllocated = true;
  x264_nal_t* nals = nullptr;
  int count = 0;
  if (x264_encoder_headers(session->encoder, &nals, &count) >= 0) {
    for (int i = 0; i < count; ++i) {
      // Each unit has its 4-byte length in front.
      if (nals[i].i_payload <= 4) continue;
      std::vector<uint8_t> unit(nals[i].p_payload + 4, nals[i].p_payload + nals[i].i_payload);
      if (nals[i].i_type == NAL_SPS) session->sps = std::move(unit);
      if (nals[i].i_type == NAL_PPS) session->pps = std::move(unit);
    }
  }
  if (!session->pictureAllocated || session->sps.empty() || session->pps.empty())
    MIV_INFO(
        formatText("video -- before encode -- 编码器开启失败 line = %d, %s", __LINE__, __func__));
  std::lock_guard lock(lock_);
  session_ = std::move(session);
}

void H264Encoder::encodeFrameImageBuffer(const MVPixelBuffer& buffer) {
  // Waiting here keeps the referenced buffer alive until the frame is done.
  encodeQueue_.sync([&] { encodeOnQueue(buffer); });
}

void H264Encoder::encodeOnQueue(const MVPixelBuffer& buffer) {
  if (!buffer.valid()) return;
  const double w = buffer.width, h = buffer.height;
  // Against a 1920x1080 session (1.778), a 1024x768 frame (1.333) differs by 0.444 and forces a
  // new session. A 1680x1000 frame (1.68) differs by 0.098 and is scaled into the existing one.
  const float d = static_cast<float>(std::fabs(w / h - outputSize.width / outputSize.height));
  // The difference is a float, compared with the double 0.1.
  if (!session_ || d > 0.1) {
    const MVSize size = outputSizeFor(buffer.width, buffer.height);
    MIV_INFO(formatText("更改编码器分辨率为(%d,%d) 采集图像pixelWidth:%d pixelHeight:%d fabsF:%f ",
                        static_cast<int>(size.width), static_cast<int>(size.height), buffer.width,
                        buffer.height, d));
    // end() and the set-up each take lock_ themselves, so it is acquired here only after them.
    if (session_) end();
    outputSize = size;
    prepareEncodeWithWidth(static_cast<int32_t>(size.width), static_cast<int32_t>(size.height));
  }
  // Held through the encode call, so an end() from another thread cannot free the encoder in use.
  std::unique_lock lock(lock_);
  Session* s = session_.get();
  if (!s || !s->pictureAllocated) return;
  x264_image_t& img = s->picture.img;
  if (buffer.width == width && buffer.height == height) {
    // libyuv names ARGB by the little-endian word; in memory that is B, G, R, A, the order of
    // `bgra`.
    libyuv::ARGBToI420(buffer.bgra.data(), buffer.stride, img.plane[0], img.i_stride[0],
                       img.plane[1], img.i_stride[1], img.plane[2], img.i_stride[2], width, height);
  } else {
    // The session scales frames of the same aspect but another size.
    const int cw = (buffer.width + 1) / 2, ch = (buffer.height + 1) / 2;
    // One block holds Y, then U, then V. Chroma sides round up so that odd sizes fit: 1025x769 has
    // chroma planes of 513x385.
    std::vector<uint8_t> yuv(static_cast<size_t>(buffer.width) * buffer.height + 2 * cw * ch);
    uint8_t* y = yuv.data();
    uint8_t* u = y + static_cast<size_t>(buffer.width) * buffer.height;
    uint8_t* v = u + static_cast<size_t>(cw) * ch;
    libyuv::ARGBToI420(buffer.bgra.data(), buffer.stride, y, buffer.width, u, cw, v, cw,
                       buffer.width, buffer.height);
    libyuv::I420Scale(y, buffer.width, u, cw, v, cw, buffer.width, buffer.height, img.plane[0],
                      img.i_stride[0], img.plane[1], img.i_stride[1], img.plane[2], img.i_stride[2],
                      width, height, libyuv::kFilterBilinear);
  }
  // Counts frames, not milliseconds; the set-up restarts it at 0 for each new encoder.
  s->picture.i_pts = frameCount++;
  x264_nal_t* nals = nullptr;
  int count = 0;
  x264_picture_t out;
  const int bytes = x264_encoder_encode(s->encoder, &nals, &count, &s->picture, &out);
  if (bytes < 0) {
    MIV_INFO(formatText("video -- after encode  失败 status = %d line = %d, %s", bytes, __LINE__,
                        __func__));
    return;
  }
  if (bytes == 0 || count == 0) return;
  // The units lie one after the other in one buffer, as in a compressed sample.
  std::vector<uint8_t> sample(nals[0].p_payload, nals[0].p_payload + bytes);
  const bool keyFrame = out.b_keyframe != 0;
  // Copied because the session may be destroyed as soon as the lock is released.
  std::vector<uint8_t> sps = s->sps, pps = s->pps;
  // Released before delivery, so a delegate that calls end() does not wait for a lock held by the
  // thread waiting for it.
  lock.unlock();
  callbackQueue_.sync(
      [&] { deliver(std::move(sample), keyFrame, std::move(sps), std::move(pps)); });
}

void H264Encoder::deliver(std::vector<uint8_t> sample, bool keyFrame, std::vector<uint8_t> sps,
                          std::vector<uint8_t> pps) {
  // Parameter sets go out ahead of the key frame's units, since a decoder needs them first. They
  // get start codes, while the units keep their length prefixes.
  if (keyFrame && delegate && !sps.empty() && !pps.empty()) {
    static const uint8_t kStart[4] = {0, 0, 0, 1};
    sps.insert(sps.begin(), kStart, kStart + 4);
    pps.insert(pps.begin(), kStart, kStart + 4);
    delegate->gotSpsPps(sps, pps, MVSize{static_cast<double>(width), static_cast<double>(height)});
  }
  walkNalUnits(sample.data(), sample.size(), [&](const uint8_t* unit, size_t size) {
    if (delegate) delegate->gotEncodedData(std::vector<uint8_t>(unit, unit + size), keyFrame);
  });
}

// Waits for a frame being encoded. Calling it without a session does nothing.
void H264Encoder::end() {
  std::lock_guard lock(lock_);
  // x264 in zero-latency mode holds no delayed frames to flush.
  session_.reset();
}

}  // namespace casting
