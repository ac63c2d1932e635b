#ifndef QUIC_CORE_CRYPTO_NULL_DECRYPTER_H_
#define QUIC_CORE_CRYPTO_NULL_DECRYPTER_H_

#include "quic/core/crypto/quic_decrypter.h"
#include "quic/core/quic_utils.h"

namespace net {

class QuicDataReader;

class NullDecrypter : public QuicDecrypter {
 public:
  explicit NullDecrypter(Perspective perspective) : perspective_(perspective) {}
  NullDecrypter(const NullDecrypter&) = delete;
  NullDecrypter& operator=(const NullDecrypter&) = delete;

  bool SetKey(base::StringPiece key) override { return key.empty(); }
  bool SetNoncePrefix(base::StringPiece nonce_prefix) override { return nonce_prefix.empty(); }
  bool SetPreliminaryKey(base::StringPiece key) override;
  bool SetDiversificationNonce(const DiversificationNonce& nonce) override;
  bool DecryptPacket(QuicVersion version, QuicPacketNumber packet_number,
                     base::StringPiece associated_data, base::StringPiece ciphertext, char* output,
                     size_t* output_length, size_t max_output_length) override;
  const char* cipher_name() const override { return "NULL"; }
  uint32_t cipher_id() const override { return 0; }
  base::StringPiece GetKey() const override { return base::StringPiece(); }
  base::StringPiece GetNoncePrefix() const override { return base::StringPiece(); }

 private:
  uint128 ComputeHash(QuicVersion version, base::StringPiece data1, base::StringPiece data2) const;

  Perspective perspective_;
};

}  // namespace net

#endif  // QUIC_CORE_CRYPTO_NULL_DECRYPTER_H_
