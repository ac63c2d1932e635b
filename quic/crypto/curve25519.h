// X25519 scalar multiplication for the key exchange.
#ifndef QUIC_CRYPTO_CURVE25519_H_
#define QUIC_CRYPTO_CURVE25519_H_

#include <cstddef>
#include <cstdint>
#include <span>

namespace crypto::curve25519 {

inline constexpr size_t kScalarBytes = 32;
inline constexpr size_t kBytes = 32;

// The public value of a private key; false only when the library fails.
bool ScalarBaseMult(std::span<const uint8_t, kScalarBytes> private_key,
                    std::span<uint8_t, kBytes> public_key);

// The shared key with a peer; false (output untouched) for a peer value of
// small order or a library failure.
bool ScalarMult(std::span<const uint8_t, kScalarBytes> private_key,
                std::span<const uint8_t, kBytes> peer_public_key,
                std::span<uint8_t, kBytes> shared_key);

// The same for a key pair whose public value is at hand, which saves deriving it again.
bool ScalarMult(std::span<const uint8_t, kScalarBytes> private_key,
                std::span<const uint8_t, kBytes> public_key,
                std::span<const uint8_t, kBytes> peer_public_key,
                std::span<uint8_t, kBytes> shared_key);

}  // namespace crypto::curve25519

#endif  // QUIC_CRYPTO_CURVE25519_H_
