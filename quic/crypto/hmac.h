// HMAC with SHA-1 or SHA-256 under one key.
#ifndef QUIC_CRYPTO_HMAC_H_
#define QUIC_CRYPTO_HMAC_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "quic/base/string_piece.h"

namespace crypto {

class HMAC {
 public:
  // A fixed type: any integer a caller passes is a value the constructor can refuse.
  enum HashAlgorithm : int { SHA1 = 0, SHA256 = 1 };

  explicit HMAC(HashAlgorithm hash_alg);
  // The key copy is zeroed before its memory is released.
  ~HMAC();
  HMAC(const HMAC&) = delete;
  HMAC& operator=(const HMAC&) = delete;

  // 20 for SHA1, 32 for SHA256, 0 for anything else.
  size_t DigestLength() const;

  // Stores the key; meant to be called once.
  bool Init(const uint8_t* key, size_t key_length);

  // Writes the first digest_length bytes of the HMAC of data. Fails when not
  // initialised or when digest_length exceeds DigestLength().
  bool Sign(base::StringPiece data, uint8_t* digest, size_t digest_length) const;

 private:
  HashAlgorithm hash_alg_;
  bool initialized_ = false;
  std::vector<uint8_t> key_;
};

}  // namespace crypto

#endif  // QUIC_CRYPTO_HMAC_H_
