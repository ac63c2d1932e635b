// HKDF (RFC 5869) with SHA-256, cut into the key schedule's five secrets.
#ifndef QUIC_CRYPTO_HKDF_H_
#define QUIC_CRYPTO_HKDF_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "quic/base/string_piece.h"

namespace crypto {

class HKDF {
 public:
  // Same key length and same IV length in both directions.
  HKDF(base::StringPiece secret, base::StringPiece salt, base::StringPiece info,
       size_t key_bytes_to_generate, size_t iv_bytes_to_generate,
       size_t subkey_secret_bytes_to_generate);

  HKDF(base::StringPiece secret, base::StringPiece salt, base::StringPiece info,
       size_t client_key_bytes_to_generate, size_t server_key_bytes_to_generate,
       size_t client_iv_bytes_to_generate, size_t server_iv_bytes_to_generate,
       size_t subkey_secret_bytes_to_generate);

  ~HKDF();
  HKDF(const HKDF&) = delete;
  HKDF& operator=(const HKDF&) = delete;

  // Views into the output, valid while this object lives; empty when their
  // length was 0 or when more than 255 blocks were asked for.
  base::StringPiece client_write_key() const { return client_write_key_; }
  base::StringPiece server_write_key() const { return server_write_key_; }
  base::StringPiece client_write_iv() const { return client_write_iv_; }
  base::StringPiece server_write_iv() const { return server_write_iv_; }
  base::StringPiece subkey_secret() const { return subkey_secret_; }

  // The whole derived output, a whole number of 32-byte blocks.
  size_t output_size() const { return output_.size(); }

 private:
  std::vector<uint8_t> output_;
  base::StringPiece client_write_key_;
  base::StringPiece server_write_key_;
  base::StringPiece client_write_iv_;
  base::StringPiece server_write_iv_;
  base::StringPiece subkey_secret_;
};

}  // namespace crypto

#endif  // QUIC_CRYPTO_HKDF_H_
