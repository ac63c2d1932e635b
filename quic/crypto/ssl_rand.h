// Secure random bytes of the crypto facade.
#ifndef QUIC_CRYPTO_SSL_RAND_H_
#define QUIC_CRYPTO_SSL_RAND_H_

#include <cstddef>
#include <cstdint>

namespace qssl {

// Fills len bytes from OpenSSL's generator, seeded by the system. Returns 1 on
// success; on failure the reason is on the error queue.
int RAND_bytes(uint8_t* buf, size_t len);

}  // namespace qssl

#endif  // QUIC_CRYPTO_SSL_RAND_H_
