// What one connection's handshake negotiated: choices, secrets, nonces, the client token and
// the crypters the connection takes over. The crypto stream owns it; the client config's
// handshake steps fill it.
#ifndef QUIC_CORE_CRYPTO_QUIC_CRYPTO_NEGOTIATED_PARAMETERS_H_
#define QUIC_CORE_CRYPTO_QUIC_CRYPTO_NEGOTIATED_PARAMETERS_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "quic/core/quic_tag.h"
#include "quic/crypto/crypto_utils.h"
#include "quic/crypto/key_exchange.h"

namespace net {

struct QuicCryptoNegotiatedParameters {
  QuicTag key_exchange = 0;
  QuicTag aead = 0;
  std::string initial_shared_secret;
  std::string forward_secure_shared_secret;
  std::string initial_subkey_secret;
  std::string subkey_secret;
  CrypterPair initial_crypters;
  CrypterPair forward_secure_crypters;
  std::string client_nonce;
  std::string server_nonce;
  std::string kdf_input_suffix;
  std::vector<std::string> cached_certs;
  std::unique_ptr<KeyExchange> client_key_pair;
  QuicTag tbkp = 0;
  std::string client_nonp;
  uint16_t client_token_key = 0;
  uint64_t client_rand_count = 0;
};

}  // namespace net

#endif  // QUIC_CORE_CRYPTO_QUIC_CRYPTO_NEGOTIATED_PARAMETERS_H_
