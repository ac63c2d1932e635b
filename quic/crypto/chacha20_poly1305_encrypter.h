// ChaCha20-Poly1305 packet sealing: 32-byte key, 4-byte nonce prefix and a tag
// cut to 12 bytes.
#ifndef QUIC_CRYPTO_CHACHA20_POLY1305_ENCRYPTER_H_
#define QUIC_CRYPTO_CHACHA20_POLY1305_ENCRYPTER_H_

#include "quic/crypto/aead_base_encrypter.h"

namespace net {

class ChaCha20Poly1305Encrypter : public AeadBaseEncrypter {
 public:
  static constexpr size_t kKeySize = 32;
  static constexpr size_t kNoncePrefixSize = 4;
  static constexpr size_t kAuthTagSize = 12;

  ChaCha20Poly1305Encrypter();
};

}  // namespace net

#endif  // QUIC_CRYPTO_CHACHA20_POLY1305_ENCRYPTER_H_
