// Small builders of sent packets for the recovery tests.
#ifndef QUIC_TEST_TOOLS_SENT_PACKET_TEST_UTILS_H_
#define QUIC_TEST_TOOLS_SENT_PACKET_TEST_UTILS_H_

#include <initializer_list>
#include <utility>

#include "quic/core/frames/quic_ack_frame.h"
#include "quic/core/frames/quic_frame.h"
#include "quic/core/quic_packets.h"

namespace net {
namespace test {

// A packet of `bytes`, carrying one ping frame when retransmittable.
inline SerializedPacket MakeSentPacket(QuicPacketNumber packet_number, QuicPacketLength bytes,
                                       bool retransmittable, bool crypto = false) {
  SerializedPacket packet(packet_number, PACKET_4BYTE_PACKET_NUMBER, nullptr, bytes, false, false);
  packet.encryption_level = crypto ? ENCRYPTION_NONE : ENCRYPTION_FORWARD_SECURE;
  if (retransmittable) packet.retransmittable_frames.push_back(QuicFrame(QuicPingFrame()));
  packet.has_crypto_handshake = crypto;
  return packet;
}

// An acknowledgement of the half-open ranges [first, second).
inline QuicAckFrame MakeAck(
    std::initializer_list<std::pair<QuicPacketNumber, QuicPacketNumber>> ranges,
    QuicTime::Delta ack_delay = QuicTime::Delta::Zero()) {
  QuicAckFrame ack;
  for (const auto& range : ranges) ack.packets.Add(range.first, range.second);
  ack.largest_observed = ack.packets.Empty() ? 0 : ack.packets.Max();
  ack.ack_delay_time = ack_delay;
  return ack;
}

}  // namespace test
}  // namespace net

#endif  // QUIC_TEST_TOOLS_SENT_PACKET_TEST_UTILS_H_
