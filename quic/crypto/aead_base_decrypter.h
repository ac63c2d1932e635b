// The AEAD half of packet protection on the receiving side, with the
// preliminary key that waits for the server's diversification nonce.
//
// The nonce rides in a packet header that nothing has authenticated yet, so
// the key a nonce makes is only tried: it replaces the preliminary key once a
// packet opens with it, and a packet that does not open leaves the preliminary
// key waiting as before. One damaged or spoofed datagram cannot fix a wrong key.
#ifndef QUIC_CRYPTO_AEAD_BASE_DECRYPTER_H_
#define QUIC_CRYPTO_AEAD_BASE_DECRYPTER_H_

#include <cstddef>
#include <cstdint>
#include <memory>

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
  // While a preliminary key waits: makes the key this nonce gives the one the
  // next packet is tried with (GetKey and GetNoncePrefix show it). Without a
  // preliminary key: true, nothing changes.
  bool SetDiversificationNonce(const DiversificationNonce& nonce) override;
  // A packet that opens with the key of the last nonce makes that key final.
  bool DecryptPacket(QuicVersion version, QuicPacketNumber packet_number,
                     base::StringPiece associated_data, base::StringPiece ciphertext, char* output,
                     size_t* output_length, size_t max_output_length) override;
  base::StringPiece GetKey() const override;
  base::StringPiece GetNoncePrefix() const override;

 private:
  // The key a packet is opened with: the one under trial, else key_.
  const AeadKey& active_key() const;

  const qssl::EVP_AEAD* const aead_alg_;
  bool have_preliminary_key_ = false;
  // The final key, or the preliminary one while it waits.
  std::unique_ptr<AeadKey> key_;
  // The key the last nonce made of the preliminary one, while it is on trial.
  std::unique_ptr<AeadKey> diversified_;
  bool trying_diversified_ = false;
};

}  // namespace net

#endif  // QUIC_CRYPTO_AEAD_BASE_DECRYPTER_H_
