// Internal to packet protection: the key, nonce prefix and keyed AEAD context
// that both directions hold, and the per-packet nonce built from them.
#ifndef QUIC_CRYPTO_AEAD_KEY_H_
#define QUIC_CRYPTO_AEAD_KEY_H_

#include <cstddef>

#include "quic/base/string_piece.h"
#include "quic/core/quic_types.h"
#include "quic/crypto/aead.h"

namespace net {

class AeadKey {
 public:
  static constexpr size_t kMaxKeySize = 32;
  static constexpr size_t kMaxNoncePrefixSize = 4;
  static constexpr size_t kMaxNonceSize = kMaxNoncePrefixSize + sizeof(QuicPacketNumber);

  AeadKey(const qssl::EVP_AEAD* aead_alg, size_t key_size, size_t auth_tag_size,
          size_t nonce_prefix_size);
  ~AeadKey();
  AeadKey(const AeadKey&) = delete;
  AeadKey& operator=(const AeadKey&) = delete;

  // Copies the key and re-keys the context; false for a wrong size or when the
  // library refuses (its errors are logged).
  bool SetKey(base::StringPiece key);
  bool SetNoncePrefix(base::StringPiece nonce_prefix);

  base::StringPiece key() const;
  base::StringPiece nonce_prefix() const;

  // The prefix followed by the packet number, least significant byte first;
  // returns its length. out holds kMaxNonceSize bytes.
  size_t BuildNonce(QuicPacketNumber packet_number, unsigned char* out) const;

  const qssl::EVP_AEAD_CTX* ctx() const { return ctx_.get(); }
  size_t key_size() const { return key_size_; }
  size_t auth_tag_size() const { return auth_tag_size_; }
  size_t nonce_prefix_size() const { return nonce_prefix_size_; }

 private:
  const qssl::EVP_AEAD* const aead_alg_;
  const size_t key_size_;
  const size_t auth_tag_size_;
  const size_t nonce_prefix_size_;
  unsigned char key_[kMaxKeySize];
  unsigned char nonce_prefix_[kMaxNoncePrefixSize];
  qssl::ScopedEVPAEADCtx ctx_;
};

// Logs every queued library error as "OpenSSL error: <text>" at error severity.
void LogAndClearOpenSslErrors();

}  // namespace net

#endif  // QUIC_CRYPTO_AEAD_KEY_H_
