#include "quic/core/quic_block_stream.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "quic/core/quic_client_block_session.h"
#include "quic/core/tests/handshake_pair.h"
#include "quic/crypto/tests/log_capture.h"

namespace net {
namespace test {
namespace {

// Block payloads name their block: "D<id>:" for data, "F<id>:" for its FEC copy, then padding.
std::string Payload(char kind, uint32_t id, size_t size = 200) {
  std::string s = kind + std::to_string(id) + ":";
  s.resize(size, static_cast<char>('a' + id % 26));
  return s;
}

struct DeliveredBlock {
  uint32_t id;
  bool fec;
};

std::vector<DeliveredBlock> Parse(const std::vector<std::string>& blocks) {
  std::vector<DeliveredBlock> out;
  for (const std::string& b : blocks) {
    out.push_back({static_cast<uint32_t>(std::stoul(b.substr(1))), b[0] == 'F'});
  }
  return out;
}

std::vector<uint32_t> Ids(const std::vector<DeliveredBlock>& blocks) {
  std::vector<uint32_t> ids;
  for (const DeliveredBlock& b : blocks) ids.push_back(b.id);
  return ids;
}

class BlockStreamTest : public ::testing::Test {
 protected:
  explicit BlockStreamTest(LinkOptions link = LinkOptions()) : pair_(Options(link)) {
    sim().set_drop_filter([this](const LinkRecord& r) {
      if (!r.from_client) return false;
      ++client_datagrams_;
      return drop_ || (drop_every_ != 0 && client_datagrams_ % drop_every_ == 0);
    });
  }
  static QuicConnectionSimulator::Options Options(LinkOptions link) {
    QuicConnectionSimulator::Options options = Unencrypted();
    options.link = link;
    options.link.one_way_delay = QuicTime::Delta::FromMilliseconds(10);
    return options;
  }
  QuicConnectionSimulator& sim() { return pair_.sim(); }
  QuicBlockStream* OpenStream() {
    auto* stream = static_cast<QuicBlockStream*>(pair_.client().CreateOutgoingDynamicStream(3, 1));
    EXPECT_NE(stream, nullptr);
    return stream;
  }
  // Sends one block, its first transmission lost when `lose`.
  void Send(QuicBlockStream* stream, uint32_t id, QuicBlockType type, bool lose, bool fin = false,
            bool with_fec = false) {
    drop_ = lose;
    if (with_fec) {
      EXPECT_TRUE(stream->SendRequest(Payload('D', id), Payload('F', id, 120), fin));
    } else {
      EXPECT_TRUE(stream->SendRequest(Payload('D', id), type, fin));
    }
    drop_ = false;
    sim().RunFor(QuicTime::Delta::FromMilliseconds(5));
  }

  HandshakePair<BlockClient> pair_;
  bool drop_ = false;
  uint64_t drop_every_ = 0;
  uint64_t client_datagrams_ = 0;
};

// A side closes with the block stream's own lines; the second side closes the stream.
TEST_F(BlockStreamTest, ClosingTheLastSideLogsTheBlockStreamsLines) {
  ASSERT_TRUE(pair_.Connect());
  QuicBlockStream* stream = OpenStream();
  ASSERT_NE(stream, nullptr);
  ASSERT_TRUE(stream->read_side_closed()) << "an outgoing stream only sends";
  const std::string id = std::to_string(stream->id());
  const int previous = logging::GetMinLogLevel();
  logging::SetMinLogLevel(-1);
  crypto_test::LogCapture log;
  stream->CloseWriteSide();
  logging::SetMinLogLevel(previous);
  EXPECT_TRUE(log.Contains("Client: Done writing to block stream " + id));
  EXPECT_TRUE(log.Contains("Client: Closing block stream " + id));
  EXPECT_FALSE(log.Contains("Done writing to stream ")) << "the plain stream's line";
  EXPECT_TRUE(pair_.client().IsClosedStream(stream->id()));
}

TEST_F(BlockStreamTest, BlocksAreNumberedAndSequencedByType) {
  ASSERT_TRUE(pair_.Connect());
  QuicBlockStream* stream = OpenStream();
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->id(), 3u);
  EXPECT_TRUE(stream->read_side_closed()) << "an outgoing stream only sends";
  struct Step {
    QuicBlockType type;
    uint32_t id;
    uint32_t sequence;
  };
  const std::vector<Step> steps = {{BLOCK_TYPE_P0, 1, 1},
                                   {BLOCK_TYPE_P1, 2, 1},
                                   {BLOCK_TYPE_P0, 3, 2},
                                   {BLOCK_TYPE_P1, 4, 2},
                                   {BLOCK_TYPE_P1, 5, 2}};
  for (const Step& step : steps) {
    EXPECT_TRUE(stream->SendRequest(Payload('D', step.id), step.type, false));
    EXPECT_EQ(stream->last_block_id(), step.id);
    EXPECT_EQ(stream->last_p0_block_sequence(),
              step.type == BLOCK_TYPE_P0 ? step.sequence : step.sequence);
  }
  EXPECT_FALSE(stream->SendRequest("", BLOCK_TYPE_P0, false)) << "empty block without fin";
  EXPECT_TRUE(stream->SendRequest(Payload('D', 6), BLOCK_TYPE_P0, true));
  EXPECT_FALSE(stream->SendRequest(Payload('D', 7), BLOCK_TYPE_P0, false)) << "after the fin";
  sim().RunFor(QuicTime::Delta::FromMilliseconds(200));
  EXPECT_EQ(Ids(Parse(pair_.server().blocks)), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
  // Every block acknowledged with the fin queued: the write side closed, the stream went.
  EXPECT_TRUE(pair_.client().IsClosedStream(3));
}

TEST_F(BlockStreamTest, AP1RequestBeforeTheHandshakeIsConfirmedBecomesP0) {
  // Encryption established on the first hello is enough to open a stream; confirmation comes
  // with the server's hello.
  ASSERT_TRUE(pair_.client().crypto()->CryptoConnect());
  sim().RunUntil([&] { return pair_.client().IsEncryptionEstablished(); },
                 QuicTime::Delta::FromSeconds(1));
  if (pair_.client().IsCryptoHandshakeConfirmed()) GTEST_SKIP() << "confirmed at once";
  QuicBlockStream* stream = OpenStream();
  ASSERT_NE(stream, nullptr);
  EXPECT_TRUE(stream->SendRequest(Payload('D', 1), BLOCK_TYPE_P1, false));
  EXPECT_EQ(stream->last_p0_block_sequence(), 1u);
}

// Hand-worked cases: which blocks are lost on their first transmission, and what the server's
// application gets. P0 blocks are retransmitted until they arrive; P1 blocks are not, and the
// blocks after a lost one go ahead once the 20 ms waiting limit passed.
TEST_F(BlockStreamTest, LossPatternsDeliverInOrderAndGiveUpOnlyP1Blocks) {
  ASSERT_TRUE(pair_.Connect());
  struct Case {
    const char* name;
    std::vector<QuicBlockType> types;
    std::set<uint32_t> lost;
    std::vector<uint32_t> delivered;
  };
  const QuicBlockType P0 = BLOCK_TYPE_P0, P1 = BLOCK_TYPE_P1;
  const std::vector<Case> cases = {
      {"no loss", {P0, P1, P1, P0, P1}, {}, {1, 2, 3, 4, 5}},
      {"lost P1 in the middle", {P0, P1, P1, P0, P1}, {2}, {1, 3, 4, 5}},
      {"two lost P1 of one P0", {P0, P1, P1, P1, P0}, {2, 3}, {1, 4, 5}},
      {"lost P0 comes again", {P0, P0, P0, P0}, {2}, {1, 2, 3, 4}},
      {"lost first P0", {P0, P1, P0}, {1}, {1, 2, 3}},
      {"lost P0 and the P1 after it", {P0, P0, P1, P0}, {2, 3}, {1, 2, 4}},
      {"lost last P1", {P0, P1, P0, P1}, {4}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pair_.server().blocks.clear();
    QuicBlockStream* stream = OpenStream();
    ASSERT_NE(stream, nullptr);
    for (uint32_t i = 0; i < c.types.size(); ++i) {
      Send(stream, i + 1, c.types[i], c.lost.count(i + 1) != 0, i + 1 == c.types.size());
    }
    sim().RunFor(QuicTime::Delta::FromSeconds(2));
    EXPECT_EQ(Ids(Parse(pair_.server().blocks)), c.delivered);
    ASSERT_TRUE(pair_.connected());
  }
}

// Random and burst losses with FEC copies: every P0 block is delivered, in order, as itself or
// as its FEC copy, and the FEC machinery ran once the loss predictor saw losses.
TEST_F(BlockStreamTest, RandomAndBurstLossWithFecDeliversEveryBlockInOrder) {
  ASSERT_TRUE(pair_.Connect());
  struct Case {
    const char* name;
    uint64_t drop_every;
    std::set<uint32_t> burst;
  };
  const std::vector<Case> cases = {
      {"every 10th datagram", 10, {}},
      {"every 4th datagram", 4, {}},
      {"a burst of five blocks", 0, {20, 21, 22, 23, 24}},
  };
  AdaptiveBlockFecAlgorithm fec;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pair_.server().blocks.clear();
    QuicBlockStream* stream = OpenStream();
    ASSERT_NE(stream, nullptr);
    stream->set_fec_algorithm(&fec);
    drop_every_ = c.drop_every;
    constexpr uint32_t kBlocks = 40;
    for (uint32_t id = 1; id <= kBlocks; ++id) {
      Send(stream, id, BLOCK_TYPE_P0, c.burst.count(id) != 0, id == kBlocks, true);
    }
    drop_every_ = 0;
    sim().RunFor(QuicTime::Delta::FromSeconds(5));
    const std::vector<DeliveredBlock> delivered = Parse(pair_.server().blocks);
    std::vector<uint32_t> expected;
    for (uint32_t id = 1; id <= kBlocks; ++id) expected.push_back(id);
    EXPECT_EQ(Ids(delivered), expected);
    size_t copies = 0;
    for (const DeliveredBlock& b : delivered) copies += b.fec;
    RecordProperty(std::string(c.name) + " delivered as FEC copies", static_cast<int>(copies));
    EXPECT_GT(copies, 0u) << "FEC copies stood in for lost blocks";
    ASSERT_TRUE(pair_.connected());
  }
  const QuicConnectionStats& stats = pair_.sim().client()->GetStats();
  EXPECT_GT(stats.fec_block_sent, 0u) << "losses raised the predicted order";
}

// The peer's frames against the receive window: a frame counts as consumed up to its end at once,
// and data past the window then closes the connection; an FEC copy, which its sender writes
// whatever its window, may reach past it.
TEST_F(BlockStreamTest, ReceivedBlockFramesAreCheckedAgainstTheWindow) {
  ASSERT_TRUE(pair_.Connect());
  TestServerSession& server = pair_.server();
  const std::string bytes(1000, 'x');
  QuicBlockStreamFrame first(1, BLOCK_TYPE_P0, 3, 1, true, false, 0, 0, bytes);
  server.OnBlockStreamFrame(first);
  auto* stream = static_cast<QuicBlockStream*>(server.GetStream(3));
  ASSERT_NE(stream, nullptr);
  ASSERT_TRUE(stream->is_block_stream());
  const QuicStreamOffset window = stream->flow_controller()->receive_window_offset();
  QuicBlockStreamFrame fec(2, BLOCK_TYPE_FEC, 3, 2, true, false, 0, window - 10, bytes);
  server.OnBlockStreamFrame(fec);
  EXPECT_TRUE(sim().server()->connected());
  EXPECT_EQ(stream->flow_controller()->highest_received_offset(), 1000u);
  QuicBlockStreamFrame past(3, BLOCK_TYPE_P1, 3, 1, true, false, 0, window - 10, bytes);
  server.OnBlockStreamFrame(past);
  EXPECT_FALSE(sim().server()->connected());
  EXPECT_EQ(stream->flow_controller()->bytes_consumed(), window + 990) << "counted first";
}

// Frames that stay inside each stream's window but together pass the connection's: the close is
// the violation's, and that is what the peer is told.
TEST_F(BlockStreamTest, DataPastTheConnectionWindowClosesWithTheViolation) {
  ASSERT_TRUE(pair_.Connect());
  // The client's own streams 3 and 5, so that what the server says of them is no error.
  ASSERT_EQ(OpenStream()->id(), 3u);
  ASSERT_EQ(OpenStream()->id(), 5u);
  TestServerSession& server = pair_.server();
  const std::string bytes(1000, 'x');
  server.OnBlockStreamFrame(QuicBlockStreamFrame(1, BLOCK_TYPE_P0, 3, 1, true, false, 0, 0, bytes));
  auto* stream = static_cast<QuicBlockStream*>(server.GetStream(3));
  ASSERT_NE(stream, nullptr);
  const QuicStreamOffset stream_window = stream->flow_controller()->receive_window_offset();
  const QuicStreamOffset connection_window = server.flow_controller()->receive_window_offset();
  ASSERT_GT(1000 + stream_window - 10, connection_window);
  server.OnBlockStreamFrame(
      QuicBlockStreamFrame(1, BLOCK_TYPE_P0, 5, 1, true, false, 0, stream_window - 1010, bytes));
  EXPECT_FALSE(sim().server()->connected());
  EXPECT_EQ(server.error(), QUIC_FLOW_CONTROL_RECEIVED_TOO_MUCH_DATA);
  EXPECT_EQ(server.error_details(), "Flow control violation after increasing offset");
  sim().RunFor(QuicTime::Delta::FromMilliseconds(50));
  EXPECT_FALSE(sim().client()->connected());
  EXPECT_EQ(pair_.client().error(), QUIC_FLOW_CONTROL_RECEIVED_TOO_MUCH_DATA);
  EXPECT_EQ(pair_.client().error_details(), "Flow control violation after increasing offset");
}

TEST_F(BlockStreamTest, ABlockFrameEndingPastTheLargestOffsetClosesTheConnection) {
  ASSERT_TRUE(pair_.Connect());
  const std::string bytes(100, 'x');
  QuicBlockStreamFrame frame(1, BLOCK_TYPE_P0, 3, 1, true, false, 0, ~uint64_t{0} - 50, bytes);
  pair_.server().OnBlockStreamFrame(frame);
  EXPECT_FALSE(sim().server()->connected());
}

TEST_F(BlockStreamTest, OutgoingStreamsNeedEncryptionAndFollowTheKind) {
  EXPECT_EQ(pair_.client().CreateOutgoingDynamicStream(3, 0), nullptr);
  ASSERT_TRUE(pair_.Connect());
  QuicStream* request = pair_.client().CreateOutgoingDynamicStream(3, 0);
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->id(), 3u);
  EXPECT_FALSE(request->is_block_stream());
  EXPECT_TRUE(request->read_side_closed());
  QuicStream* block = pair_.client().CreateOutgoingDynamicStream(3, 1);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->id(), 5u);
  EXPECT_TRUE(block->is_block_stream());
  EXPECT_EQ(pair_.client().GetOrCreateOutgoingStream(5, 1), block);
  QuicStream* other = pair_.client().GetOrCreateOutgoingStream(99, 1);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->id(), 7u) << "the next outgoing id, not the one asked for";
}

}  // namespace
}  // namespace test
}  // namespace net
