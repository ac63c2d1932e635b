#pragma once
// The two call-back interfaces of the conference core: ConfDelegate, which the
// conference manager implements for the core and its workers (screen, display,
// input injection, status), and ProtoHost, which the core implements for the
// protocol channel. Neither owner deletes through them.
#include <cstdint>

#include "qemedia/proto/proto_packet.h"

namespace qemedia {

// Pixel bytes, not owned. From captureScreen: valid until the next capture on
// the same delegate; to updateView: valid during the call only.
struct VideoFrame {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
};

// 32 bits a pixel.
struct ScreenInfo {
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t depth = 0;
};

struct PixelInfo {
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t depth = 0;
  uint16_t redMax = 0, greenMax = 0, blueMax = 0;
  uint8_t redShift = 0, greenShift = 0, blueShift = 0;
};

// Conference status codes passed to onStatus.
enum ConfStatus : uint32_t {
  kStatusConnecting = 1,
  kStatusSharing = 3,
  kStatusViewing = 4,
  kStatusStopped = 6,
};

class ConfDelegate {
 public:
  // Sharer thread, once a frame tick: 0, or 12 without a screen grabber
  // (then both records are left as they were).
  virtual int captureScreen(VideoFrame& frame, ScreenInfo& info) = 0;
  // Main thread, once a decoded update: the whole frame buffer.
  virtual int updateView(const VideoFrame& frame, const PixelInfo& info) = 0;
  // Main thread, while sharing.
  virtual int injectKey(uint32_t keysym, uint8_t down) = 0;
  // Main thread, while sharing: buttons in the low byte, wheel and extras in bits 16-31.
  virtual int injectMouse(uint32_t x, uint32_t y, uint32_t pointer) = 0;
  // Main thread: 1 connecting, 3 sharing, 4 viewing, 6 stopped (reason 0 after a
  // local stop, else the error code).
  virtual int onStatus(uint32_t status, uint32_t reason) = 0;
  // Main thread: 0 means nobody is shown.
  virtual int onSharerChanged(uint32_t sharerId) = 0;

 protected:
  ~ConfDelegate() = default;
};

// All on the main thread.
class ProtoHost {
 public:
  // Accepted (true, 0), or ended or failed (false, the reason).
  virtual void onSessionEvent(bool ok, uint32_t error) = 0;
  virtual void injectMouse(uint32_t x, uint32_t y, uint32_t pointer) = 0;
  virtual void injectKey(uint32_t keysym, uint32_t down) = 0;
  // A complete frame for a viewer.
  virtual void onFrame(uint32_t senderId, const proto::FrameHdr& header, const uint8_t* data,
                       uint32_t length) = 0;
  // kind 0: send a key frame; 1: sharer query; 2: the member stopped sharing.
  virtual void onRequestKeyFrame(uint32_t fromId, uint8_t kind) = 0;

 protected:
  ~ProtoHost() = default;
};

}  // namespace qemedia
