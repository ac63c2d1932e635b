/*
 * Computes FNV-1a hashes, turns enum values into names, and classifies how a peer's address has
 * changed. The 128-bit hash functions all go through FNV1a_128_Hash_Three, which threads one
 * running state through IncrementalHash and converts it to the two-word uint128 only on return.
 * The functions keep no state between calls; the one outside input is the pair of flags that
 * select the connection ID byte order.
 */
#include "quic/core/quic_utils.h"

#include "quic/core/quic_flags.h"
#include "quic/net/quic_socket_address.h"

namespace net {
namespace {

using u128 = unsigned __int128;

constexpr u128 kFnv128Offset =
    (static_cast<u128>(7809847782465536322ULL) << 64) | 7113472399480571277ULL;
// C++ has no 128-bit integer literal, so the value is built from two halves: 16777216 is 2^24, and
// shifted by 64 it gives 2^88 + 315.
constexpr u128 kFnv128Prime = (static_cast<u128>(16777216ULL) << 64) | 315ULL;

// Takes and returns the running state, so hashing "ab" and then "c" gives the same result as
// hashing "abc" in one go. Empty data returns the state unchanged.
u128 IncrementalHash(u128 hash, base::StringPiece data) {
  for (size_t i = 0; i < data.length(); ++i) {
    // Without the cast, a byte of 0x80 or above would be sign-extended where char is signed, and
    // would flip all the upper bits of the state.
    hash ^= static_cast<uint8_t>(data[i]);
    hash *= kFnv128Prime;
  }
  return hash;
}

uint128 ToUint128(u128 v) {
  return uint128{static_cast<uint64_t>(v), static_cast<uint64_t>(v >> 64)};
}

}  // namespace

// The XOR must come before the multiply, as that order is what makes this FNV-1a rather than
// FNV-1. The product wraps modulo 2^64 by design, and empty input returns kOffset.
uint64_t QuicUtils::FNV1a_64_Hash(base::StringPiece data) {
  static const uint64_t kOffset = 14695981039346656037ULL;
  static const uint64_t kPrime = 1099511628211ULL;
  uint64_t hash = kOffset;
  for (size_t i = 0; i < data.length(); ++i) {
    hash ^= static_cast<uint8_t>(data[i]);
    hash *= kPrime;
  }
  return hash;
}

uint128 QuicUtils::FNV1a_128_Hash(base::StringPiece data) {
  return FNV1a_128_Hash_Three(data, base::StringPiece(), base::StringPiece());
}

uint128 QuicUtils::FNV1a_128_Hash_Two(base::StringPiece data1, base::StringPiece data2) {
  return FNV1a_128_Hash_Three(data1, data2, base::StringPiece());
}

uint128 QuicUtils::FNV1a_128_Hash_Three(base::StringPiece data1, base::StringPiece data2,
                                        base::StringPiece data3) {
  // No separator or length is mixed in between inputs, so ("ab", "c") and ("a", "bc") hash alike.
  u128 hash = IncrementalHash(kFnv128Offset, data1);
  if (data2.empty()) return ToUint128(hash);
  hash = IncrementalHash(hash, data2);
  if (data3.empty()) return ToUint128(hash);
  return ToUint128(IncrementalHash(hash, data3));
}

// The caller must provide room for 12 bytes. With v.hi = 0x1122334455667788, out[8] to out[11]
// become 88 77 66 55 and the upper four bytes are dropped.
void QuicUtils::SerializeUint128Short(uint128 v, uint8_t* out) {
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(v.lo >> (8 * i));
  for (int i = 0; i < 4; ++i) out[8 + i] = static_cast<uint8_t>(v.hi >> (8 * i));
}

const char* QuicUtils::EncryptionLevelToString(EncryptionLevel level) {
  // Switching on the raw byte lets a value outside the enum fall through to the string after the
  // switch.
  switch (static_cast<uint8_t>(level)) {
    case ENCRYPTION_NONE:
      return "ENCRYPTION_NONE";
    case ENCRYPTION_INITIAL:
      return "ENCRYPTION_INITIAL";
    case ENCRYPTION_FORWARD_SECURE:
      return "ENCRYPTION_FORWARD_SECURE";
    case NUM_ENCRYPTION_LEVELS:
      return "NUM_ENCRYPTION_LEVELS";
  }
  return "INVALID_ENCRYPTION_LEVEL";
}

const char* QuicUtils::TransmissionTypeToString(TransmissionType type) {
  switch (static_cast<uint8_t>(type)) {
    case NOT_RETRANSMISSION:
      return "NOT_RETRANSMISSION";
    case HANDSHAKE_RETRANSMISSION:
      return "HANDSHAKE_RETRANSMISSION";
    case ALL_UNACKED_RETRANSMISSION:
      return "ALL_UNACKED_RETRANSMISSION";
    case ALL_INITIAL_RETRANSMISSION:
      return "ALL_INITIAL_RETRANSMISSION";
    case LOSS_RETRANSMISSION:
      return "LOSS_RETRANSMISSION";
    case RTO_RETRANSMISSION:
      return "RTO_RETRANSMISSION";
    case TLP_RETRANSMISSION:
      return "TLP_RETRANSMISSION";
  }
  return "INVALID_TRANSMISSION_TYPE";
}

std::string QuicUtils::PeerAddressChangeTypeToString(PeerAddressChangeType type) {
  switch (type) {
    case NO_CHANGE:
      return "NO_CHANGE";
    case PORT_CHANGE:
      return "PORT_CHANGE";
    case IPV4_SUBNET_CHANGE:
      return "IPV4_SUBNET_CHANGE";
    case IPV4_TO_IPV4_CHANGE:
      return "IPV4_TO_IPV4_CHANGE";
    case IPV4_TO_IPV6_CHANGE:
      return "IPV4_TO_IPV6_CHANGE";
    case IPV6_TO_IPV4_CHANGE:
      return "IPV6_TO_IPV4_CHANGE";
    case IPV6_TO_IPV6_CHANGE:
      return "IPV6_TO_IPV6_CHANGE";
  }
  return "INVALID_PEER_ADDRESS_CHANGE_TYPE";
}

PeerAddressChangeType QuicUtils::DetermineAddressChangeType(const QuicSocketAddress& old_address,
                                                            const QuicSocketAddress& new_address) {
  if (!old_address.IsInitialized() || !new_address.IsInitialized() || old_address == new_address) {
    return NO_CHANGE;
  }
  // The addresses are known to differ here, so equal hosts leave only the port as the difference.
  if (old_address.host() == new_address.host()) return PORT_CHANGE;
  bool old_ip_is_ipv4 = old_address.host().IsIPv4();
  bool migrating_ip_is_ipv4 = new_address.host().IsIPv4();
  if (old_ip_is_ipv4 && !migrating_ip_is_ipv4) return IPV4_TO_IPV6_CHANGE;
  // Past this line both hosts are IPv4, which the 24-bit subnet comparison below relies on: hosts
  // sharing their first three octets count as a subnet change.
  if (!old_ip_is_ipv4) return migrating_ip_is_ipv4 ? IPV6_TO_IPV4_CHANGE : IPV6_TO_IPV6_CHANGE;
  const int kSubnetMaskLength = 24;
  if (old_address.host().InSameSubnet(new_address.host(), kSubnetMaskLength))
    return IPV4_SUBNET_CHANGE;
  return IPV4_TO_IPV4_CHANGE;
}

bool QuicUtils::IsConnectionIdWireFormatBigEndian(Perspective perspective) {
  return perspective == Perspective::IS_CLIENT
             ? FLAGS_quic_restart_flag_quic_big_endian_connection_id_client
             : FLAGS_quic_restart_flag_quic_big_endian_connection_id_server;
}

}  // namespace net
