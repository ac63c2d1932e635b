// The AEAD half of packet protection on the receiving side, with the
// preliminary key that waits for the server's diversification nonce.
#ifndef QUIC_CRYPTO_AEAD_BASE_DECRYPTER_H_
#define QUIC_CRYPTO_AEAD_BASE_DECRYPTER_H_

#include <cstddef>
#include <cstdint>

#include "quic/core/crypto/quic_decrypter.h"
#include "quic/crypto/aead.h"
#include "quic/crypto/aead_key.h"

namespace net {

class AeadBaseDecrypter : public QuicDecrypter {
 public:
  AeadBaseDecrypter(const qssl::EVP_AEAD* aead_alg, size_t key_size, size_t auth_tag_size,
                    size_t nonce_prefix_size);
  ~AeadBaseDecrypter() override;

  bool SetKey(base::StringPiece key) override;
  bool SetNoncePrefix(base::StringPiece nonce_prefix) override;
  bool SetPreliminaryKey(base::StringPiece key) override;
  bool SetDiversificationNonce(const DiversificationNonce& nonce) override;
  bool DecryptPacket(QuicVersion version, QuicPacketNumber packet_number,
                     base::StringPiece associated_data, base::StringPiece ciphertext, char* output,
                     size_t* output_length, size_t max_output_length) override;
  base::StringPiece GetKey() const override;
  base::StringPiece GetNoncePrefix() const override;

 private:
  bool have_preliminary_key_ = false;
  AeadKey key_;
};

}  // namespace net

#endif  // QUIC_CRYPTO_AEAD_BASE_DECRYPTER_H_
