// Small value types shared by the transport.
#ifndef QUIC_CORE_QUIC_TYPES_H_
#define QUIC_CORE_QUIC_TYPES_H_

#include <cstddef>
#include <cstdint>
#include <ostream>

namespace net {

using QuicPacketNumber = uint64_t;
using QuicPacketLength = uint16_t;
using QuicStreamId = uint32_t;
using QuicStreamOffset = uint64_t;
using QuicByteCount = uint64_t;
using QuicPacketCount = uint64_t;
using QuicConnectionId = uint64_t;
using QuicBlockId = uint32_t;
using QuicBlockSequence = uint32_t;

enum class Perspective : uint8_t { IS_SERVER = 0, IS_CLIENT = 1 };
std::ostream& operator<<(std::ostream& os, const Perspective& perspective);

// NUM_ENCRYPTION_LEVELS is the number of levels, not a level itself, and has to grow when one is
// added.
enum EncryptionLevel : int8_t {
  ENCRYPTION_NONE = 0,
  ENCRYPTION_INITIAL = 1,
  ENCRYPTION_FORWARD_SECURE = 2,
  NUM_ENCRYPTION_LEVELS = 3,
};

// FIRST_TRANSMISSION_TYPE and LAST_TRANSMISSION_TYPE repeat existing values to mark the range, so
// a type added after TLP_RETRANSMISSION must move the last one.
enum TransmissionType : int8_t {
  NOT_RETRANSMISSION = 0,
  FIRST_TRANSMISSION_TYPE = NOT_RETRANSMISSION,
  HANDSHAKE_RETRANSMISSION = 1,
  ALL_UNACKED_RETRANSMISSION = 2,
  ALL_INITIAL_RETRANSMISSION = 3,
  LOSS_RETRANSMISSION = 4,
  RTO_RETRANSMISSION = 5,
  TLP_RETRANSMISSION = 6,
  LAST_TRANSMISSION_TYPE = TLP_RETRANSMISSION,
};

enum PeerAddressChangeType {
  NO_CHANGE = 0,
  PORT_CHANGE = 1,
  IPV4_SUBNET_CHANGE = 2,
  IPV4_TO_IPV4_CHANGE = 3,
  IPV4_TO_IPV6_CHANGE = 4,
  IPV6_TO_IPV4_CHANGE = 5,
  IPV6_TO_IPV6_CHANGE = 6,
};

enum Endianness {
  NETWORK_BYTE_ORDER = 0,  // most significant byte first
  HOST_BYTE_ORDER = 1,     // least significant byte first on the wire
};

// Each value is the length in bytes, so it can serve directly as a size; lengths 3 and 5 do not
// exist here.
enum QuicPacketNumberLength : uint8_t {
  PACKET_1BYTE_PACKET_NUMBER = 1,
  PACKET_2BYTE_PACKET_NUMBER = 2,
  PACKET_4BYTE_PACKET_NUMBER = 4,
  PACKET_6BYTE_PACKET_NUMBER = 6,
};

enum QuicConnectionIdLength {
  PACKET_0BYTE_CONNECTION_ID = 0,
  PACKET_8BYTE_CONNECTION_ID = 8,
};

enum WriteStatus {
  WRITE_STATUS_OK = 0,
  WRITE_STATUS_BLOCKED = 1,
  WRITE_STATUS_ERROR = 2,
};

// The status tells which union member is meaningful. Both are int and share storage, so the second
// constructor stores an error code through bytes_written.
struct WriteResult {
  // A result that was never filled in reads as an error with code 0.
  WriteResult() : status(WRITE_STATUS_ERROR), bytes_written(0) {}
  WriteResult(WriteStatus status, int bytes_written_or_error_code)
      : status(status), bytes_written(bytes_written_or_error_code) {}
  WriteStatus status;
  union {
    int bytes_written;  // on success
    int error_code;     // otherwise
  };
};

// Largest datagram the framer processes.
constexpr size_t kMaxPacketSize = 1452;
// The size is part of the array type below, but a function parameter of that type becomes a plain
// pointer, so use this constant there instead of sizeof.
constexpr size_t kDiversificationNonceSize = 32;
using DiversificationNonce = uint8_t[kDiversificationNonceSize];

}  // namespace net

#endif  // QUIC_CORE_QUIC_TYPES_H_
