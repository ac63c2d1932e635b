/*
 * Computes HMACs over a privately held copy of the key, leaving the hashing to qssl::HMAC. Init
 * must come before Sign, which changes no state and can then be called repeatedly. The algorithm
 * chosen at construction decides both the digest and the longest result Sign will give.
 */
#include "quic/crypto/hmac.h"

#include <openssl/crypto.h>

#include <cstring>

#include "quic/base/logging.h"
#include "quic/crypto/digest.h"

namespace crypto {

HMAC::HMAC(HashAlgorithm hash_alg) : hash_alg_(hash_alg) {
  QUIC_CHECK(hash_alg_ == SHA1 || hash_alg_ == SHA256);
}

HMAC::~HMAC() {
  if (!key_.empty()) ::OPENSSL_cleanse(key_.data(), key_.size());
}

size_t HMAC::DigestLength() const {
  switch (hash_alg_) {
    case SHA1:
      return qssl::kSha1DigestLength;
    case SHA256:
      return qssl::kSha256DigestLength;
  }
  QUIC_CHECK(false);
  return 0;
}

bool HMAC::Init(const uint8_t* key, size_t key_length) {
  QUIC_CHECK(!initialized_);
  if (key == nullptr && key_length > 0) return false;
  if (!key_.empty()) ::OPENSSL_cleanse(key_.data(), key_.size());
  // An empty key is valid, which is why initialized_ rather than key_.empty() records that Init
  // ran.
  key_.assign(key, key + key_length);
  initialized_ = true;
  return true;
}

bool HMAC::Sign(base::StringPiece data, uint8_t* digest, size_t digest_length) const {
  QUIC_CHECK(initialized_);
  const size_t full_length = DigestLength();
  if (!initialized_ || full_length == 0 || digest_length > full_length ||
      (digest == nullptr && digest_length > 0)) {
    return false;
  }
  const qssl::EVP_MD* md = hash_alg_ == SHA1 ? qssl::EVP_sha1() : qssl::EVP_sha256();
  // qssl::HMAC writes the full digest, so a caller asking for 12 bytes of a 32-byte result would
  // otherwise be overrun.
  uint8_t scratch[qssl::kMaxDigestLength];
  const bool ok =
      qssl::HMAC(md, key_.data(), key_.size(), reinterpret_cast<const uint8_t*>(data.data()),
                 data.size(), scratch, nullptr) != nullptr;
  if (ok && digest_length > 0) std::memcpy(digest, scratch, digest_length);
  ::OPENSSL_cleanse(scratch, sizeof(scratch));
  return ok;
}

}  // namespace crypto
