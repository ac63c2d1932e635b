/*
 * Feeds stream and reset frames by hand into one end of a connected client and server pair, then
 * checks the session's stream registry, write scheduling, flow-control accounting and buffering.
 * Registry tests call the client session directly and follow with PostProcessAfterData, so the
 * simulated link matters only where a reply has to reach the server. Write tests go the other way,
 * from a stream through the session's checks to the connection. Tests that provoke a connection
 * error build a new pair per case, because a closed connection cannot serve the next one.
 */
#include "quic/core/quic_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quic/core/crypto/crypto_protocol.h"
#include "quic/core/frames/quic_stream_frame.h"
#include "quic/core/tests/quic_session_test_util.h"
#include "quic/crypto/tests/log_capture.h"

namespace net {
namespace test {
namespace {

// The smallest window a peer may announce: LowPeerWindowsCloseTheConnection accepts 61440 and
// closes on 61439. Other tests use it as the limit they step just past.
constexpr QuicStreamOffset kWindow = 61440;

// The client session receiving frames from the server by hand.
class SessionRegistryTest : public ::testing::Test {
 protected:
  // The frame goes straight to the session without crossing the link. The post-processing call
  // belongs to the step, so tests look at the registry after the session has finished with the
  // frame.
  void Frame(QuicStreamId id, QuicStreamOffset offset, const std::string& data, bool fin) {
    QuicStreamFrame frame(id, fin, offset, data);
    session().OnStreamFrame(frame);
    session().PostProcessAfterData();
  }
  void Rst(QuicStreamId id, QuicStreamOffset offset) {
    session().OnRstStream(QuicRstStreamFrame(id, QUIC_STREAM_CANCELLED, offset));
    session().PostProcessAfterData();
  }
  TestSession& session() { return pair_.client(); }
  QuicConnection* connection() { return pair_.sim().client(); }
  SessionPair pair_;
};

TEST_F(SessionRegistryTest, ASessionWithoutItsOwnOutgoingLookupHasNone) {
  crypto_test::LogCapture log;
  // TestSession does not override this lookup, so the base version runs, logs and returns null.
  // The capture has to exist before the call to see the message.
  EXPECT_EQ(session().GetOrCreateOutgoingStream(3, 0), nullptr);
  EXPECT_TRUE(log.Contains("This method should be overrided"));
}

TEST_F(SessionRegistryTest, OutgoingIdsAndAvailablePeerIds) {
  EXPECT_EQ(session().GetNextOutgoingStreamId(), 3u);
  EXPECT_EQ(session().GetNextOutgoingStreamId(), 5u);
  // Even ids belong to the server. Opening 8 first skips 2, 4 and 6, which stay available for the
  // peer to open later.
  Frame(8, 0, "a", false);
  EXPECT_EQ(session().created, std::vector<QuicStreamId>{8});
  EXPECT_EQ(session().GetNumAvailableStreams(), 3u);  // 2, 4, 6
  Frame(4, 0, "b", false);
  EXPECT_EQ(session().created, (std::vector<QuicStreamId>{8, 4}));
  EXPECT_EQ(session().GetNumAvailableStreams(), 2u);
  session().CloseStream(4);
  session().PostProcessAfterData();
  // Offset 1 follows the single byte "b", so this is ordinary late data for stream 4. It must
  // neither recreate the stream nor close the connection.
  Frame(4, 1, "c", false);
  EXPECT_EQ(session().created.size(), 2u) << "a closed id stays closed";
  // Ids 3 and 5 were handed out without activating a stream. The next outgoing id is 7, so 3
  // counts as closed, while 6 is a skipped peer id that can still be opened.
  EXPECT_TRUE(session().IsClosedStream(3)) << "below the next outgoing id";
  EXPECT_FALSE(session().IsClosedStream(6));
  EXPECT_TRUE(connection()->connected());
}

TEST_F(SessionRegistryTest, StreamsAreVisitedInOpeningOrderWithTheNewestFillingAGap) {
  auto order = [&] {
    std::vector<QuicStreamId> ids;
    for (const auto& entry : session().dynamic_streams()) ids.push_back(entry.first);
    return ids;
  };
  // Must be set before the first frame, because an incoming stream copies the flag when it is
  // created.
  session().hold_incoming = true;
  for (QuicStreamId id : {6u, 2u, 4u}) Frame(id, 0, "x", false);
  EXPECT_EQ(order(), (std::vector<QuicStreamId>{6, 2, 4}));
  session().CloseStream(6);
  session().PostProcessAfterData();
  // Stream 4, the last entry, moves into the place 6 left, giving 4, 2 and not 2, 4. Code that
  // closes streams while walking this container has to allow for that move.
  EXPECT_EQ(order(), (std::vector<QuicStreamId>{4, 2}));
}

TEST_F(SessionRegistryTest, PeerErrorsCloseTheConnection) {
  struct Case {
    QuicStreamId id;
    QuicErrorCode error;
  };
  // Opening 2004 first skips 2, 4, up to 2002, which is 1001 ids and one over the limit. Id 7 is
  // odd, so only the client may open it, and a new client session has not.
  const Case cases[] = {
      {2 * 1002, QUIC_TOO_MANY_AVAILABLE_STREAMS},  // 1001 ids skipped, 1000 allowed
      {7, QUIC_INVALID_STREAM_ID},                  // ours, never opened
  };
  for (const Case& c : cases) {
    SessionPair pair;
    QuicStreamFrame frame(c.id, false, 0, base::StringPiece("x"));
    pair.client().OnStreamFrame(frame);
    EXPECT_FALSE(pair.sim().client()->connected()) << c.id;
    EXPECT_EQ(pair.client().error(), c.error) << c.id;
  }
  SessionPair pair;
  pair.client().OnRstStream(QuicRstStreamFrame(1, QUIC_STREAM_CANCELLED, 0));
  EXPECT_EQ(pair.client().error(), QUIC_INVALID_STREAM_ID) << "the crypto stream is not reset";
}

TEST_F(SessionRegistryTest, PeerStreamsPastTheLimitAreRefused) {
  session().set_max_open_incoming_streams(2);
  Frame(2, 0, "a", false);
  Frame(4, 0, "b", false);
  Frame(6, 0, "c", false);
  EXPECT_EQ(session().created, (std::vector<QuicStreamId>{2, 4}));
  EXPECT_TRUE(session().IsClosedStream(6));
  // The refusal is a reset frame sent over the link, so simulated time must pass before the
  // server's log can hold it.
  pair_.Run(100);
  ASSERT_FALSE(pair_.server_frames().resets.empty());
  EXPECT_EQ(pair_.server_frames().resets.back(),
            std::make_pair(QuicStreamId{6}, QUIC_REFUSED_STREAM));
}

TEST_F(SessionRegistryTest, LocallyClosedStreamSettlesItsFinalOffset) {
  Frame(2, 0, std::string(100, 'x'), false);
  session().CloseStream(2);
  session().PostProcessAfterData();
  EXPECT_TRUE(session().HasOpenDynamicStreams()) << "the peer still owes the final offset";
  // Taken after the local close, so the difference below shows just what the final offset adds:
  // 110 minus the 100 bytes already received.
  const QuicByteCount consumed = session().flow_controller()->bytes_consumed();
  Frame(2, 100, std::string(10, 'y'), true);  // final offset 110
  EXPECT_EQ(session().flow_controller()->bytes_consumed(), consumed + 10);
  EXPECT_FALSE(session().HasOpenDynamicStreams());
  EXPECT_TRUE(connection()->connected());
}

TEST_F(SessionRegistryTest, MadeUpFinalOffsetsCloseWithoutWrappingTheCount) {
  // Only 3 bytes arrived, so either offset claims far more than was sent. The consumed count must
  // stay unchanged, since adding such a claim would corrupt the connection-level accounting.
  const QuicStreamOffset offsets[] = {kWindow + 1, UINT64_MAX};
  for (QuicStreamOffset final_offset : offsets) {
    SessionPair pair;
    QuicStreamFrame frame(2, false, 0, base::StringPiece("abc"));
    pair.client().OnStreamFrame(frame);
    pair.client().CloseStream(2);
    pair.client().PostProcessAfterData();
    const QuicByteCount consumed = pair.client().flow_controller()->bytes_consumed();
    pair.client().OnRstStream(QuicRstStreamFrame(2, QUIC_STREAM_CANCELLED, final_offset));
    EXPECT_FALSE(pair.sim().client()->connected()) << final_offset;
    EXPECT_EQ(pair.client().error(), QUIC_FLOW_CONTROL_RECEIVED_TOO_MUCH_DATA);
    EXPECT_EQ(pair.client().flow_controller()->bytes_consumed(), consumed);
  }
}

TEST(SessionWriteTest, OnlyTheCryptoStreamWritesBeforeEncryption) {
  SessionPair pair;
  // The test crypto stream starts out established, so the state before encryption has to be
  // switched on by hand.
  pair.client().crypto()->set_encryption_established(false);
  CollectingStream* stream = pair.client().OpenStream();
  stream->WriteOrBufferData("early", true, nullptr);
  EXPECT_EQ(stream->stream_bytes_written(), 0u);
  EXPECT_EQ(stream->queued_data_bytes(), 5u);
  pair.client().crypto()->set_encryption_established(true);
  // The setter above only changes a flag. This event gives the session its turn to send the five
  // queued bytes and the fin.
  pair.client().OnCryptoHandshakeEvent(QuicSession::ENCRYPTION_READY);
  EXPECT_TRUE(stream->fin_sent());
  EXPECT_EQ(stream->stream_bytes_written(), 5u);
}

// Plain and block writes pass the same two checks before they reach the connection.
TEST(SessionWriteTest, StreamAndBlockWritesShareTheirChecks) {
  struct Case {
    const char* name;
    bool crypto_stream;  // the writer is the crypto stream itself
    bool crypto_id;      // it writes under id 1
    bool encrypted;
    bool consumed;
    bool stays_connected;
  };
  // The two refusals differ: a wrong writer for id 1 is an internal error that closes the
  // connection even when encrypted, while writing too early consumes nothing and leaves the
  // connection open to try again.
  const Case cases[] = {
      {"the crypto stream writes before encryption", true, true, false, true, true},
      {"a data stream under the crypto stream's id", false, true, true, false, false},
      {"a data stream before encryption", false, false, false, false, true},
      {"a data stream after encryption", false, false, true, true, true},
  };
  for (bool block : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (block ? " (block write)" : " (stream write)"));
      SessionPair pair;
      TestSession& session = pair.client();
      CollectingStream* data_stream = session.OpenStream();
      session.crypto()->set_encryption_established(c.encrypted);
      QuicStream* writer = c.crypto_stream ? static_cast<QuicStream*>(session.crypto())
                                           : static_cast<QuicStream*>(data_stream);
      const QuicStreamId id = c.crypto_id ? kCryptoStreamId : data_stream->id();
      char bytes[] = "hi";
      const QuicIOVectorEntry entry{bytes, 2};
      const QuicIOVector iov(&entry, 1, 2);
      const QuicConsumedData result =
          block ? session.WritevBlockData(writer, id, 1, 1, BLOCK_TYPE_P0, iov, 0, 0, NO_FIN, 2)
                : session.WritevData(writer, id, iov, 0, NO_FIN, nullptr);
      EXPECT_EQ(result.bytes_consumed, c.consumed ? 2u : 0u);
      EXPECT_EQ(pair.sim().client()->connected(), c.stays_connected);
      if (!c.stays_connected) EXPECT_EQ(session.error(), QUIC_INTERNAL_ERROR);
    }
  }
}

TEST(SessionWriteTest, CryptoStreamIsServedFirstThenByArrival) {
  SessionPair pair;
  CollectingStream* a = pair.client().OpenStream();
  CollectingStream* b = pair.client().OpenStream();
  QuicWriteBlockedList* list = pair.client().write_blocked_list();
  // The marking order is b, a, crypto, so neither id order nor arrival alone explains the expected
  // result: the crypto stream jumps ahead, and b stays before a.
  pair.client().MarkConnectionLevelWriteBlocked(b->id());
  pair.client().MarkConnectionLevelWriteBlocked(a->id());
  pair.client().MarkConnectionLevelWriteBlocked(kCryptoStreamId);
  EXPECT_TRUE(pair.client().WillingAndAbleToWrite());
  EXPECT_TRUE(pair.client().HasPendingHandshake());
  EXPECT_EQ(list->PopFront(), kCryptoStreamId);
  EXPECT_EQ(list->PopFront(), b->id());
  EXPECT_EQ(list->PopFront(), a->id());
}

TEST(SessionWriteTest, BusyLoopIsCountedAndProgressResetsIt) {
  SessionPair pair;
  CollectingStream* stream = pair.client().OpenStream();
  for (int i = 0; i < 21; ++i) {
    pair.client().MarkConnectionLevelWriteBlocked(stream->id());
    pair.client().OnCanWrite();  // nothing queued: no progress
  }
  EXPECT_EQ(stream->busy_counter(), 21u);
  stream->WriteOrBufferData("x", false, nullptr);
  EXPECT_EQ(stream->busy_counter(), 0u);
}

TEST(SessionWriteTest, LowPeerWindowsCloseTheConnection) {
  struct Case {
    QuicTag tag;
    uint32_t window;
    bool closes;
  };
  const Case cases[] = {
      {kSFCW, 61439, true}, {kSFCW, 61440, false}, {kCFCW, 61439, true}, {kCFCW, 61440, false}};
  for (const Case& c : cases) {
    SessionPair pair;
    CryptoHandshakeMessage hello;
    QuicConfig peer;
    peer.ToHandshakeMessage(&hello);
    // The tag is overwritten after the whole config is serialized, so just one window differs from
    // a valid hello. Parsing accepts even the low value; it is OnConfigNegotiated that closes the
    // connection.
    hello.SetValue(c.tag, c.window);
    std::string detail;
    ASSERT_EQ(pair.client().config()->ProcessPeerHello(hello, SERVER_HELLO, &detail), QUIC_NO_ERROR)
        << detail;
    pair.client().OnConfigNegotiated();
    EXPECT_EQ(pair.sim().client()->connected(), !c.closes) << c.window;
    if (c.closes) EXPECT_EQ(pair.client().error(), QUIC_FLOW_CONTROL_INVALID_WINDOW);
  }
}

// A larger peer window lets a blocked send-only stream finish, and finishing closes it: the
// session must survive streams closing while it hands the window to each of them.
TEST(SessionWriteTest, StreamsClosingUnderANewPeerWindowAreSafe) {
  QuicConfig wide_session;
  // Three streams of 61540 bytes need 184620 in total, well under 614400, so the stream windows
  // are what block and not the session window.
  wide_session.SetInitialSessionFlowControlWindowToSend(10 * kWindow);
  SessionPair pair({}, wide_session);
  pair.server().hold_incoming = true;  // no window updates: the client stays blocked
  TestSession& session = pair.client();
  session.flow_controller()->UpdateSendWindowOffset(10 * kWindow);
  std::vector<QuicStreamId> ids;
  for (int i = 0; i < 3; ++i) {
    CollectingStream* stream = session.OpenStream();
    stream->CloseReadSide();  // send-only: the fin closes it
    // With a stream window of 61440, the last 100 bytes and the fin stay queued until the window
    // grows.
    stream->WriteOrBufferData(std::string(kWindow + 100, 'x'), true, nullptr);
    ids.push_back(stream->id());
  }
  auto all_blocked = [&] {
    for (QuicStreamId id : ids) {
      QuicStream* stream = session.GetStream(id);
      if (stream == nullptr || !stream->flow_controller()->IsBlocked()) return false;
    }
    return true;
  };
  // The wait can also end at its time limit, so the loop below asserts the blocked state for each
  // stream.
  pair.sim().RunUntil(all_blocked, QuicTime::Delta::FromSeconds(10));
  for (QuicStreamId id : ids) {
    QuicStream* stream = session.GetStream(id);
    ASSERT_NE(stream, nullptr) << id;
    ASSERT_TRUE(stream->flow_controller()->IsBlocked()) << id;
  }
  // Everything sent so far acknowledged: the connection may write at once.
  pair.sim().RunFor(QuicTime::Delta::FromSeconds(1));
  CryptoHandshakeMessage hello;
  QuicConfig peer;
  peer.SetInitialStreamFlowControlWindowToSend(2 * kWindow);
  peer.ToHandshakeMessage(&hello);
  std::string detail;
  ASSERT_EQ(session.config()->ProcessPeerHello(hello, SERVER_HELLO, &detail), QUIC_NO_ERROR)
      << detail;
  // The new window of 122880 covers 61540, so each stream sends its rest and closes during this
  // call. Closing 3 can move 7 into its place, and a naive walk would then miss 7; the null checks
  // below would show that.
  session.OnConfigNegotiated();
  for (QuicStreamId id : ids) EXPECT_EQ(session.GetStream(id), nullptr) << id;
  session.PostProcessAfterData();
  EXPECT_TRUE(pair.sim().client()->connected());
}

TEST(SessionWriteTest, FirstCloseErrorWins) {
  SessionPair pair;
  pair.sim().client()->CloseConnection(QUIC_PEER_GOING_AWAY, "first", CLOSE_SILENTLY);
  // The session already learned of the first close through the connection, so this later report
  // must not replace the stored error.
  pair.client().OnConnectionClosed(QUIC_INTERNAL_ERROR, "second",
                                   ConnectionCloseSource::CLOSED_BY_SELF);
  EXPECT_EQ(pair.client().error(), QUIC_PEER_GOING_AWAY);
}

// Unread data is bounded by the windows alone: three streams each hold 16 MiB at once, and all
// of it is read afterwards.
TEST(SessionBufferTest, UnreadDataIsBoundedByTheWindowsAlone) {
  const QuicStreamOffset stream_window = 16 * 1024 * 1024;
  QuicConfig config;
  config.SetInitialStreamFlowControlWindowToSend(stream_window);
  // Three full streams hold 48 MiB, which fits in 64 MiB, so the session window does not
  // interfere.
  config.SetInitialSessionFlowControlWindowToSend(64 * 1024 * 1024);
  SessionPair pair(QuicConnectionSimulator::Options(), config);
  pair.server().hold_incoming = true;
  const std::string chunk(60000, 'z');
  const QuicStreamId ids[] = {3, 5, 7};
  for (QuicStreamId id : ids) {
    for (QuicStreamOffset offset = 0; offset < stream_window; offset += chunk.size()) {
      // 16 MiB is not a multiple of 60000: after 279 full chunks, 37216 bytes remain. Trimming the
      // last chunk fills the window exactly without overrunning it.
      const size_t n = std::min<QuicStreamOffset>(chunk.size(), stream_window - offset);
      QuicStreamFrame frame(id, false, offset, base::StringPiece(chunk.data(), n));
      pair.server().OnStreamFrame(frame);
    }
  }
  ASSERT_TRUE(pair.sim().server()->connected()) << pair.server().error_details();
  for (QuicStreamId id : ids) {
    CollectingStream* in = pair.server().stream(id);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->sequencer()->NumBytesBuffered(), stream_window) << id;
  }
  // This affects only streams created later; the three existing ones keep their own hold until
  // Release.
  pair.server().hold_incoming = false;
  for (QuicStreamId id : ids) {
    CollectingStream* in = pair.server().stream(id);
    in->Release();
    EXPECT_EQ(in->received.size(), stream_window) << id;
  }
  EXPECT_TRUE(pair.sim().server()->connected());
}

}  // namespace
}  // namespace test
}  // namespace net
