#include "quic/crypto/random.h"

#include <cstdint>

#include "quic/crypto/crypto_log.h"
#include "quic/crypto/ssl_rand.h"

namespace crypto {

void RandBytes(void* output, size_t output_length) {
  const bool success = qssl::RAND_bytes(static_cast<uint8_t*>(output), output_length) == 1;
  QUIC_CRYPTO_CHECK(success);
}

}  // namespace crypto
