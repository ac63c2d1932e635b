// What the sender remembers of one sent packet number.
#ifndef QUIC_CORE_QUIC_TRANSMISSION_INFO_H_
#define QUIC_CORE_QUIC_TRANSMISSION_INFO_H_

#include <cstdint>
#include <list>

#include "quic/core/frames/quic_frame.h"
#include "quic/core/quic_ack_listener_interface.h"
#include "quic/core/quic_time.h"
#include "quic/core/quic_types.h"

namespace net {

struct QuicTransmissionInfo {
  QuicTransmissionInfo();
  QuicTransmissionInfo(EncryptionLevel level, QuicPacketNumberLength packet_number_length,
                       TransmissionType transmission_type, QuicTime sent_time,
                       QuicPacketLength bytes_sent, bool has_crypto_handshake,
                       int num_padding_bytes);
  // Copies share the frame records; the owning map frees them once.
  QuicTransmissionInfo(const QuicTransmissionInfo& other);
  QuicTransmissionInfo& operator=(const QuicTransmissionInfo& other);
  ~QuicTransmissionInfo();

  QuicFrames retransmittable_frames;
  EncryptionLevel encryption_level;
  QuicPacketNumberLength packet_number_length;
  QuicPacketLength bytes_sent;
  QuicTime sent_time;
  TransmissionType transmission_type;
  bool in_flight;
  // A gap filler, already handled, or superseded.
  bool is_unackable;
  bool has_crypto_handshake;
  int16_t num_padding_bytes;
  // The packet that re-sent this packet's frames; 0 when none.
  QuicPacketNumber retransmission;
  std::list<AckListenerWrapper> ack_listeners;
  QuicPacketNumber largest_acked;
  bool cancelled_for_block;
};

}  // namespace net

#endif  // QUIC_CORE_QUIC_TRANSMISSION_INFO_H_
