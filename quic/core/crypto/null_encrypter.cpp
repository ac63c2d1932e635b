#include "quic/core/crypto/null_encrypter.h"

#include <cstring>

#include "quic/core/quic_utils.h"

namespace net {

bool NullEncrypter::EncryptPacket(QuicVersion version, QuicPacketNumber,
                                  base::StringPiece associated_data, base::StringPiece plaintext,
                                  char* output, size_t* output_length, size_t max_output_length) {
  const size_t len = plaintext.size() + GetHashLength();
  if (max_output_length < len) return false;
  uint128 hash;
  if (version > QUIC_VERSION_36) {
    hash = QuicUtils::FNV1a_128_Hash_Three(associated_data, plaintext,
                                           perspective_ == Perspective::IS_SERVER
                                               ? base::StringPiece("Server")
                                               : base::StringPiece("Client"));
  } else {
    hash = QuicUtils::FNV1a_128_Hash_Two(associated_data, plaintext);
  }
  // The output may alias the plaintext: move it first.
  if (!plaintext.empty())
    std::memmove(output + GetHashLength(), plaintext.data(), plaintext.size());
  QuicUtils::SerializeUint128Short(hash, reinterpret_cast<uint8_t*>(output));
  *output_length = len;
  return true;
}

size_t NullEncrypter::GetMaxPlaintextSize(size_t ciphertext_size) const {
  return ciphertext_size < GetHashLength() ? 0 : ciphertext_size - GetHashLength();
}

size_t NullEncrypter::GetCiphertextSize(size_t plaintext_size) const {
  return plaintext_size + GetHashLength();
}

}  // namespace net
