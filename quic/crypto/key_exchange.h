// A key-exchange method of the handshake.
#ifndef QUIC_CRYPTO_KEY_EXCHANGE_H_
#define QUIC_CRYPTO_KEY_EXCHANGE_H_

#include <string>

#include "quic/base/string_piece.h"
#include "quic/core/quic_random.h"
#include "quic/core/quic_tag.h"

namespace net {

class KeyExchange {
 public:
  virtual ~KeyExchange() = default;

  // A new key exchange of the same kind with a fresh key pair; the caller owns it.
  virtual KeyExchange* NewKeyPair(QuicRandom* rand) const = 0;

  // The shared key with the peer's public value; false when it cannot be made.
  virtual bool CalculateSharedKey(base::StringPiece peer_public_value,
                                  std::string* shared_key) const = 0;

  virtual base::StringPiece public_value() const = 0;

  virtual QuicTag tag() const = 0;
};

}  // namespace net

#endif  // QUIC_CRYPTO_KEY_EXCHANGE_H_
