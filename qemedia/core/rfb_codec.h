#pragma once
// The sharer's frame codec: one grab becomes one RFB FramebufferUpdate
// message of Tight rectangles (RFB 3.8), written by LibVNCServer's update
// writer for a pseudo-client that has no network behind it. A key frame
// covers the screen; any other frame only the 32-pixel tiles that changed.
// Every frame starts with fresh zlib streams, so each decodes on its own.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "qemedia/core/conf_delegate.h"

namespace qemedia {

// Frames larger than this are not sent: the viewer rejects them.
constexpr size_t kMaxEncodedFrame = 2000000;

class RfbEncoder {
 public:
  RfbEncoder();
  ~RfbEncoder();
  RfbEncoder(const RfbEncoder&) = delete;
  RfbEncoder& operator=(const RfbEncoder&) = delete;

  // New screen record and pseudo-client for 32-bit pixels (blue, green, red,
  // unused in memory). 0, or 22 when they cannot be made.
  int setScreen(uint16_t width, uint16_t height, uint8_t depth);
  // `grab` is width × height × 4 bytes, used in place. 0 with the frame in
  // `out` (valid until the next call); 22 without a screen or for a grab of
  // another size; 7 when the update would pass kMaxEncodedFrame (nothing is
  // given out and the next frame covers the screen).
  int encode(const VideoFrame& grab, bool keyFrame, VideoFrame& out);
  int release();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The viewer's side: decodes each received frame onto the picture of the
// frames before it with LibVNCClient, one frame at a time, and hands the whole
// frame buffer to a display callback after each FramebufferUpdate.
class RfbDecoder {
 public:
  using Display = std::function<void(const VideoFrame&)>;
  RfbDecoder();
  ~RfbDecoder();
  RfbDecoder(const RfbDecoder&) = delete;
  RfbDecoder& operator=(const RfbDecoder&) = delete;

  // 0 when unchanged or the client was made anew; 22 without a client; -1
  // when its frame buffer cannot be had.
  int configure(uint8_t bitsPerPixel, uint8_t depth, uint16_t width, uint16_t height);
  int getPixelInfo(PixelInfo& info) const;
  // 0; 22 without data or client, or for a frame of 0 or 2,000,000 bytes or more.
  int decode(const VideoFrame& frame, Display display);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The tiles whose pixels differ, as rectangles {x, y, width, height}; rows
// of 32-pixel runs are compared one by one (tests and the encoder).
struct Tile {
  uint16_t x, y, width, height;
};
std::vector<Tile> changedTiles(const uint8_t* now, const uint8_t* before, uint16_t width,
                               uint16_t height);

}  // namespace qemedia
