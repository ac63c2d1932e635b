// The server side of the handshake, for tests and benchmarks: answers a client hello that does
// not name its config (or names another) with a rejection carrying the config, a proof cookie
// and a source-address token, and a full hello on its config with a server hello under the
// initial keys (with the diversification nonce), then switches to forward-secure keys. It
// shares the keyed hashes and labels with the client, so both ends derive the same keys.
#ifndef QUIC_TEST_TOOLS_TEST_SERVER_CRYPTO_STREAM_H_
#define QUIC_TEST_TOOLS_TEST_SERVER_CRYPTO_STREAM_H_

#include <memory>
#include <string>

#include "quic/core/quic_crypto_stream.h"
#include "quic/crypto/curve25519_key_exchange.h"

namespace net {
namespace test {

class TestProofSource;

// The server's long-lived config: one key pair, one serialised config, signed by the leaf of
// `proof_source` (the process's default test certificate when none is given).
class TestServerConfig {
 public:
  explicit TestServerConfig(QuicRandom* rand, const TestProofSource* proof_source = nullptr);
  const std::string& serialized() const { return serialized_; }
  const std::string& encoded_chain() const { return encoded_chain_; }
  const std::string& config_signature() const { return config_signature_; }
  // For tests of a server that signs wrongly, or sends a chain that does not parse.
  void set_config_signature(std::string signature) { config_signature_ = std::move(signature); }
  void set_encoded_chain(std::string chain) { encoded_chain_ = std::move(chain); }
  const std::string& scid() const { return scid_; }
  const Curve25519KeyExchange& key() const { return *key_; }
  const std::string& orbit() const { return orbit_; }

 private:
  std::unique_ptr<Curve25519KeyExchange> key_;
  std::string scid_;
  std::string orbit_;
  std::string serialized_;
  std::string encoded_chain_;
  std::string config_signature_;
};

class TestServerCryptoStream : public QuicCryptoStream {
 public:
  TestServerCryptoStream(QuicSession* session, const TestServerConfig* config);

  void OnHandshakeMessage(const CryptoHandshakeMessage& message) override;
  void OnDataAvailable() override;

  // Rejections carry a token marked as a gateway's while this many remain.
  void set_gateway_rejects(int n) { gateway_rejects_ = n; }
  // The next rejections are stateless: they name the connection id the client uses next.
  void set_stateless_rejects(int n) { stateless_rejects_ = n; }
  // The id the last stateless rejection designated, 0 before one.
  QuicConnectionId designated_connection_id() const { return designated_connection_id_; }
  int num_rejections_sent() const { return num_rejections_sent_; }
  int num_server_hellos_sent() const { return num_server_hellos_sent_; }

 private:
  void SendRejection(const CryptoHandshakeMessage& client_hello);
  // False (and nothing sent) when the full hello cannot give keys.
  bool SendServerHello(const CryptoHandshakeMessage& client_hello, std::string* error_details);

  const TestServerConfig* config_;
  std::string server_nonce_;
  int gateway_rejects_ = 0;
  int stateless_rejects_ = 0;
  QuicConnectionId designated_connection_id_ = 0;
  int num_rejections_sent_ = 0;
  int num_server_hellos_sent_ = 0;
  // After a gateway's rejection the client starts the stream over at offset 0, both ways.
  bool restart_stream_ = false;
};

}  // namespace test
}  // namespace net

#endif  // QUIC_TEST_TOOLS_TEST_SERVER_CRYPTO_STREAM_H_
