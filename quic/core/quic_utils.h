// Hashes, names and small helpers shared by the transport.
#ifndef QUIC_CORE_QUIC_UTILS_H_
#define QUIC_CORE_QUIC_UTILS_H_

#include <cstdint>
#include <string>

#include "quic/base/string_piece.h"
#include "quic/core/quic_types.h"

namespace net {

class QuicSocketAddress;

struct uint128 {
  uint64_t lo = 0;
  uint64_t hi = 0;
  friend bool operator==(const uint128& a, const uint128& b) {
    return a.lo == b.lo && a.hi == b.hi;
  }
};
inline uint128 MakeUint128(uint64_t high, uint64_t low) { return uint128{low, high}; }
inline uint64_t Uint128Low64(const uint128& v) { return v.lo; }
inline uint64_t Uint128High64(const uint128& v) { return v.hi; }

class QuicUtils {
 public:
  static uint64_t FNV1a_64_Hash(base::StringPiece data);
  static uint128 FNV1a_128_Hash(base::StringPiece data);
  static uint128 FNV1a_128_Hash_Two(base::StringPiece data1, base::StringPiece data2);
  // Stops after the first input when the second is empty.
  static uint128 FNV1a_128_Hash_Three(base::StringPiece data1, base::StringPiece data2,
                                      base::StringPiece data3);
  // 12 bytes: the low half little-endian, then the low 32 bits of the high half.
  static void SerializeUint128Short(uint128 v, uint8_t* out);

  static const char* EncryptionLevelToString(EncryptionLevel level);
  static const char* TransmissionTypeToString(TransmissionType type);
  static std::string PeerAddressChangeTypeToString(PeerAddressChangeType type);
  static PeerAddressChangeType DetermineAddressChangeType(const QuicSocketAddress& old_address,
                                                          const QuicSocketAddress& new_address);
  static bool IsConnectionIdWireFormatBigEndian(Perspective perspective);
};

}  // namespace net

#endif  // QUIC_CORE_QUIC_UTILS_H_
