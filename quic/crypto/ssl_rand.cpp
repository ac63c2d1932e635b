#include "quic/crypto/ssl_rand.h"

#include <openssl/rand.h>

#include <climits>

#include "quic/crypto/ssl_check.h"

namespace qssl {

int RAND_bytes(uint8_t* buf, size_t len) {
  if (buf == nullptr && len > 0) {
    QSSL_RAISE(ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  while (len > 0) {
    const int chunk = len > INT_MAX ? INT_MAX : static_cast<int>(len);
    if (::RAND_bytes(buf, chunk) != 1) return 0;
    buf += chunk;
    len -= static_cast<size_t>(chunk);
  }
  return 1;
}

}  // namespace qssl
