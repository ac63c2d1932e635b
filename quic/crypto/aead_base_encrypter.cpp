#include "quic/crypto/aead_base_encrypter.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>

#include "quic/base/logging.h"
#include "quic/crypto/aead_nonce.h"
#include "quic/crypto/ssl_error.h"

namespace net {

namespace aead_internal {

void LogAndClearErrors() {
  while (unsigned long error = qssl::ERR_get_error()) {
    char buf[qssl::kErrorStringBufferSize];
    qssl::ERR_error_string_n(error, buf, sizeof(buf));
    QUIC_LOG(ERROR) << "OpenSSL error: " << buf;
  }
}

}  // namespace aead_internal

AeadBaseEncrypter::AeadBaseEncrypter(const qssl::EVP_AEAD* aead_alg, size_t key_size,
                                     size_t auth_tag_size, size_t nonce_prefix_size)
    : aead_alg_(aead_alg),
      key_size_(key_size),
      auth_tag_size_(auth_tag_size),
      nonce_prefix_size_(nonce_prefix_size) {
  QUIC_DCHECK_LE(key_size_, sizeof(key_));
  QUIC_DCHECK_LE(nonce_prefix_size_, sizeof(nonce_prefix_));
  QUIC_DCHECK_GE(kMaxNonceSize, nonce_prefix_size_);
  std::memset(key_, 0, sizeof(key_));
  std::memset(nonce_prefix_, 0, sizeof(nonce_prefix_));
}

AeadBaseEncrypter::~AeadBaseEncrypter() { ::OPENSSL_cleanse(key_, sizeof(key_)); }

bool AeadBaseEncrypter::SetKey(base::StringPiece key) {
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

bool AeadBaseEncrypter::SetNoncePrefix(base::StringPiece nonce_prefix) {
  QUIC_DCHECK_EQ(nonce_prefix.size(), nonce_prefix_size_);
  if (nonce_prefix.size() != nonce_prefix_size_ || nonce_prefix_size_ > sizeof(nonce_prefix_)) {
    return false;
  }
  std::memcpy(nonce_prefix_, nonce_prefix.data(), nonce_prefix.size());
  return true;
}

bool AeadBaseEncrypter::Encrypt(base::StringPiece nonce, base::StringPiece associated_data,
                                base::StringPiece plaintext, unsigned char* output) {
  QUIC_DCHECK_EQ(nonce.size(), nonce_prefix_size_ + sizeof(QuicPacketNumber));
  size_t ciphertext_len = 0;
  if (!qssl::EVP_AEAD_CTX_seal(
          ctx_.get(), output, &ciphertext_len, plaintext.size() + auth_tag_size_,
          reinterpret_cast<const uint8_t*>(nonce.data()), nonce.size(),
          reinterpret_cast<const uint8_t*>(plaintext.data()), plaintext.size(),
          reinterpret_cast<const uint8_t*>(associated_data.data()), associated_data.size())) {
    aead_internal::LogAndClearErrors();
    return false;
  }
  return true;
}

bool AeadBaseEncrypter::EncryptPacket(QuicVersion /*version*/, QuicPacketNumber packet_number,
                                      base::StringPiece associated_data,
                                      base::StringPiece plaintext, char* output,
                                      size_t* output_length, size_t max_output_length) {
  const size_t ciphertext_size = GetCiphertextSize(plaintext.size());
  if (ciphertext_size < plaintext.size() || max_output_length < ciphertext_size) return false;
  unsigned char nonce[kMaxNonceSize + sizeof(QuicPacketNumber)];
  const size_t nonce_size =
      aead_internal::BuildNonce(nonce_prefix_, GetNoncePrefix().size(), packet_number, nonce);
  if (!Encrypt(base::StringPiece(reinterpret_cast<const char*>(nonce), nonce_size),
               associated_data, plaintext, reinterpret_cast<unsigned char*>(output))) {
    return false;
  }
  *output_length = ciphertext_size;
  return true;
}

size_t AeadBaseEncrypter::GetKeySize() const { return key_size_; }

size_t AeadBaseEncrypter::GetNoncePrefixSize() const { return nonce_prefix_size_; }

size_t AeadBaseEncrypter::GetMaxPlaintextSize(size_t ciphertext_size) const {
  return ciphertext_size < auth_tag_size_ ? 0 : ciphertext_size - auth_tag_size_;
}

size_t AeadBaseEncrypter::GetCiphertextSize(size_t plaintext_size) const {
  return plaintext_size + auth_tag_size_;
}

base::StringPiece AeadBaseEncrypter::GetKey() const {
  return base::StringPiece(reinterpret_cast<const char*>(key_), std::min(key_size_, sizeof(key_)));
}

base::StringPiece AeadBaseEncrypter::GetNoncePrefix() const {
  if (nonce_prefix_size_ == 0) return base::StringPiece();
  return base::StringPiece(reinterpret_cast<const char*>(nonce_prefix_),
                          std::min(nonce_prefix_size_, sizeof(nonce_prefix_)));
}

}  // namespace net
