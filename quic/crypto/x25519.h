// X25519 (RFC 7748) of the crypto facade.
#ifndef QUIC_CRYPTO_X25519_H_
#define QUIC_CRYPTO_X25519_H_

#include <cstddef>
#include <cstdint>

namespace qssl {

inline constexpr size_t kX25519PrivateKeyLength = 32;
inline constexpr size_t kX25519PublicValueLength = 32;
inline constexpr size_t kX25519SharedKeyLength = 32;

// Each buffer must have its exact length; the lengths are passed so that a
// short buffer is refused instead of read past. Return 1 on success.

// Fails for a peer value of small order, whose shared key would be all zeros.
int X25519(uint8_t* out_shared_key, size_t out_len, const uint8_t* private_key,
           size_t private_key_len, const uint8_t* peer_public_value, size_t peer_len);

// The same for a key pair whose public value the caller already holds: the private key is
// taken with it, so the library does not derive the public value again (half the work of a
// shared key). Only the private key enters the result; `own_public_value` must be its public
// value.
int X25519_with_public_value(uint8_t* out_shared_key, size_t out_len, const uint8_t* private_key,
                             size_t private_key_len, const uint8_t* own_public_value,
                             size_t own_len, const uint8_t* peer_public_value, size_t peer_len);

int X25519_public_from_private(uint8_t* out_public_value, size_t out_len,
                               const uint8_t* private_key, size_t private_key_len);

// A fresh key pair from the secure random source.
int X25519_keypair(uint8_t* out_public_value, size_t public_len, uint8_t* out_private_key,
                   size_t private_len);

}  // namespace qssl

#endif  // QUIC_CRYPTO_X25519_H_
