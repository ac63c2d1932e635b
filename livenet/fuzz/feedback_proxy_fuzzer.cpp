// Packet numbers and arrival times as a peer's tracked packets bring them, some asking for
// feedback: every frame the receiver builds must pack into a fresh packet and read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "livenet/core/feedback/feedback_proxy.h"
#include "livenet/core/packet/packet.h"

namespace {

void CheckFrames(zkrtn::FeedbackProxy::FeedbackList& frames) {
  for (auto& frame : frames) {
    if (frame->frame_size() > zkrtn::FeedbackProxy::kMaxFeedbackBody) abort();
    zkrtn::Packet packet(1500);
    std::unique_ptr<zkrtn::BaseFrame> base = std::move(frame);
    if (!packet.push_frame(base)) abort();
    zkrtn::Packet parsed(1500);
    if (parsed.parse(packet.data(), packet.length()) == 0) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zkrtn::FeedbackProxy proxy;
  int64_t now = 1000000;
  // Eight bytes a packet: number (4), time step in 250 us ticks (2), request (2).
  for (size_t i = 0; i + 8 <= size; i += 8) {
    uint32_t number;
    uint16_t step, request;
    memcpy(&number, data + i, 4);
    memcpy(&step, data + i + 4, 2);
    memcpy(&request, data + i + 6, 2);
    now += int64_t{step} * 250;
    zkrtn::FeedbackProxy::ProbePacket packet;
    packet.sequence_number = number;
    packet.arrival_time_us = now;
    packet.has_sequence_number = true;
    packet.has_request = (request & 0x8000) != 0;
    packet.request_deltas = (request & 0x4000) != 0;
    packet.request_count = request & 0x3FFF;
    if (auto frames = proxy.incoming_packet(packet)) CheckFrames(*frames);
    if ((i / 8) % 16 == 15) {
      if (auto frames = proxy.send_periodic_feedbacks()) CheckFrames(*frames);
    }
    if (proxy.arrivals.arrival_times.size() > zkrtn::PacketArrivalTimeMap::kMaxSlots) abort();
  }
  if (auto frames = proxy.send_periodic_feedbacks()) CheckFrames(*frames);
  return 0;
}
