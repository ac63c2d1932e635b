// Null protection: the payload in the clear behind a 12-byte FNV-1a hash.
#ifndef QUIC_CORE_CRYPTO_NULL_ENCRYPTER_H_
#define QUIC_CORE_CRYPTO_NULL_ENCRYPTER_H_

#include "quic/core/crypto/quic_encrypter.h"

namespace net {

class NullEncrypter : public QuicEncrypter {
 public:
  explicit NullEncrypter(Perspective perspective) : perspective_(perspective) {}
  NullEncrypter(const NullEncrypter&) = delete;
  NullEncrypter& operator=(const NullEncrypter&) = delete;

  bool SetKey(base::StringPiece key) override { return key.empty(); }
  bool SetNoncePrefix(base::StringPiece nonce_prefix) override { return nonce_prefix.empty(); }
  bool EncryptPacket(QuicVersion version, QuicPacketNumber packet_number,
                     base::StringPiece associated_data, base::StringPiece plaintext, char* output,
                     size_t* output_length, size_t max_output_length) override;
  size_t GetKeySize() const override { return 0; }
  size_t GetNoncePrefixSize() const override { return 0; }
  size_t GetMaxPlaintextSize(size_t ciphertext_size) const override;
  size_t GetCiphertextSize(size_t plaintext_size) const override;
  base::StringPiece GetKey() const override { return base::StringPiece(); }
  base::StringPiece GetNoncePrefix() const override { return base::StringPiece(); }

  static size_t GetHashLength() { return 12; }

 private:
  Perspective perspective_;
};

}  // namespace net

#endif  // QUIC_CORE_CRYPTO_NULL_ENCRYPTER_H_
