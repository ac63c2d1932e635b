#include "quic/crypto/aead_base_decrypter.h"

#include <openssl/crypto.h>

#include <string>

#include "quic/base/logging.h"
#include "quic/crypto/ssl_error.h"

namespace net {

AeadBaseDecrypter::AeadBaseDecrypter(const qssl::EVP_AEAD* aead_alg, size_t key_size,
                                     size_t auth_tag_size, size_t nonce_prefix_size)
    : aead_alg_(aead_alg),
      key_(std::make_unique<AeadKey>(aead_alg, key_size, auth_tag_size, nonce_prefix_size)) {
  QUIC_DCHECK_GT(256u, key_size);
  QUIC_DCHECK_GT(256u, auth_tag_size);
  QUIC_DCHECK_GT(256u, nonce_prefix_size);
}

AeadBaseDecrypter::~AeadBaseDecrypter() = default;

bool AeadBaseDecrypter::SetKey(base::StringPiece key) { return key_->SetKey(key); }

bool AeadBaseDecrypter::SetNoncePrefix(base::StringPiece nonce_prefix) {
  return key_->SetNoncePrefix(nonce_prefix);
}

bool AeadBaseDecrypter::SetPreliminaryKey(base::StringPiece key) {
  QUIC_DCHECK(!have_preliminary_key_);
  SetKey(key);
  have_preliminary_key_ = true;
  trying_diversified_ = false;
  return true;
}

bool AeadBaseDecrypter::SetDiversificationNonce(const DiversificationNonce& nonce) {
  if (!have_preliminary_key_) return true;
  // Always from the preliminary key: an earlier nonce may have been a damaged one.
  trying_diversified_ = false;
  std::string key;
  std::string nonce_prefix;
  DiversifyPreliminaryKey(key_->key(), key_->nonce_prefix(), nonce, key_->key_size(),
                          key_->nonce_prefix_size(), &key, &nonce_prefix);
  if (!diversified_) {
    // Made once per connection: the trial of each later nonce reuses it.
    diversified_ = std::make_unique<AeadKey>(aead_alg_, key_->key_size(), key_->auth_tag_size(),
                                             key_->nonce_prefix_size());
  }
  const bool installed = diversified_->SetKey(key) && diversified_->SetNoncePrefix(nonce_prefix);
  ::OPENSSL_cleanse(key.data(), key.size());
  if (!installed) {
    QUIC_CHECK(false);
    return false;
  }
  trying_diversified_ = true;
  return true;
}

const AeadKey& AeadBaseDecrypter::active_key() const {
  return trying_diversified_ ? *diversified_ : *key_;
}

bool AeadBaseDecrypter::DecryptPacket(QuicVersion /*version*/, QuicPacketNumber packet_number,
                                      base::StringPiece associated_data,
                                      base::StringPiece ciphertext, char* output,
                                      size_t* output_length, size_t max_output_length) {
  const bool on_trial = trying_diversified_;
  // Whatever happens to this packet, a key on trial gets no second packet without a nonce.
  trying_diversified_ = false;
  const AeadKey& key = on_trial ? *diversified_ : *key_;
  if (ciphertext.size() < key.auth_tag_size()) return false;
  if (have_preliminary_key_ && !on_trial) {
    QUIC_LOG(FATAL) << "Unable to decrypt while key diversification is pending";
    return false;
  }
  unsigned char nonce[AeadKey::kMaxNonceSize];
  const size_t nonce_size = key.BuildNonce(packet_number, nonce);
  if (!qssl::EVP_AEAD_CTX_open(
          key.ctx(), reinterpret_cast<uint8_t*>(output), output_length, max_output_length, nonce,
          nonce_size, reinterpret_cast<const uint8_t*>(ciphertext.data()), ciphertext.size(),
          reinterpret_cast<const uint8_t*>(associated_data.data()), associated_data.size())) {
    // Trial decryptions fail as the encryption level changes: not worth a log line.
    qssl::ERR_clear_error();
    return false;
  }
  if (on_trial) {
    // Authenticated: the nonce was the server's own. The preliminary key is not needed again.
    key_.swap(diversified_);
    diversified_.reset();
    have_preliminary_key_ = false;
  }
  return true;
}

base::StringPiece AeadBaseDecrypter::GetKey() const { return active_key().key(); }

base::StringPiece AeadBaseDecrypter::GetNoncePrefix() const { return active_key().nonce_prefix(); }

}  // namespace net
