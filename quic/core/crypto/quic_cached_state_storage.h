// The process-wide store of what every client learned about each server: the last good cached
// state (so a later client to the same server starts with a full hello) and the last network
// measurements. For a server it knows nothing about it hands out a made-up complete state, so
// that even the first connection sends a full hello at once. Clients on several threads use
// it; each map has its own lock and no operation holds both.
#ifndef QUIC_CORE_CRYPTO_QUIC_CACHED_STATE_STORAGE_H_
#define QUIC_CORE_CRYPTO_QUIC_CACHED_STATE_STORAGE_H_

#include "quic/core/crypto/quic_crypto_client_config.h"

namespace net {

using CachedNetworkConfig = QuicCryptoClientConfig::CachedNetworkConfig;

class QuicCachedStateStorage {
 public:
  static QuicCachedStateStorage* GetInstance();
  // Releases every stored state and record; a later GetInstance starts empty.
  static void Destroy();

  void AddStateCacheByServerId(QuicServerId server_id,
                               const QuicCryptoClientConfig::CachedState& state);
  // Copies the stored (or a made-up) state into the caller's empty `state`; always true.
  bool GetStateCacheByServerId(QuicServerId server_id, QuicCryptoClientConfig::CachedState* state);
  void AddNetworkConfigCacheByServerId(QuicServerId server_id, const CachedNetworkConfig& config);
  // False, leaving `config` alone, when nothing is stored for the server.
  bool GetNetworkConfigCacheByServerId(QuicServerId server_id, CachedNetworkConfig* config);

 private:
  QuicCachedStateStorage() = default;
};

}  // namespace net

#endif  // QUIC_CORE_CRYPTO_QUIC_CACHED_STATE_STORAGE_H_
