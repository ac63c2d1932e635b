// The AEAD half of packet protection on the sending side. The keyed context
// is kept between packets and only rebuilt by SetKey; the nonce is the prefix
// followed by the packet number, built on the stack.
#ifndef QUIC_CRYPTO_AEAD_BASE_ENCRYPTER_H_
#define QUIC_CRYPTO_AEAD_BASE_ENCRYPTER_H_

#include <cstddef>
#include <cstdint>

#include "quic/core/crypto/quic_encrypter.h"
#include "quic/crypto/aead.h"
#include "quic/crypto/aead_key.h"

namespace net {

class AeadBaseEncrypter : public QuicEncrypter {
 public:
  static constexpr size_t kMaxNonceSize = 12;

  AeadBaseEncrypter(const qssl::EVP_AEAD* aead_alg, size_t key_size, size_t auth_tag_size,
                    size_t nonce_prefix_size);
  ~AeadBaseEncrypter() override;

  bool SetKey(base::StringPiece key) override;
  bool SetNoncePrefix(base::StringPiece nonce_prefix) override;
  bool EncryptPacket(QuicVersion version, QuicPacketNumber packet_number,
                     base::StringPiece associated_data, base::StringPiece plaintext, char* output,
                     size_t* output_length, size_t max_output_length) override;
  size_t GetKeySize() const override;
  size_t GetNoncePrefixSize() const override;
  // 0 for a size that cannot even hold the tag.
  size_t GetMaxPlaintextSize(size_t ciphertext_size) const override;
  size_t GetCiphertextSize(size_t plaintext_size) const override;
  base::StringPiece GetKey() const override;
  base::StringPiece GetNoncePrefix() const override;

  // One seal with a full nonce (prefix size + 8 bytes); output needs room for
  // the plaintext and the tag.
  bool Encrypt(base::StringPiece nonce, base::StringPiece associated_data,
               base::StringPiece plaintext, unsigned char* output);

 private:
  AeadKey key_;
};

}  // namespace net

#endif  // QUIC_CRYPTO_AEAD_BASE_ENCRYPTER_H_
