// Seals packet payloads of one encryption level.
#ifndef QUIC_CORE_CRYPTO_QUIC_ENCRYPTER_H_
#define QUIC_CORE_CRYPTO_QUIC_ENCRYPTER_H_

#include <cstddef>

#include "quic/base/string_piece.h"
#include "quic/core/quic_tag.h"
#include "quic/core/quic_types.h"
#include "quic/core/quic_versions.h"

namespace net {

class QuicEncrypter {
 public:
  virtual ~QuicEncrypter() = default;
  // A new encrypter for the AEAD tag ("CC20" only), without key or nonce
  // prefix; nothing for any other tag. The caller owns the result.
  static QuicEncrypter* Create(QuicTag algorithm);
  virtual bool SetKey(base::StringPiece key) = 0;
  virtual bool SetNoncePrefix(base::StringPiece nonce_prefix) = 0;
  // Writes at most max_output_length bytes; false when they do not fit.
  virtual bool EncryptPacket(QuicVersion version, QuicPacketNumber packet_number,
                             base::StringPiece associated_data, base::StringPiece plaintext,
                             char* output, size_t* output_length, size_t max_output_length) = 0;
  virtual size_t GetKeySize() const = 0;
  virtual size_t GetNoncePrefixSize() const = 0;
  virtual size_t GetMaxPlaintextSize(size_t ciphertext_size) const = 0;
  virtual size_t GetCiphertextSize(size_t plaintext_size) const = 0;
  virtual base::StringPiece GetKey() const = 0;
  virtual base::StringPiece GetNoncePrefix() const = 0;
};

}  // namespace net

#endif  // QUIC_CORE_CRYPTO_QUIC_ENCRYPTER_H_
