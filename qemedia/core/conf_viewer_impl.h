#pragma once
// The receiving end of a share: checks the frame sequence (a key frame
// first), follows sharer changes, decodes each frame onto the picture and
// hands it to the display; forwards the local pointer and keys to the sharer
// and asks it for key frames (at most one request in 5 s). Main thread only.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "qemedia/core/conf_delegate.h"
#include "qemedia/core/rfb_codec.h"
#include "qemedia/proto/proto_packet.h"

namespace qemedia {

class ProtoChannel;
class KeyEncoder;

namespace model {

class Viewer {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // Neither is owned. clock: null means the steady clock.
  Viewer(ConfDelegate* delegate, ProtoChannel* channel, Clock clock = nullptr);
  ~Viewer();

  int start(uint32_t sharerId);
  int reset();
  void onRecvFrame(uint32_t sender, const proto::FrameHdr& header, const uint8_t* data,
                   uint32_t length);
  int onSharerStopped(uint32_t memberId);
  int sendMouse(uint16_t x, uint16_t y, uint32_t value);
  int onKeybdEvent(uint32_t keyCode, uint32_t flags);
  int onNativeEvent(const std::string& event, const std::string& argument);
  void requestKeyFrame();

  uint32_t sharer() const { return sharer_; }
  bool active() const { return active_; }

 private:
  void focusChanged(bool gained);

  bool active_ = false;
  uint32_t sharer_ = 0;
  uint32_t lastFrame_ = 0;
  std::chrono::steady_clock::time_point lastKeyFrameRequest_{};
  ConfDelegate* delegate_;
  ProtoChannel* channel_;
  RfbDecoder decoder_;
  std::unique_ptr<KeyEncoder> keyEncoder_;
  Clock clock_;
};

}  // namespace model
}  // namespace qemedia
