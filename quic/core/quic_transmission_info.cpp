/*
 * Fills in the record of one packet number. Both constructors leave the packet out of flight,
 * unlinked and ackable; QuicUnackedPacketMap then sets in_flight together with its byte count, and
 * is_unackable for numbers that were skipped.
 */
#include "quic/core/quic_transmission_info.h"

namespace net {

// sent_time is left to its own default, which is time zero.
QuicTransmissionInfo::QuicTransmissionInfo()
    : encryption_level(ENCRYPTION_NONE),
      packet_number_length(PACKET_1BYTE_PACKET_NUMBER),
      bytes_sent(0),
      transmission_type(NOT_RETRANSMISSION),
      in_flight(false),
      is_unackable(false),
      has_crypto_handshake(false),
      num_padding_bytes(0),
      retransmission(0),
      largest_acked(0),
      cancelled_for_block(false) {}

// The padding count is narrowed to 16 bits, so the argument must fit. Frames and listeners start
// empty and are swapped in by the map.
QuicTransmissionInfo::QuicTransmissionInfo(EncryptionLevel level,
                                           QuicPacketNumberLength packet_number_length,
                                           TransmissionType transmission_type, QuicTime sent_time,
                                           QuicPacketLength bytes_sent, bool has_crypto_handshake,
                                           int num_padding_bytes)
    : encryption_level(level),
      packet_number_length(packet_number_length),
      bytes_sent(bytes_sent),
      sent_time(sent_time),
      transmission_type(transmission_type),
      in_flight(false),
      is_unackable(false),
      has_crypto_handshake(has_crypto_handshake),
      num_padding_bytes(static_cast<int16_t>(num_padding_bytes)),
      retransmission(0),
      largest_acked(0),
      cancelled_for_block(false) {}

QuicTransmissionInfo::QuicTransmissionInfo(const QuicTransmissionInfo& other) = default;
QuicTransmissionInfo& QuicTransmissionInfo::operator=(const QuicTransmissionInfo& other) = default;
QuicTransmissionInfo::~QuicTransmissionInfo() = default;

}  // namespace net
