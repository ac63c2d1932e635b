#include "quic/core/quic_client_block_session.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "quic/core/crypto/quic_cached_state_storage.h"
#include "quic/core/frames/quic_stream_frame.h"
#include "quic/core/quic_block_stream.h"
#include "quic/core/quic_flags.h"
#include "quic/core/tests/handshake_pair.h"

namespace net {
namespace test {
namespace {

// Remembers, for every stream it closes, whether closing it sent a reset.
class RecordingClient : public BlockClient {
 public:
  using BlockClient::BlockClient;
  std::map<QuicStreamId, bool> reset_on_close;

 protected:
  void CloseStreamInner(QuicStreamId id, bool locally_reset) override {
    const size_t before = closed_streams().size();
    BlockClient::CloseStreamInner(id, locally_reset);
    if (closed_streams().size() > before) reset_on_close[id] = closed_streams().back()->rst_sent();
  }
};

QuicConfig ClientConfig(bool unidirectional) {
  QuicConfig config;
  if (unidirectional) config.EnableUnidirectionalStream();
  return config;
}

class ClientBlockSessionTest : public ::testing::Test {
 protected:
  void SetUp() override { QuicCachedStateStorage::Destroy(); }
  void TearDown() override {
    FLAGS_quic_reloadable_flag_quic_refactor_stream_creation = false;
    QuicCachedStateStorage::Destroy();
  }
};

// A one-way stream is finished from the start in the direction it never uses: an answer stream
// owes the server no reset when it closes, and an outgoing block stream expects no data.
TEST_F(ClientBlockSessionTest, OneWayStreamsAreFinishedInTheirUnusedDirection) {
  for (bool unidirectional : {true, false}) {
    SCOPED_TRACE(unidirectional ? "unidirectional streams" : "two-way streams");
    HandshakePair<RecordingClient> pair(Unencrypted(), ClientConfig(unidirectional));
    ASSERT_TRUE(pair.Connect());
    RecordingClient& client = pair.client();

    QuicStream* block = client.CreateOutgoingDynamicStream(3, 1);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->fin_received(), unidirectional);
    QuicStream* request = client.CreateOutgoingDynamicStream(3, 0);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->fin_received(), unidirectional);

    client.OnStreamFrame(QuicStreamFrame(2, true, 0, base::StringPiece("answer")));
    ASSERT_EQ(client.reset_on_close.count(2), 1u) << "the answer stream closed at its fin";
    EXPECT_EQ(client.reset_on_close[2], !unidirectional);
    client.PostProcessAfterData();
    EXPECT_TRUE(client.connection()->connected());
  }
}

// Stream 1 is whatever CreateQuicCryptoStream makes.
class CountingCryptoClient : public QuicClientBlockSession {
 public:
  CountingCryptoClient(QuicConnection* connection, QuicCryptoClientConfig* crypto_config)
      : QuicClientBlockSession(QuicConfig(), connection, TestServerId(), crypto_config, nullptr,
                               false) {
    Initialize();
  }
  std::unique_ptr<QuicCryptoClientStream> CreateQuicCryptoStream() override {
    std::unique_ptr<QuicCryptoClientStream> stream =
        QuicClientBlockSession::CreateQuicCryptoStream();
    made.push_back(stream.get());
    return stream;
  }
  std::vector<const QuicCryptoClientStream*> made;
};

TEST_F(ClientBlockSessionTest, InitializeInstallsTheCryptoStreamItsFactoryMakes) {
  QuicConnectionSimulator sim(Unencrypted());
  QuicCryptoClientConfig crypto_config(NewTestProofVerifier());
  CountingCryptoClient client(sim.client(), &crypto_config);
  ASSERT_EQ(client.made.size(), 1u);
  EXPECT_EQ(client.made[0], client.GetCryptoStream());
  EXPECT_EQ(client.GetStream(kCryptoStreamId), client.GetMutableCryptoStream());
  sim.client()->SetSessionNotifier(nullptr);
  sim.client()->set_visitor(&sim.client_session());
}

TEST_F(ClientBlockSessionTest, AnOutgoingStreamIsLookedUpAmongTheDataStreamsOnly) {
  HandshakePair<RecordingClient> pair(Unencrypted(), ClientConfig(true));
  ASSERT_TRUE(pair.Connect());
  RecordingClient& client = pair.client();
  QuicStream* block = client.GetOrCreateOutgoingStream(kCryptoStreamId, 1);
  ASSERT_NE(block, nullptr);
  EXPECT_NE(block, client.GetMutableCryptoStream());
  EXPECT_TRUE(block->is_block_stream());
  EXPECT_EQ(block->id(), 3u);
  EXPECT_EQ(client.GetOrCreateOutgoingStream(3, 1), block) << "the active stream is reused";
}

// With the refactor flag set, peer streams and session-made streams take the alternative path.
TEST_F(ClientBlockSessionTest, TheRefactorFlagUsesTheAlternativeCreationPath) {
  HandshakePair<RecordingClient> pair(Unencrypted(), ClientConfig(true));
  ASSERT_TRUE(pair.Connect());
  RecordingClient& client = pair.client();
  FLAGS_quic_reloadable_flag_quic_refactor_stream_creation = true;

  // Only a block stream is handed back; a request stream is made all the same.
  EXPECT_EQ(client.MaybeCreateOutgoingDynamicStream(3, 0), nullptr);
  EXPECT_NE(client.GetStream(3), nullptr);
  QuicStream* block = client.MaybeCreateOutgoingDynamicStream(3, 1);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->id(), 5u);
  EXPECT_TRUE(block->is_block_stream());

  // A peer stream is made by the session itself, not by the one-way creation of the client.
  client.OnStreamFrame(QuicStreamFrame(2, false, 0, base::StringPiece("abc")));
  QuicStream* incoming = client.GetStream(2);
  ASSERT_NE(incoming, nullptr);
  EXPECT_FALSE(incoming->is_block_stream());
  EXPECT_FALSE(incoming->fin_sent()) << "not marked one-way as the client's own creation marks it";

  // Past the open-incoming limit the peer's stream is refused with a reset.
  client.set_max_open_incoming_streams(1);
  client.OnStreamFrame(QuicStreamFrame(4, false, 0, base::StringPiece("abc")));
  client.PostProcessAfterData();
  EXPECT_EQ(client.GetStream(4), nullptr);
  EXPECT_TRUE(client.IsClosedStream(4));
  EXPECT_TRUE(client.connection()->connected());
}

}  // namespace
}  // namespace test
}  // namespace net
