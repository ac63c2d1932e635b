// Internal to packet protection: the per-packet nonce and the error-queue drain
// shared by both directions.
#ifndef QUIC_CRYPTO_AEAD_NONCE_H_
#define QUIC_CRYPTO_AEAD_NONCE_H_

#include <cstddef>
#include <cstdint>

#include "quic/core/quic_types.h"

namespace net {

namespace aead_internal {

// The nonce prefix followed by the packet number, least significant byte first.
// Returns the nonce length (prefix_size + 8).
inline size_t BuildNonce(const unsigned char* prefix, size_t prefix_size,
                         QuicPacketNumber packet_number, unsigned char* out) {
  for (size_t i = 0; i < prefix_size; ++i) out[i] = prefix[i];
  for (size_t i = 0; i < sizeof(packet_number); ++i) {
    out[prefix_size + i] = static_cast<unsigned char>(packet_number >> (8 * i));
  }
  return prefix_size + sizeof(packet_number);
}

// Logs every queued library error as "OpenSSL error: <text>" at error severity.
void LogAndClearErrors();

}  // namespace aead_internal

}  // namespace net

#endif  // QUIC_CRYPTO_AEAD_NONCE_H_
