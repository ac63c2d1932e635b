/*
 * Wraps the library's X25519 calls so that a caller sees one bool and fixed-size spans. The span
 * extents put the 32-byte lengths in the types, so no function checks sizes at run time.
 */
#include "quic/crypto/curve25519.h"

#include "quic/crypto/ssl_error.h"
#include "quic/crypto/x25519.h"

namespace crypto::curve25519 {

bool ScalarBaseMult(std::span<const uint8_t, kScalarBytes> private_key,
                    std::span<uint8_t, kBytes> public_key) {
  if (qssl::X25519_public_from_private(public_key.data(), public_key.size(), private_key.data(),
                                       private_key.size()) == 1) {
    return true;
  }
  // Left in the queue, the error would surface later, when LogAndClearOpenSslErrors drains it
  // after an unrelated failure.
  qssl::ERR_clear_error();  // reported by the result alone
  return false;
}

bool ScalarMult(std::span<const uint8_t, kScalarBytes> private_key,
                std::span<const uint8_t, kBytes> peer_public_key,
                std::span<uint8_t, kBytes> shared_key) {
  // A peer value of small order would give an all-zero shared key whatever the private key is, so
  // the library reports it as a failure.
  if (qssl::X25519(shared_key.data(), shared_key.size(), private_key.data(), private_key.size(),
                   peer_public_key.data(), peer_public_key.size()) == 1) {
    return true;
  }
  qssl::ERR_clear_error();  // reported by the result alone
  return false;
}

bool ScalarMult(std::span<const uint8_t, kScalarBytes> private_key,
                std::span<const uint8_t, kBytes> public_key,
                std::span<const uint8_t, kBytes> peer_public_key,
                std::span<uint8_t, kBytes> shared_key) {
  // The public value must belong to the private key; the two are handed on here without being
  // compared.
  if (qssl::X25519_with_public_value(shared_key.data(), shared_key.size(), private_key.data(),
                                     private_key.size(), public_key.data(), public_key.size(),
                                     peer_public_key.data(), peer_public_key.size()) == 1) {
    return true;
  }
  qssl::ERR_clear_error();  // reported by the result alone
  return false;
}

}  // namespace crypto::curve25519
