// Handshakes and requests over real loopback UDP, the server on its own thread.
#include <gtest/gtest.h>

#include "quic/core/crypto/quic_cached_state_storage.h"
#include "quic/core/quic_flags.h"
#include "quic/test_tools/test_certificates.h"
#include "quic/test_tools/test_udp_endpoints.h"

namespace net {
namespace test {
namespace {

// Runs one real server per test. The cached state store is shared by the whole process, so it is
// destroyed before and after each test to keep one test's stored state from shortening another's
// handshake.
class UdpHandshakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QuicCachedStateStorage::Destroy();
    ASSERT_TRUE(server_.Start());
    // The port can be read only once Start has succeeded. If the assertion above fails, the test
    // body is skipped but TearDown still runs.
    server_id_ = QuicServerId("127.0.0.1", server_.address().port());
  }
  void TearDown() override {
    server_.Stop();
    QuicCachedStateStorage::Destroy();
  }
  // A client whose cached state comes from the process-wide store.
  std::unique_ptr<TestUdpClient> Client(QuicCryptoClientConfig* config,
                                        QuicVersionVector versions = {QUIC_VERSION_39}) {
    // Fills the config's entry for this server from the store before the client exists, so the
    // first hello can already use it. The client receives the config by pointer, so callers
    // declare the config first and it outlives the client.
    QuicCachedStateStorage::GetInstance()->GetStateCacheByServerId(
        server_id_, config->LookupOrCreate(server_id_));
    return std::make_unique<TestUdpClient>(server_.address(), config, server_id_, versions);
  }
  TestUdpServer server_;
  QuicServerId server_id_;
};

TEST_F(UdpHandshakeTest, FreshThenStoredStateThenRequests) {
  QuicCryptoClientConfig first_config(NewTestProofVerifier());
  auto first = Client(&first_config);
  ASSERT_TRUE(first->Connect()) << first->session().error();
  // Without stored state the first hello only fetches the server's config, and the second
  // completes the handshake.
  EXPECT_EQ(first->session().crypto()->num_sent_client_hellos(), 2);
  EXPECT_EQ(first->Request("hello over udp"), "hello over udp");
  EXPECT_EQ(first->Request("size:300000").size(), 300000u);
  // Saving is an explicit step here. The second client has a config of its own, so what the first
  // one learned can reach it only through this store.
  QuicCachedStateStorage::GetInstance()->AddStateCacheByServerId(
      server_id_, *first_config.LookupOrCreate(server_id_));

  QuicCryptoClientConfig second_config(NewTestProofVerifier());
  auto second = Client(&second_config);
  ASSERT_TRUE(second->Connect()) << second->session().error();
  EXPECT_EQ(second->session().crypto()->num_sent_client_hellos(), 1) << "stored state: one hello";
  EXPECT_EQ(second->Request("again"), "again");
}

TEST_F(UdpHandshakeTest, TheServerMustProveTheNameAndTheStoredProofIsCheckedAgain) {
  // The test certificate names 127.0.0.1 and server.example, not this host.
  QuicCryptoClientConfig config(NewTestProofVerifier());
  // Same address and port under another name, so the connection itself works and only the proof
  // can fail. It is built without Client, which would use server_id_.
  const QuicServerId other("wrong.example", server_.address().port());
  TestUdpClient wrong_host(server_.address(), &config, other, {QUIC_VERSION_39});
  EXPECT_FALSE(wrong_host.Connect());
  EXPECT_EQ(wrong_host.session().error(), QUIC_PROOF_INVALID);
  EXPECT_EQ(wrong_host.session().error_details(),
            "Proof invalid: certificate does not match wrong.example");

  QuicCryptoClientConfig first_config(NewTestProofVerifier());
  auto first = Client(&first_config);
  ASSERT_TRUE(first->Connect()) << first->session().error();
  QuicCachedStateStorage::GetInstance()->AddStateCacheByServerId(
      server_id_, *first_config.LookupOrCreate(server_id_));
  // A client trusting another root drops the stored proof, then refuses the server's own.
  static const TestCertificateAuthority other_authority;
  QuicCryptoClientConfig stranger_config(other_authority.NewVerifier());
  // Receives the state stored by the first client, whose proof comes from an authority this
  // verifier does not trust.
  auto stranger = Client(&stranger_config);
  EXPECT_FALSE(stranger->Connect());
  EXPECT_EQ(stranger->session().error(), QUIC_PROOF_INVALID);
  // rfind with position 0 returns 0 only if the text starts with the phrase, so whatever detail
  // follows it is left open.
  EXPECT_EQ(
      stranger->session().error_details().rfind("Proof invalid: certificate chain not trusted", 0),
      0u);
}

TEST_F(UdpHandshakeTest, InchoateHelloWithoutTheMadeUpConfig) {
  const bool saved = FLAGS_quic_enable_fake_0_rtt_handshake;
  FLAGS_quic_enable_fake_0_rtt_handshake = false;
  QuicCryptoClientConfig config(NewTestProofVerifier());
  auto client = Client(&config);
  // The flag is global and is put back before the first assertion, whose early return would
  // otherwise leave it off for later tests. It is therefore off only while the client is being
  // built.
  FLAGS_quic_enable_fake_0_rtt_handshake = saved;
  ASSERT_TRUE(client->Connect()) << client->session().error();
  EXPECT_EQ(client->session().crypto()->num_sent_client_hellos(), 2);
  EXPECT_EQ(client->Request("plain start"), "plain start");
}

TEST_F(UdpHandshakeTest, GatewayRejectionAndVersionNegotiation) {
  server_.set_gateway_rejects(1);
  QuicCryptoClientConfig config(NewTestProofVerifier());
  // The client prefers version 40, but the connection must settle on 39. The same attempt also
  // meets one gateway rejection, which has to be remembered in the cached state.
  auto client = Client(&config, {QUIC_VERSION_40, QUIC_VERSION_39});
  ASSERT_TRUE(client->Connect()) << client->session().error();
  EXPECT_EQ(client->connection()->version(), QUIC_VERSION_39);
  EXPECT_TRUE(config.LookupOrCreate(server_id_)->get_rej_recv_flag());
  EXPECT_EQ(client->Request("via gateway"), "via gateway");
}

}  // namespace
}  // namespace test
}  // namespace net
