// X25519 key exchange ("C255"), the only method this client offers.
#ifndef QUIC_CRYPTO_CURVE25519_KEY_EXCHANGE_H_
#define QUIC_CRYPTO_CURVE25519_KEY_EXCHANGE_H_

#include <cstdint>
#include <string>

#include "quic/crypto/curve25519.h"
#include "quic/crypto/key_exchange.h"

namespace net {

class Curve25519KeyExchange : public KeyExchange {
 public:
  ~Curve25519KeyExchange() override;

  // Nothing unless the private key is exactly 32 bytes; the caller owns the result.
  static Curve25519KeyExchange* New(base::StringPiece private_key);

  // 32 bytes from the random source.
  static std::string NewPrivateKey(QuicRandom* rand);

  KeyExchange* NewKeyPair(QuicRandom* rand) const override;
  bool CalculateSharedKey(base::StringPiece peer_public_value,
                          std::string* shared_key) const override;
  base::StringPiece public_value() const override;
  QuicTag tag() const override;

 private:
  Curve25519KeyExchange() = default;

  uint8_t private_key_[crypto::curve25519::kScalarBytes];
  uint8_t public_key_[crypto::curve25519::kBytes];
};

}  // namespace net

#endif  // QUIC_CRYPTO_CURVE25519_KEY_EXCHANGE_H_
