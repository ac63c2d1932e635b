#include "quic/core/crypto/quic_decrypter.h"

#include "quic/base/logging.h"
#include "quic/crypto/chacha20_poly1305_decrypter.h"
#include "quic/crypto/hkdf.h"

namespace net {

QuicDecrypter* QuicDecrypter::Create(QuicTag algorithm) {
  if (algorithm == MakeQuicTag('C', 'C', '2', '0')) return new ChaCha20Poly1305Decrypter();
  QUIC_LOG(FATAL) << "Unsupported algorithm: " << algorithm;
  return nullptr;
}

void QuicDecrypter::DiversifyPreliminaryKey(base::StringPiece preliminary_key,
                                            base::StringPiece nonce_prefix,
                                            const DiversificationNonce& nonce, size_t key_size,
                                            size_t nonce_prefix_size, std::string* out_key,
                                            std::string* out_nonce_prefix) {
  std::string secret;
  secret.reserve(preliminary_key.size() + nonce_prefix.size());
  preliminary_key.AppendToString(&secret);
  nonce_prefix.AppendToString(&secret);
  crypto::HKDF hkdf(secret, base::StringPiece(reinterpret_cast<const char*>(nonce), sizeof(nonce)),
                    "QUIC key diversification", 0, key_size, 0, nonce_prefix_size, 0);
  hkdf.server_write_key().CopyToString(out_key);
  hkdf.server_write_iv().CopyToString(out_nonce_prefix);
}

}  // namespace net
