// A lost packet's frames and the settings it was first sent with, as the sent
// packet manager hands it back for re-sending.
#ifndef QUIC_CORE_QUIC_PENDING_RETRANSMISSION_H_
#define QUIC_CORE_QUIC_PENDING_RETRANSMISSION_H_

#include <cstdint>

#include "quic/core/frames/quic_frame.h"
#include "quic/core/quic_types.h"

namespace net {

struct QuicPendingRetransmission {
  QuicPendingRetransmission(QuicPacketNumber packet_number, TransmissionType transmission_type,
                            const QuicFrames& retransmittable_frames, bool has_crypto_handshake,
                            int num_padding_bytes, EncryptionLevel encryption_level,
                            QuicPacketNumberLength packet_number_length)
      : packet_number(packet_number),
        retransmittable_frames(retransmittable_frames),
        transmission_type(transmission_type),
        has_crypto_handshake(has_crypto_handshake),
        num_padding_bytes(num_padding_bytes),
        encryption_level(encryption_level),
        packet_number_length(packet_number_length) {}

  QuicPacketNumber packet_number;
  // The frames stay owned by the unacked entry.
  const QuicFrames& retransmittable_frames;
  TransmissionType transmission_type;
  bool has_crypto_handshake;
  int num_padding_bytes;
  EncryptionLevel encryption_level;
  QuicPacketNumberLength packet_number_length;
};

}  // namespace net

#endif  // QUIC_CORE_QUIC_PENDING_RETRANSMISSION_H_
