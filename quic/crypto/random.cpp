#include "quic/crypto/random.h"

#include "quic/base/rand_util.h"

namespace crypto {

void RandBytes(void* output, size_t output_length) { base::RandBytes(output, output_length); }

}  // namespace crypto
