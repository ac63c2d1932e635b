#include "quic/crypto/aead_base_decrypter.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "quic/base/logging.h"
#include "quic/crypto/aead_nonce.h"
#include "quic/crypto/ssl_error.h"

namespace net {

AeadBaseDecrypter::AeadBaseDecrypter(const qssl::EVP_AEAD* aead_alg, size_t key_size,
                                     size_t auth_tag_size, size_t nonce_prefix_size)
    : aead_alg_(aead_alg),
      key_size_(key_size),
      auth_tag_size_(auth_tag_size),
      nonce_prefix_size_(nonce_prefix_size) {
  QUIC_DCHECK_GT(256u, key_size);
  QUIC_DCHECK_GT(256u, auth_tag_size);
  QUIC_DCHECK_GT(256u, nonce_prefix_size);
  QUIC_DCHECK_LE(key_size_, sizeof(key_));
  QUIC_DCHECK_LE(nonce_prefix_size_, sizeof(nonce_prefix_));
  std::memset(key_, 0, sizeof(key_));
  std::memset(nonce_prefix_, 0, sizeof(nonce_prefix_));
}

AeadBaseDecrypter::~AeadBaseDecrypter() { ::OPENSSL_cleanse(key_, sizeof(key_)); }

bool AeadBaseDecrypter::SetKey(base::StringPiece key) {
  QUIC_DCHECK_EQ(key.size(), key_size_);
  if (key.size() != key_size_ || key_size_ > sizeof(key_)) return false;
  std::memcpy(key_, key.data(), key.size());
  qssl::EVP_AEAD_CTX_cleanup(ctx_.get());
  if (!qssl::EVP_AEAD_CTX_init(ctx_.get(), aead_alg_, key_, key_size_, auth_tag_size_, nullptr)) {
    aead_internal::LogAndClearErrors();
    return false;
  }
  return true;
}

bool AeadBaseDecrypter::SetNoncePrefix(base::StringPiece nonce_prefix) {
  QUIC_DCHECK_EQ(nonce_prefix.size(), nonce_prefix_size_);
  if (nonce_prefix.size() != nonce_prefix_size_ || nonce_prefix_size_ > sizeof(nonce_prefix_)) {
    return false;
  }
  std::memcpy(nonce_prefix_, nonce_prefix.data(), nonce_prefix.size());
  return true;
}

bool AeadBaseDecrypter::SetPreliminaryKey(base::StringPiece key) {
  QUIC_DCHECK(!have_preliminary_key_);
  SetKey(key);
  have_preliminary_key_ = true;
  return true;
}

bool AeadBaseDecrypter::SetDiversificationNonce(const DiversificationNonce& nonce) {
  if (!have_preliminary_key_) return true;
  std::string key;
  std::string nonce_prefix;
  DiversifyPreliminaryKey(GetKey(), GetNoncePrefix(), nonce, key_size_, nonce_prefix_size_, &key,
                          &nonce_prefix);
  const bool installed = SetKey(key) && SetNoncePrefix(nonce_prefix);
  ::OPENSSL_cleanse(key.data(), key.size());
  if (!installed) {
    QUIC_CHECK(false);
    return false;
  }
  have_preliminary_key_ = false;
  return true;
}

bool AeadBaseDecrypter::DecryptPacket(QuicVersion /*version*/, QuicPacketNumber packet_number,
                                      base::StringPiece associated_data,
                                      base::StringPiece ciphertext, char* output,
                                      size_t* output_length, size_t max_output_length) {
  if (ciphertext.size() < auth_tag_size_) return false;
  if (have_preliminary_key_) {
    QUIC_LOG(FATAL) << "Unable to decrypt while key diversification is pending";
    return false;
  }
  unsigned char nonce[kMaxNoncePrefixSize + sizeof(QuicPacketNumber)];
  const size_t nonce_size =
      aead_internal::BuildNonce(nonce_prefix_, GetNoncePrefix().size(), packet_number, nonce);
  if (!qssl::EVP_AEAD_CTX_open(
          ctx_.get(), reinterpret_cast<uint8_t*>(output), output_length, max_output_length, nonce,
          nonce_size, reinterpret_cast<const uint8_t*>(ciphertext.data()), ciphertext.size(),
          reinterpret_cast<const uint8_t*>(associated_data.data()), associated_data.size())) {
    // Trial decryptions fail as the encryption level changes: not worth a log line.
    qssl::ERR_clear_error();
    return false;
  }
  return true;
}

base::StringPiece AeadBaseDecrypter::GetKey() const {
  return base::StringPiece(reinterpret_cast<const char*>(key_), std::min(key_size_, sizeof(key_)));
}

base::StringPiece AeadBaseDecrypter::GetNoncePrefix() const {
  if (nonce_prefix_size_ == 0) return base::StringPiece();
  return base::StringPiece(reinterpret_cast<const char*>(nonce_prefix_),
                          std::min(nonce_prefix_size_, sizeof(nonce_prefix_)));
}

}  // namespace net
