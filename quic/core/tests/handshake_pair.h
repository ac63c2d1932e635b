// A client session and the test server over the simulated link, both starting without keys,
// for tests that run the real handshake.
#ifndef QUIC_CORE_TESTS_HANDSHAKE_PAIR_H_
#define QUIC_CORE_TESTS_HANDSHAKE_PAIR_H_

#include <memory>

#include "quic/core/crypto/quic_cached_state_storage.h"
#include "quic/core/quic_client_block_session.h"
#include "quic/test_tools/quic_connection_simulator.h"
#include "quic/test_tools/test_certificates.h"
#include "quic/test_tools/test_sessions.h"

namespace net {
namespace test {

// The host name and port are fixed and the object is a function-local static, so every pair uses
// the same id as its key for cached state.
inline const QuicServerId& TestServerId() {
  static const QuicServerId id("server.example", 443);
  return id;
}

inline QuicConnectionSimulator::Options Unencrypted(
    QuicVersionVector client_versions = {QUIC_VERSION_39},
    QuicVersionVector server_versions = {QUIC_VERSION_39}) {
  QuicConnectionSimulator::Options options;
  options.encrypted = false;
  options.client_versions = client_versions;
  options.server_versions = server_versions;
  return options;
}

// The client session over a connection the simulator owns.
class BlockClient : public QuicClientBlockSession {
 public:
  BlockClient(QuicConnection* connection, const QuicConfig& config,
              QuicCryptoClientConfig* crypto_config, const QuicServerId& server_id)
      : QuicClientBlockSession(config, connection, server_id, crypto_config, nullptr, false) {
    // Initialize runs in the constructor body, after the base session is complete. It is called
    // here because HandshakePair only constructs its client and does not initialize it.
    Initialize();
  }
};

// ClientSession must be constructible from a connection, a config, a crypto config pointer and a
// server id. It must also offer crypto() and IsCryptoHandshakeConfirmed(), which Connect uses.
template <typename ClientSession>
class HandshakePair {
 public:
  explicit HandshakePair(QuicConnectionSimulator::Options options = Unencrypted(),
                         const QuicConfig& client_config = QuicConfig(),
                         const TestServerConfig* server_config = nullptr)
      : sim_(std::make_unique<QuicConnectionSimulator>(options)),
        crypto_config_(NewTestProofVerifier()) {
    // The storage is a process-wide singleton, so it can carry state from one pair to the next.
    // This call comes before the client session is built and works on the cached state inside
    // crypto_config_, which that session will use.
    QuicCachedStateStorage::GetInstance()->GetStateCacheByServerId(
        TestServerId(), crypto_config_.LookupOrCreate(TestServerId()));
    client_ = std::make_unique<ClientSession>(sim_->client(), client_config, &crypto_config_,
                                              TestServerId());
    // The server session gets a default QuicConfig whatever client_config holds, so a test changes
    // the client's settings alone. A null server_config selects the shared one.
    server_ = std::make_unique<TestServerSession>(
        sim_->server(), QuicConfig(), server_config != nullptr ? server_config : &ServerConfig());
  }
  // The connections belong to sim_, which outlives both sessions. Before the sessions go, their
  // notifiers are cleared and the visitors handed back to the simulator's own sessions, so no
  // connection is left pointing at a destroyed session.
  ~HandshakePair() {
    for (QuicConnection* c : {sim_->client(), static_cast<QuicConnection*>(sim_->server())}) {
      c->SetSessionNotifier(nullptr);
    }
    sim_->client()->set_visitor(&sim_->client_session());
    sim_->server()->set_visitor(&sim_->server_session());
  }
  // The wait also ends when either side disconnects, so confirmation is tested again after
  // RunUntil. The result is false if CryptoConnect fails, the connection drops or ten simulated
  // seconds pass.
  bool Connect() {
    if (!client_->crypto()->CryptoConnect()) return false;
    return sim_->RunUntil([&] { return client_->IsCryptoHandshakeConfirmed() || !connected(); },
                          QuicTime::Delta::FromSeconds(10)) &&
           client_->IsCryptoHandshakeConfirmed();
  }
  bool connected() { return sim_->client()->connected() && sim_->server()->connected(); }
  QuicConnectionSimulator& sim() { return *sim_; }
  ClientSession& client() { return *client_; }
  TestServerSession& server() { return *server_; }
  QuicCryptoClientConfig& crypto_config() { return crypto_config_; }

 private:
  // One server config for every connection, as one server keeps it.
  static const TestServerConfig& ServerConfig() {
    // A static in a class template exists once per ClientSession type, so pairs with the same
    // client type share this config.
    static const TestServerConfig config(QuicRandom::GetInstance());
    return config;
  }
  // Order matters here: members are destroyed from last to first, so the sessions go before the
  // crypto config and the connections they point to.
  std::unique_ptr<QuicConnectionSimulator> sim_;
  QuicCryptoClientConfig crypto_config_;
  std::unique_ptr<ClientSession> client_;
  std::unique_ptr<TestServerSession> server_;
};

}  // namespace test
}  // namespace net

#endif  // QUIC_CORE_TESTS_HANDSHAKE_PAIR_H_
