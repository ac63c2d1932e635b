// ChaCha20-Poly1305 packet opening: 32-byte key, 4-byte nonce prefix and a tag
// cut to 12 bytes.
#ifndef QUIC_CRYPTO_CHACHA20_POLY1305_DECRYPTER_H_
#define QUIC_CRYPTO_CHACHA20_POLY1305_DECRYPTER_H_

#include "quic/crypto/aead_base_decrypter.h"

namespace net {

class ChaCha20Poly1305Decrypter : public AeadBaseDecrypter {
 public:
  static constexpr size_t kKeySize = 32;
  static constexpr size_t kNoncePrefixSize = 4;
  static constexpr size_t kAuthTagSize = 12;

  ChaCha20Poly1305Decrypter();

  const char* cipher_name() const override;
  uint32_t cipher_id() const override;
};

}  // namespace net

#endif  // QUIC_CRYPTO_CHACHA20_POLY1305_DECRYPTER_H_
