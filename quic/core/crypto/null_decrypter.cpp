#include "quic/core/crypto/null_decrypter.h"

#include <cstring>

#include "quic/base/logging.h"
#include "quic/core/quic_data_reader.h"

namespace net {

bool NullDecrypter::SetPreliminaryKey(base::StringPiece) {
  QUIC_LOG(FATAL) << "Should not be called";
  return false;
}

bool NullDecrypter::SetDiversificationNonce(const DiversificationNonce&) {
  QUIC_LOG(FATAL) << "Should not be called";
  return true;
}

bool NullDecrypter::DecryptPacket(QuicVersion version, QuicPacketNumber,
                                  base::StringPiece associated_data, base::StringPiece ciphertext,
                                  char* output, size_t* output_length, size_t max_output_length) {
  QuicDataReader reader(ciphertext.data(), ciphertext.length(), perspective_, HOST_BYTE_ORDER);
  uint64_t lo;
  uint32_t hi;
  if (!reader.ReadUInt64(&lo) || !reader.ReadUInt32(&hi)) return false;
  base::StringPiece plaintext = reader.ReadRemainingPayload();
  if (plaintext.length() > max_output_length) {
    QUIC_LOG(FATAL) << "Output buffer must be larger than the plaintext.";
    return false;
  }
  uint128 hash = ComputeHash(version, associated_data, plaintext);
  if (lo != Uint128Low64(hash) || hi != static_cast<uint32_t>(Uint128High64(hash))) return false;
  if (!plaintext.empty()) std::memmove(output, plaintext.data(), plaintext.length());
  *output_length = plaintext.length();
  return true;
}

uint128 NullDecrypter::ComputeHash(QuicVersion version, base::StringPiece data1,
                                   base::StringPiece data2) const {
  uint128 correct_hash;
  if (version > QUIC_VERSION_36) {
    // The peer hashed its own label.
    correct_hash = QuicUtils::FNV1a_128_Hash_Three(data1, data2,
                                                   perspective_ == Perspective::IS_CLIENT
                                                       ? base::StringPiece("Server")
                                                       : base::StringPiece("Client"));
  } else {
    correct_hash = QuicUtils::FNV1a_128_Hash_Two(data1, data2);
  }
  correct_hash.hi &= 0xffffffffULL;
  return correct_hash;
}

}  // namespace net
