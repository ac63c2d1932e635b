/*
 * Seals outgoing packets with the AEAD key and nonce prefix held in key_, both of which must be
 * set before the first packet. EncryptPacket checks the sizes, has key_ build the nonce from the
 * packet number and passes the sealing to Encrypt. Encrypt can also be called directly by code
 * that brings its own nonce.
 */
#include "quic/crypto/aead_base_encrypter.h"

#include "quic/base/logging.h"

namespace net {

AeadBaseEncrypter::AeadBaseEncrypter(const qssl::EVP_AEAD* aead_alg, size_t key_size,
                                     size_t auth_tag_size, size_t nonce_prefix_size)
    : key_(aead_alg, key_size, auth_tag_size, nonce_prefix_size) {
  QUIC_DCHECK_GE(kMaxNonceSize, nonce_prefix_size);
}

AeadBaseEncrypter::~AeadBaseEncrypter() = default;

bool AeadBaseEncrypter::SetKey(base::StringPiece key) { return key_.SetKey(key); }

bool AeadBaseEncrypter::SetNoncePrefix(base::StringPiece nonce_prefix) {
  return key_.SetNoncePrefix(nonce_prefix);
}

bool AeadBaseEncrypter::Encrypt(base::StringPiece nonce, base::StringPiece associated_data,
                                base::StringPiece plaintext, unsigned char* output) {
  const size_t nonce_prefix_size_ = key_.nonce_prefix_size();
  QUIC_DCHECK_EQ(nonce.size(), nonce_prefix_size_ + sizeof(QuicPacketNumber));
  size_t ciphertext_len = 0;
  // The limit passed is the exact sealed size, not the real size of output, so the caller must
  // have made sure of the room.
  if (!qssl::EVP_AEAD_CTX_seal(
          key_.ctx(), output, &ciphertext_len, plaintext.size() + key_.auth_tag_size(),
          reinterpret_cast<const uint8_t*>(nonce.data()), nonce.size(),
          reinterpret_cast<const uint8_t*>(plaintext.data()), plaintext.size(),
          reinterpret_cast<const uint8_t*>(associated_data.data()), associated_data.size())) {
    // Emptying the error queue keeps this failure from being taken for one of a later OpenSSL
    // call.
    LogAndClearOpenSslErrors();
    return false;
  }
  return true;
}

bool AeadBaseEncrypter::EncryptPacket(QuicVersion /*version*/, QuicPacketNumber packet_number,
                                      base::StringPiece associated_data,
                                      base::StringPiece plaintext, char* output,
                                      size_t* output_length, size_t max_output_length) {
  const size_t ciphertext_size = GetCiphertextSize(plaintext.size());
  // The first test catches a sum that wrapped around. With a 12-byte tag, 100 bytes of plaintext
  // need 112, so a limit of 111 is refused and output_length stays untouched.
  if (ciphertext_size < plaintext.size() || max_output_length < ciphertext_size) return false;
  unsigned char nonce[AeadKey::kMaxNonceSize];
  // The packet number is what varies in the nonce, so a number must not be used twice under one
  // key.
  const size_t nonce_size = key_.BuildNonce(packet_number, nonce);
  if (!Encrypt(base::StringPiece(reinterpret_cast<const char*>(nonce), nonce_size), associated_data,
               plaintext, reinterpret_cast<unsigned char*>(output))) {
    return false;
  }
  *output_length = ciphertext_size;
  return true;
}

size_t AeadBaseEncrypter::GetKeySize() const { return key_.key_size(); }

size_t AeadBaseEncrypter::GetNoncePrefixSize() const { return key_.nonce_prefix_size(); }

size_t AeadBaseEncrypter::GetMaxPlaintextSize(size_t ciphertext_size) const {
  const size_t tag = key_.auth_tag_size();
  // Without the comparison, a size below the tag would wrap to a huge value.
  return ciphertext_size < tag ? 0 : ciphertext_size - tag;
}

size_t AeadBaseEncrypter::GetCiphertextSize(size_t plaintext_size) const {
  return plaintext_size + key_.auth_tag_size();
}

base::StringPiece AeadBaseEncrypter::GetKey() const { return key_.key(); }

base::StringPiece AeadBaseEncrypter::GetNoncePrefix() const { return key_.nonce_prefix(); }

}  // namespace net
