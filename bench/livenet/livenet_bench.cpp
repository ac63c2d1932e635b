// Transport packets against a plain copy of their bytes, control packets against the bare
// protobuf messages they wrap, and a second of loss feedback (arrivals recorded, frames built,
// matched against what was sent) at growing packet rates: the cost per packet must not grow.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "livenet/core/feedback/feedback_adapter.h"
#include "livenet/core/feedback/feedback_proxy.h"
#include "livenet/core/packet/control_packet.h"
#include "livenet/core/packet/frames/session_frame.h"
#include "livenet/core/packet/packet.h"

namespace {

// Measures three layers separately, without a network: packing and parsing a packet with one
// session frame, parsing and packing a route control message, and a simulated second of loss
// feedback. The first two have a cheaper counterpart fed with the same amount or the same bytes,
// so the difference is the cost of the wrapping. Inputs are prepared before the loops, while the
// objects a real packet or round would need are mostly built inside them.
constexpr size_t kPayload = 1338;

void BM_PacketPackSessionFrame(benchmark::State& state) {
  std::vector<uint8_t> payload(kPayload, 0x5A);
  uint64_t offset = 0;
  for (auto _ : state) {
    // Built anew per iteration, so construction and destruction are part of the packing cost. The
    // capacity of 1500 leaves room for headers around the 1338 payload bytes.
    zkrtn::Packet packet(1500);
    packet.set_packet_number(static_cast<uint32_t>(offset));
    packet.set_connection_id(0x1234);
    std::unique_ptr<zkrtn::BaseFrame> frame = zkrtn::SessionFrame::init(
        zkrtn::FRAME_SESSION_UP, ++offset, (uint64_t{7} << 32) | 1, payload.data(), kPayload);
    if (!packet.push_frame(frame)) state.SkipWithError("push failed");
    benchmark::DoNotOptimize(packet.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPayload));
}
BENCHMARK(BM_PacketPackSessionFrame);

void BM_PacketParseSessionFrame(benchmark::State& state) {
  std::vector<uint8_t> payload(kPayload, 0x5A);
  zkrtn::Packet source(1500);
  std::unique_ptr<zkrtn::BaseFrame> frame = zkrtn::SessionFrame::init(
      zkrtn::FRAME_SESSION_UP, 1000, (uint64_t{7} << 32) | 1, payload.data(), kPayload);
  source.push_frame(frame);
  // Copies exactly the bytes in use, not the full capacity, so the parser sees the length a
  // received datagram would have.
  std::vector<uint8_t> datagram(source.data(), source.data() + source.length());
  zkrtn::Packet packet(1500);
  for (auto _ : state) {
    // A complete parse consumes the whole datagram; any other result ends the benchmark with an
    // error. The same packet object is parsed into again each time.
    if (packet.parse(datagram.data(), datagram.size()) != datagram.size()) {
      state.SkipWithError("parse failed");
    }
    benchmark::DoNotOptimize(packet.frames.front().get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPayload));
}
BENCHMARK(BM_PacketParseSessionFrame);

// The floor: copying the datagram's bytes once.
void BM_MemcpyDatagram(benchmark::State& state) {
  std::vector<uint8_t> from(kPayload + 28, 0x5A);
  std::vector<uint8_t> to(1500);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    // Makes the compiler assume the memory is read, so the copy is not removed.
    benchmark::ClobberMemory();
  }
  // The copy moves 1366 bytes but reports 1338, the payload size the packet benchmarks report, so
  // the rates compare directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPayload));
}
BENCHMARK(BM_MemcpyDatagram);

// Appends four routes that differ in their ids: i = 2 has source 102, destination 0x700000002 and
// one hop 902 with end 1002. It does not clear the message, so a second call would add four more.
void fillRoutes(rtn::RouteCtrl& ctrl) {
  for (int i = 0; i < 4; ++i) {
    rtn::Route* route = ctrl.add_routes();
    route->set_policy(rtn::QUALITY);
    route->set_src(100 + i);
    route->set_dst((uint64_t{7} << 32) | i);
    rtn::RouteNode* hop = route->add_next();
    hop->set_id(900 + i);
    hop->add_ends(1000 + i);
    route->set_priority(1);
  }
}

std::string routeCtrlBytes() {
  zkrtn::Node node;
  node.role = 1;
  // The parts occupy separate bits, so they combine without overlap into 0x17000003E9.
  node.id = (uint64_t{1} << 36) | (uint64_t{7} << 32) | 1001;
  zkrtn::ControlPacket packet(zkrtn::ROUTE_CTRL, node);
  packet.rtn_msg.set_transaction("route-ctrl-1");
  auto body = std::make_unique<zkrtn::RouteCtrl>();
  // The body is filled before it is moved into the packet, since the local pointer is empty
  // afterwards.
  fillRoutes(body->proto());
  packet.set_msg(zkrtn::ROUTE_CTRL, std::move(body));
  return packet.pack();
}

void BM_ControlPacketRouteCtrl(benchmark::State& state) {
  const std::string bytes = routeCtrlBytes();
  for (auto _ : state) {
    zkrtn::ControlPacket packet;
    if (packet.parse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) != 0) {
      state.SkipWithError("parse failed");
    }
    benchmark::DoNotOptimize(packet.pack());
  }
}
BENCHMARK(BM_ControlPacketRouteCtrl);

void BM_BareProtobufRouteCtrl(benchmark::State& state) {
  const std::string bytes = routeCtrlBytes();
  for (auto _ : state) {
    rtn::RtnMsg msg;
    rtn::RouteCtrl body;
    // The route message travels as encoded bytes inside the outer one, so it takes two parses, and
    // the second runs only if the first succeeded.
    if (!msg.ParseFromString(bytes) || !body.ParseFromString(msg.body())) {
      state.SkipWithError("parse failed");
    }
    // Writes the outer message with its body bytes as they were parsed; the route message itself
    // is not encoded again.
    benchmark::DoNotOptimize(msg.SerializeAsString());
  }
}
BENCHMARK(BM_BareProtobufRouteCtrl);

void BM_FeedbackRound(benchmark::State& state) {
  const auto packets = static_cast<uint32_t>(state.range(0));
  // Sequence numbers and time continue across rounds: with 100 packets the second round starts at
  // number 100, one second later.
  uint32_t base = 0;
  int64_t now = 1000000;
  for (auto _ : state) {
    zkrtn::FeedbackProxy proxy;
    zkrtn::FeedbackAdapter adapter;
    for (uint32_t i = 0; i < packets; ++i) {
      adapter.on_sent_packet({base + i, now, 1200});
      // The packet is already recorded as sent, so skipping the arrival makes it a loss. Of 100
      // packets these are 7, 27, 47, 67 and 87; each gap is followed by a later arrival that can
      // reveal it.
      if (i % 20 == 7) continue;  // 5 % lost
      zkrtn::FeedbackProxy::ProbePacket packet;
      packet.sequence_number = base + i;
      // Arrivals are 100 microseconds apart, so even the last of 10,000, at 999,900, comes before
      // the feedback is handled at 1,000,000.
      packet.arrival_time_us = now + i * 100;
      packet.has_sequence_number = true;
      proxy.incoming_packet(packet);
    }
    auto frames = proxy.send_periodic_feedbacks();
    std::vector<zkrtn::BaseFrame*> list;
    // The list only borrows the frames, so their owner has to stay alive until the adapter is done
    // with them.
    for (auto& frame : *frames) list.push_back(frame.get());
    adapter.on_receive_pkg(list, now + 1000000);
    benchmark::DoNotOptimize(adapter.lost());
    base += packets;
    now += 1000000;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * packets));
}
// Items are packets, so an even cost per packet shows up as the same item rate at all three sizes.
BENCHMARK(BM_FeedbackRound)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace
