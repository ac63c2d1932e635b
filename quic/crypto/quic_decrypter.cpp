#include "quic/crypto/quic_decrypter.h"

#include "quic/base/logging.h"
#include "quic/crypto/chacha20_poly1305_decrypter.h"
#include "quic/crypto/hkdf.h"

QuicDecrypter* QuicDecrypter::Create(QuicTag algorithm) {
  if (algorithm == MakeQuicTag('C', 'C', '2', '0')) return new ChaCha20Poly1305Decrypter();
  QUIC_LOG(FATAL) << "Unsupported algorithm: " << algorithm;
  return nullptr;
}

void QuicDecrypter::DiversifyPreliminaryKey(std::string_view preliminary_key,
                                            std::string_view nonce_prefix,
                                            const DiversificationNonce& nonce, size_t key_size,
                                            size_t nonce_prefix_size, std::string* out_key,
                                            std::string* out_nonce_prefix) {
  std::string secret;
  secret.reserve(preliminary_key.size() + nonce_prefix.size());
  secret.append(preliminary_key).append(nonce_prefix);
  crypto::HKDF hkdf(secret, std::string_view(reinterpret_cast<const char*>(nonce), sizeof(nonce)),
                    "QUIC key diversification", 0, key_size, 0, nonce_prefix_size, 0);
  *out_key = std::string(hkdf.server_write_key());
  *out_nonce_prefix = std::string(hkdf.server_write_iv());
}
