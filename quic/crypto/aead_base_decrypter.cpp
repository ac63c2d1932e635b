#include "quic/crypto/aead_base_decrypter.h"

#include <openssl/crypto.h>

#include <string>

#include "quic/base/logging.h"
#include "quic/crypto/ssl_error.h"

namespace net {

AeadBaseDecrypter::AeadBaseDecrypter(const qssl::EVP_AEAD* aead_alg, size_t key_size,
                                     size_t auth_tag_size, size_t nonce_prefix_size)
    : key_(aead_alg, key_size, auth_tag_size, nonce_prefix_size) {
  QUIC_DCHECK_GT(256u, key_size);
  QUIC_DCHECK_GT(256u, auth_tag_size);
  QUIC_DCHECK_GT(256u, nonce_prefix_size);
}

AeadBaseDecrypter::~AeadBaseDecrypter() = default;

bool AeadBaseDecrypter::SetKey(base::StringPiece key) { return key_.SetKey(key); }

bool AeadBaseDecrypter::SetNoncePrefix(base::StringPiece nonce_prefix) {
  return key_.SetNoncePrefix(nonce_prefix);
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
  DiversifyPreliminaryKey(GetKey(), GetNoncePrefix(), nonce, key_.key_size(),
                          key_.nonce_prefix_size(), &key, &nonce_prefix);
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
  if (ciphertext.size() < key_.auth_tag_size()) return false;
  if (have_preliminary_key_) {
    QUIC_LOG(FATAL) << "Unable to decrypt while key diversification is pending";
    return false;
  }
  unsigned char nonce[AeadKey::kMaxNonceSize];
  const size_t nonce_size = key_.BuildNonce(packet_number, nonce);
  if (!qssl::EVP_AEAD_CTX_open(
          key_.ctx(), reinterpret_cast<uint8_t*>(output), output_length, max_output_length, nonce,
          nonce_size, reinterpret_cast<const uint8_t*>(ciphertext.data()), ciphertext.size(),
          reinterpret_cast<const uint8_t*>(associated_data.data()), associated_data.size())) {
    // Trial decryptions fail as the encryption level changes: not worth a log line.
    qssl::ERR_clear_error();
    return false;
  }
  return true;
}

base::StringPiece AeadBaseDecrypter::GetKey() const { return key_.key(); }

base::StringPiece AeadBaseDecrypter::GetNoncePrefix() const { return key_.nonce_prefix(); }

}  // namespace net
