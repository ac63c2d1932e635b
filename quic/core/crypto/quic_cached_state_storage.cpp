#include "quic/core/crypto/quic_cached_state_storage.h"

#include <map>
#include <memory>

#include "quic/base/lock.h"
#include "quic/core/quic_flags.h"

namespace net {
namespace {

using CachedState = QuicCryptoClientConfig::CachedState;

base::Lock& StateLock() {
  static base::Lock lock;
  return lock;
}
std::map<QuicServerId, std::unique_ptr<CachedState>>& StateMap() {
  static std::map<QuicServerId, std::unique_ptr<CachedState>> map;
  return map;
}
base::Lock& NetworkLock() {
  static base::Lock lock;
  return lock;
}
std::map<QuicServerId, CachedNetworkConfig>& NetworkMap() {
  static std::map<QuicServerId, CachedNetworkConfig> map;
  return map;
}
QuicCachedStateStorage* g_storage = nullptr;

}  // namespace

QuicCachedStateStorage* QuicCachedStateStorage::GetInstance() {
  if (g_storage == nullptr) g_storage = new QuicCachedStateStorage();
  return g_storage;
}

void QuicCachedStateStorage::Destroy() {
  {
    base::AutoLock lock(StateLock());
    StateMap().clear();
  }
  {
    base::AutoLock lock(NetworkLock());
    NetworkMap().clear();
  }
  delete g_storage;
  g_storage = nullptr;
}

void QuicCachedStateStorage::AddStateCacheByServerId(QuicServerId server_id,
                                                     const CachedState& state) {
  base::AutoLock lock(StateLock());
  std::unique_ptr<CachedState>& stored = StateMap()[server_id];
  if (stored) {
    stored->Clear();
    stored->InitializeFrom(state);
  } else {
    stored = std::make_unique<CachedState>();
    stored->InitializeFrom(state);
  }
}

bool QuicCachedStateStorage::GetStateCacheByServerId(QuicServerId server_id, CachedState* state) {
  base::AutoLock lock(StateLock());
  auto it = StateMap().find(server_id);
  if (it != StateMap().end()) {
    state->InitializeFrom(*it->second);
  } else if (FLAGS_quic_enable_fake_0_rtt_handshake) {
    auto fake = std::make_unique<CachedState>();
    fake->FillFakeValue(QuicRandom::GetInstance());
    state->InitializeFrom(*fake);
    StateMap()[server_id] = std::move(fake);
  }
  return true;
}

void QuicCachedStateStorage::AddNetworkConfigCacheByServerId(QuicServerId server_id,
                                                             const CachedNetworkConfig& config) {
  base::AutoLock lock(NetworkLock());
  NetworkMap()[server_id] = config;
}

bool QuicCachedStateStorage::GetNetworkConfigCacheByServerId(QuicServerId server_id,
                                                             CachedNetworkConfig* config) {
  base::AutoLock lock(NetworkLock());
  auto it = NetworkMap().find(server_id);
  if (it == NetworkMap().end()) return false;
  *config = it->second;
  return true;
}

}  // namespace net
