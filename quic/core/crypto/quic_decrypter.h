// Opens packet payloads of one encryption level.
#ifndef QUIC_CORE_CRYPTO_QUIC_DECRYPTER_H_
#define QUIC_CORE_CRYPTO_QUIC_DECRYPTER_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "quic/base/string_piece.h"
#include "quic/core/quic_tag.h"
#include "quic/core/quic_types.h"
#include "quic/core/quic_versions.h"

namespace net {

class QuicDecrypter {
 public:
  virtual ~QuicDecrypter() = default;
  // A new decrypter for the AEAD tag ("CC20" only), without key or nonce
  // prefix; nothing for any other tag. The caller owns the result.
  static QuicDecrypter* Create(QuicTag algorithm);
  // The key and nonce prefix that a diversification nonce makes of a
  // preliminary key and prefix: the server write key and IV of an HKDF over
  // key | prefix, salted with the nonce.
  static void DiversifyPreliminaryKey(base::StringPiece preliminary_key,
                                      base::StringPiece nonce_prefix,
                                      const DiversificationNonce& nonce, size_t key_size,
                                      size_t nonce_prefix_size, std::string* out_key,
                                      std::string* out_nonce_prefix);
  virtual bool SetKey(base::StringPiece key) = 0;
  virtual bool SetNoncePrefix(base::StringPiece nonce_prefix) = 0;
  // A key that a later diversification nonce changes.
  virtual bool SetPreliminaryKey(base::StringPiece key) = 0;
  virtual bool SetDiversificationNonce(const DiversificationNonce& nonce) = 0;
  // Writes at most max_output_length bytes; false when the packet does not open.
  virtual bool DecryptPacket(QuicVersion version, QuicPacketNumber packet_number,
                             base::StringPiece associated_data, base::StringPiece ciphertext,
                             char* output, size_t* output_length, size_t max_output_length) = 0;
  virtual const char* cipher_name() const = 0;
  virtual uint32_t cipher_id() const = 0;
  virtual base::StringPiece GetKey() const = 0;
  virtual base::StringPiece GetNoncePrefix() const = 0;
};

}  // namespace net

#endif  // QUIC_CORE_CRYPTO_QUIC_DECRYPTER_H_
