// Secure random bytes for the QUIC crypto code; callable from any thread.
#ifndef QUIC_CRYPTO_RANDOM_H_
#define QUIC_CRYPTO_RANDOM_H_

#include <cstddef>

namespace crypto {

// Fills the buffer from the system random device.
void RandBytes(void* output, size_t output_length);

}  // namespace crypto

#endif  // QUIC_CRYPTO_RANDOM_H_
