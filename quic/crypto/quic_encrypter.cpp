#include "quic/core/crypto/quic_encrypter.h"

#include "quic/base/logging.h"
#include "quic/crypto/chacha20_poly1305_encrypter.h"

namespace net {

QuicEncrypter* QuicEncrypter::Create(QuicTag algorithm) {
  if (algorithm == MakeQuicTag('C', 'C', '2', '0')) return new ChaCha20Poly1305Encrypter();
  QUIC_LOG(FATAL) << "Unsupported algorithm: " << algorithm;
  return nullptr;
}

}  // namespace net
