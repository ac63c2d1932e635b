// Share packets as the media server hands them over, through the parser and
// the protocol channel on its main queue. Input: packets, each after a
// two-byte big-endian length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/dispatch/queue.h"
#include "qemedia/core/proto_channel.h"

namespace {

struct CountingHost : qemedia::ProtoHost {
  void onSessionEvent(bool, uint32_t) override {}
  void injectMouse(uint32_t x, uint32_t y, uint32_t) override {
    if (x > 0xFFFF || y > 0xFFFF) std::abort();
  }
  void injectKey(uint32_t, uint32_t down) override {
    if (down > 1) std::abort();
  }
  void onFrame(uint32_t, const qemedia::proto::FrameHdr& header, const uint8_t* data,
               uint32_t length) override {
    if (header.partsLeft() != 0 || (length && !data)) std::abort();
    volatile uint8_t sum = 0;
    for (uint32_t i = 0; i < length; ++i) sum = sum + data[i];  // reads every byte
  }
  void onRequestKeyFrame(uint32_t, uint8_t) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static dispatch::Queue* main = [] {
    auto* q = new dispatch::Queue("fuzz-main");
    dispatch::setMainQueue(q);
    return q;
  }();
  CountingHost host;
  auto channel = std::make_shared<qemedia::ProtoChannel>(&host);
  qemedia::proto::ProtoPacket parser;
  size_t at = 0;
  while (at + 2 <= size) {
    const size_t n = std::min<size_t>(size - at - 2, size_t(data[at]) << 8 | data[at + 1]);
    const uint8_t* packet = data + at + 2;
    qemedia::proto::ParsedPacket out;
    if (parser.parse(packet, n, out) == 0 && out.type == 0) {
      if (out.dataLength && !out.data) std::abort();
    }
    channel->onAsyncNotify(packet, static_cast<uint32_t>(n));
    at += 2 + n;
  }
  main->drain();
  return 0;
}
