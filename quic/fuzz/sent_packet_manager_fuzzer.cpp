// Acknowledgements a peer controls, against the sending side's bookkeeping:
// any ranges, largest-observed values, ack delays and timer firings, between
// packets the connection sends. Like the connection, the harness sends only while the
// congestion controller lets it, so the packets in flight stay within the window and an
// input's cost grows with its length, not with what it asks to send.
#include <cstddef>
#include <cstdint>

#include "quic/core/quic_data_reader.h"
#include "quic/core/quic_received_packet_manager.h"
#include "quic/core/quic_sent_packet_manager.h"
#include "quic/test_tools/mock_clock.h"
#include "quic/test_tools/scripted_config.h"
#include "quic/test_tools/sent_packet_test_utils.h"

namespace {

// What the connection asks before writing a packet that carries data: a delay of zero.
bool canSend(net::QuicSentPacketManager& manager, const net::test::MockClock& clock) {
  return manager.TimeUntilSend(clock.Now()).IsZero();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace net;
  test::MockClock clock;
  QuicConnectionStats stats;
  QuicSentPacketManager manager(Perspective::IS_CLIENT, &clock, &stats, kBBR, LOSS_DETECTION_FACK);
  manager.SetFromConfig(test::ScriptedConfig());
  QuicReceivedPacketManager received(&stats);
  QuicDataReader reader(reinterpret_cast<const char*>(data), size, Perspective::IS_CLIENT,
                        NETWORK_BYTE_ORDER);
  QuicPacketNumber next = 1;
  uint8_t op;
  while (reader.ReadUInt8(&op)) {
    switch (op % 6) {
      case 0: {  // the connection sends up to 16 packets, as far as the window allows
        uint8_t count = 0;
        if (!reader.ReadUInt8(&count)) return 0;
        for (int i = 0; i <= count % 16 && canSend(manager, clock); ++i) {
          SerializedPacket packet =
              test::MakeSentPacket(next++, 1200, (count & 0x80) == 0, (count & 0x40) != 0);
          manager.OnPacketSent(&packet, 0, clock.Now(), NOT_RETRANSMISSION,
                               HAS_RETRANSMITTABLE_DATA);
          ClearSerializedPacket(&packet);
        }
        break;
      }
      case 1: {  // an acknowledgement with up to 8 ranges of any numbers
        uint8_t ranges = 0;
        uint64_t largest = 0;
        uint32_t delay_us = 0;
        if (!reader.ReadUInt8(&ranges) || !reader.ReadUInt64(&largest) ||
            !reader.ReadUInt32(&delay_us)) {
          return 0;
        }
        QuicAckFrame ack;
        for (int i = 0; i < ranges % 9; ++i) {
          uint64_t low = 0, length = 0;
          if (!reader.ReadUInt64(&low) || !reader.ReadUInt64(&length)) return 0;
          if (low == 0 || low + length < low) continue;
          ack.packets.Add(low, low + length);
        }
        ack.largest_observed = largest;
        ack.ack_delay_time = QuicTime::Delta::FromMicroseconds(delay_us);
        manager.OnIncomingAck(ack, clock.Now());
        break;
      }
      case 2: {  // time passes
        uint16_t ms = 0;
        if (!reader.ReadUInt16(&ms)) return 0;
        clock.AdvanceMilliseconds(ms);
        break;
      }
      case 3:  // the retransmission alarm
        if (manager.GetRetransmissionTime().IsInitialized()) {
          manager.OnRetransmissionTimeout();
          manager.MaybeRetransmitTailLossProbe();
        }
        break;
      case 4:  // the connection sends what is queued, as far as the window allows
        while (manager.HasPendingRetransmissions() && canSend(manager, clock)) {
          QuicPendingRetransmission pending = manager.NextPendingRetransmission();
          if (pending.packet_number == 0) break;
          SerializedPacket packet = test::MakeSentPacket(next++, 1200, false);
          manager.OnPacketSent(&packet, pending.packet_number, clock.Now(),
                               pending.transmission_type, HAS_RETRANSMITTABLE_DATA);
        }
        break;
      case 5: {  // the peer's packet numbers, on the receiving side
        uint64_t number = 0;
        if (!reader.ReadUInt64(&number)) return 0;
        if (number == 0 || !received.IsAwaitingPacket(number)) break;
        QuicPacketHeader header;
        header.packet_number = number;
        received.RecordPacketReceived(header, clock.Now());
        received.GetUpdatedAckFrame(clock.Now());
        break;
      }
    }
  }
  return 0;
}
