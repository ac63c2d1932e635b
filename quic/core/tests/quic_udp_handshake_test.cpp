// Handshakes and requests over real loopback UDP, the server on its own thread.
#include <gtest/gtest.h>

#include "quic/core/crypto/quic_cached_state_storage.h"
#include "quic/core/quic_flags.h"
#include "quic/test_tools/test_udp_endpoints.h"

namespace net {
namespace test {
namespace {

class UdpHandshakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QuicCachedStateStorage::Destroy();
    ASSERT_TRUE(server_.Start());
    server_id_ = QuicServerId("127.0.0.1", server_.address().port());
  }
  void TearDown() override {
    server_.Stop();
    QuicCachedStateStorage::Destroy();
  }
  // A client whose cached state comes from the process-wide store.
  std::unique_ptr<TestUdpClient> Client(QuicCryptoClientConfig* config,
                                        QuicVersionVector versions = {QUIC_VERSION_39}) {
    QuicCachedStateStorage::GetInstance()->GetStateCacheByServerId(
        server_id_, config->LookupOrCreate(server_id_));
    return std::make_unique<TestUdpClient>(server_.address(), config, server_id_, versions);
  }
  TestUdpServer server_;
  QuicServerId server_id_;
};

TEST_F(UdpHandshakeTest, FreshThenStoredStateThenRequests) {
  QuicCryptoClientConfig first_config;
  auto first = Client(&first_config);
  ASSERT_TRUE(first->Connect()) << first->session().error();
  EXPECT_EQ(first->session().crypto()->num_sent_client_hellos(), 2);
  EXPECT_EQ(first->Request("hello over udp"), "hello over udp");
  EXPECT_EQ(first->Request("size:300000").size(), 300000u);
  QuicCachedStateStorage::GetInstance()->AddStateCacheByServerId(
      server_id_, *first_config.LookupOrCreate(server_id_));

  QuicCryptoClientConfig second_config;
  auto second = Client(&second_config);
  ASSERT_TRUE(second->Connect()) << second->session().error();
  EXPECT_EQ(second->session().crypto()->num_sent_client_hellos(), 1) << "stored state: one hello";
  EXPECT_EQ(second->Request("again"), "again");
}

TEST_F(UdpHandshakeTest, InchoateHelloWithoutTheMadeUpConfig) {
  const bool saved = FLAGS_quic_enable_fake_0_rtt_handshake;
  FLAGS_quic_enable_fake_0_rtt_handshake = false;
  QuicCryptoClientConfig config;
  auto client = Client(&config);
  FLAGS_quic_enable_fake_0_rtt_handshake = saved;
  ASSERT_TRUE(client->Connect()) << client->session().error();
  EXPECT_EQ(client->session().crypto()->num_sent_client_hellos(), 2);
  EXPECT_EQ(client->Request("plain start"), "plain start");
}

TEST_F(UdpHandshakeTest, GatewayRejectionAndVersionNegotiation) {
  server_.set_gateway_rejects(1);
  QuicCryptoClientConfig config;
  auto client = Client(&config, {QUIC_VERSION_40, QUIC_VERSION_39});
  ASSERT_TRUE(client->Connect()) << client->session().error();
  EXPECT_EQ(client->connection()->version(), QUIC_VERSION_39);
  EXPECT_TRUE(config.LookupOrCreate(server_id_)->get_rej_recv_flag());
  EXPECT_EQ(client->Request("via gateway"), "via gateway");
}

}  // namespace
}  // namespace test
}  // namespace net
