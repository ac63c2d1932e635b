// Frames from the sharer: the first byte picks the frame header (size and
// key flag), the rest is the encoded update, through the viewer and its decoder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "qemedia/core/conf_viewer_impl.h"

namespace {

struct CheckingDisplay : qemedia::ConfDelegate {
  int captureScreen(qemedia::VideoFrame&, qemedia::ScreenInfo&) override { return 12; }
  int updateView(const qemedia::VideoFrame& frame, const qemedia::PixelInfo& info) override {
    if (frame.size != uint32_t(info.width) * info.height * 4) std::abort();
    volatile uint8_t sum = 0;
    for (uint32_t i = 0; i < frame.size; i += 61) sum = sum + frame.data[i];
    return 0;
  }
  int injectKey(uint32_t, uint8_t) override { return 0; }
  int injectMouse(uint32_t, uint32_t, uint32_t) override { return 0; }
  int onStatus(uint32_t, uint32_t) override { return 0; }
  int onSharerChanged(uint32_t) override { return 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static CheckingDisplay display;
  static qemedia::model::Viewer* viewer = [] {
    auto* v = new qemedia::model::Viewer(&display, nullptr);
    v->start(0);
    return v;
  }();
  const uint8_t pick = data[0];
  qemedia::proto::FrameHdr header;
  static uint32_t number = 0;
  header.frameNo = ++number;
  header.setKeyFrame(pick & 1);
  header.setPixels(32, 24);
  header.width = static_cast<uint16_t>(16 + (pick >> 1 & 7) * 8);
  header.height = static_cast<uint16_t>(8 + (pick >> 4) * 4);
  viewer->onRecvFrame(7, header, data + 1, static_cast<uint32_t>(size - 1));
  qemedia::RfbDecoder decoder;
  decoder.configure(32, 24, header.width, header.height);
  decoder.decode({data + 1, static_cast<uint32_t>(size - 1)}, nullptr);
  return 0;
}
