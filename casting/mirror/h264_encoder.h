#pragma once
// H264Encoder: the mirror's H.264 encoder with low-latency settings (real
// time, no frame reordering, high profile, an average bit rate and a key-
// frame interval). Its output size follows the captured frames' aspect; the
// session is made again when the aspect departs by more than 0.1, and frames
// of another size but the same aspect are scaled to it. Parameter sets come
// with a start code in front, pictures as length-prefixed NAL units, one
// delegate call per unit. Frames are submitted on the encode queue and
// the output handled on the callback queue, each waited for.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "casting/mirror/pixel_buffer.h"
#include "platform/dispatch/queue.h"

namespace casting {

class H264EncoderDelegate {
 public:
  virtual ~H264EncoderDelegate() = default;
  virtual void gotSpsPps(const std::vector<uint8_t>& sps, const std::vector<uint8_t>& pps,
                         MVSize recSize) {}
  virtual void gotEncodedData(const std::vector<uint8_t>& data, bool keyFrame) {}
};

class H264Encoder {
 public:
  H264Encoder();
  ~H264Encoder();
  H264Encoder(const H264Encoder&) = delete;
  H264Encoder& operator=(const H264Encoder&) = delete;

  int32_t fps = 30;
  int32_t keyInterval = 300;
  int32_t outStream = 3;
  int32_t width = 0;
  int32_t height = 0;
  int32_t frameCount = 0;
  MVSize outputSize{1920, 1080};
  H264EncoderDelegate* delegate = nullptr;

  void prepareEncodeWithWidth(int32_t w, int32_t h);
  void encodeFrameImageBuffer(const MVPixelBuffer& buffer);
  void end();
  bool hasSession() const;

  // The output size for frames of w by h: 1920 wide above 16:9, 1080 high
  // below, computed in real numbers.
  static MVSize outputSizeFor(int32_t w, int32_t h);
  // outStream shifted left by 26 in 32 bits: a large setting wraps.
  static int32_t averageBitRate(int32_t outStream);
  // Hands each length-prefixed unit (length field included) to `unit`; stops
  // at a length that would run past the end. Returns the units handed over.
  static size_t walkNalUnits(const uint8_t* data, size_t size,
                             const std::function<void(const uint8_t*, size_t)>& unit);

 private:
  struct Session;
  void encodeOnQueue(const MVPixelBuffer& buffer);
  void deliver(std::vector<uint8_t> sample, bool keyFrame, std::vector<uint8_t> sps,
               std::vector<uint8_t> pps);

  std::mutex lock_;
  std::unique_ptr<Session> session_;
  dispatch::SerialQueue encodeQueue_{"NXSR_VIDEO_ENCODE_QUEUE"};
  dispatch::SerialQueue callbackQueue_{"NXSR_VIDEO_ENCODE_CALLBACK_QUEUE"};
};

}  // namespace casting
