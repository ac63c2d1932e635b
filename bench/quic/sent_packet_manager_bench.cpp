// Acknowledgement processing of the sent packet manager under BBR with pacing.
#include <benchmark/benchmark.h>

#include "quic/core/quic_sent_packet_manager.h"
#include "quic/test_tools/mock_clock.h"
#include "quic/test_tools/scripted_config.h"
#include "quic/test_tools/sent_packet_test_utils.h"

namespace net {
namespace {

// Sends a window of packets and acknowledges it in acknowledgements that each
// cover `per_ack` new packets, with every `gap`-th packet missing (0: none).
void AckProcessing(benchmark::State& state) {
  const QuicPacketNumber window = static_cast<QuicPacketNumber>(state.range(0));
  const QuicPacketNumber per_ack = static_cast<QuicPacketNumber>(state.range(1));
  const QuicPacketNumber gap = static_cast<QuicPacketNumber>(state.range(2));
  test::MockClock clock;
  QuicConnectionStats stats;
  QuicSentPacketManager manager(Perspective::IS_CLIENT, &clock, &stats, kBBR, LOSS_DETECTION_FACK);
  manager.SetFromConfig(test::ScriptedConfig());
  manager.SetHandshakeConfirmed();
  QuicPacketNumber next = 1;
  QuicAckFrame ack;
  for (auto _ : state) {
    const QuicPacketNumber first = next;
    for (QuicPacketNumber i = 0; i < window; ++i) {
      SerializedPacket packet = test::MakeSentPacket(next++, 1200, true);
      manager.OnPacketSent(&packet, 0, clock.Now(), NOT_RETRANSMISSION, HAS_RETRANSMITTABLE_DATA);
    }
    clock.AdvanceMilliseconds(20);
    for (QuicPacketNumber top = first; top < next; top += per_ack) {
      for (QuicPacketNumber n = top; n < std::min(next, top + per_ack); ++n) {
        if (gap == 0 || n % gap != 0) ack.packets.Add(n);
      }
      while (ack.packets.NumIntervals() > 255) ack.packets.RemoveSmallestInterval();
      ack.largest_observed = ack.packets.Max();
      clock.AdvanceMilliseconds(1);
      manager.OnIncomingAck(ack, clock.Now());
    }
    // Resend what was lost, as acknowledged, so the map drains.
    while (manager.HasPendingRetransmissions()) {
      QuicPendingRetransmission pending = manager.NextPendingRetransmission();
      SerializedPacket packet = test::MakeSentPacket(next, 1200, false);
      manager.OnPacketSent(&packet, pending.packet_number, clock.Now(), pending.transmission_type,
                           HAS_RETRANSMITTABLE_DATA);
      ack.packets.Add(next++);
    }
    ack.largest_observed = ack.packets.Max();
    // An ack never arrives at the instant its packets left: the sampler refuses such a sample.
    clock.AdvanceMilliseconds(1);
    manager.OnIncomingAck(ack, clock.Now());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * window));
}
BENCHMARK(AckProcessing)->Args({100, 2, 0})->Args({1000, 10, 0})->Args({1000, 10, 7});

}  // namespace
}  // namespace net
