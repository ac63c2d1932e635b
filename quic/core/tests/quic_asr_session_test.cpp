/*
 * Runs client sessions that send requests and collect whole answers after a real handshake with
 * the test server. Some tests go the full way: SendRequest writes, the simulator carries the
 * packets, the server answers on a stream of its own, and the text lands in the client's
 * `answers`. Others hand frames, resets or raw bytes straight to the client session and then call
 * PostProcessAfterData themselves. Connect has to succeed first in each test.
 */
#include "quic/core/quic_asr_session.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "quic/core/crypto/quic_cached_state_storage.h"
#include "quic/core/tests/handshake_pair.h"
#include "quic/crypto/tests/log_capture.h"
#include "quic/test_tools/quic_connection_simulator.h"
#include "quic/test_tools/test_sessions.h"

namespace net {
namespace test {
namespace {

QuicConfig ClientConfig(bool unidirectional) {
  QuicConfig config;
  if (unidirectional) config.EnableUnidirectionalStream();
  return config;
}

// A request client and the test server answering on streams of its own, after a real
// handshake.
class AsrPair : public HandshakePair<AsrClientSession> {
 public:
  explicit AsrPair(bool unidirectional = true)
      : HandshakePair(Unencrypted(), ClientConfig(unidirectional)) {
    server().answer_on_new_stream = true;
  }
  bool Connected() { return connected(); }
  // The wait also ends on a disconnect or after 30 simulated seconds, and the outcome is not
  // returned. Callers therefore have to check the number of answers themselves.
  void RunUntilAnswers(size_t n) {
    sim().RunUntil([&] { return client().answers.size() >= n || !connected(); },
                   QuicTime::Delta::FromSeconds(30));
  }
};

class AsrSessionTest : public ::testing::Test {
 protected:
  // The storage is process-wide, so it is destroyed before and after each test to keep one
  // handshake's cached state out of the next.
  void SetUp() override { QuicCachedStateStorage::Destroy(); }
  void TearDown() override { QuicCachedStateStorage::Destroy(); }
};

TEST_F(AsrSessionTest, RequestsAndWholeAnswersOverTheTestServer) {
  AsrPair pair;
  ASSERT_TRUE(pair.Connect());
  uint64_t sent = 0;
  // The `true` asks for a fin with the data, and `sent` receives the number of bytes taken. The
  // stream is inspected before the simulator runs again, while the closed object can still be
  // read.
  QuicAsrClientStream* stream = pair.client().SendRequest("0123456789", true, &sent);
  const QuicStreamId id = stream->id();
  EXPECT_EQ(1u, id % 2) << "the client opens odd ids";
  EXPECT_EQ(10u, sent);
  // Send-only and its fin out: closed at once, without a reset.
  EXPECT_TRUE(stream->write_side_closed());
  EXPECT_FALSE(stream->rst_sent());
  EXPECT_EQ(0u, pair.client().GetNumOpenOutgoingStreams());
  pair.RunUntilAnswers(1);
  ASSERT_EQ(1u, pair.client().answers.size());
  EXPECT_EQ("0123456789", pair.client().answers[0]);

  // An answer of many frames reaches the session once, whole, after its fin.
  pair.client().SendRequest("size:200000", true, &sent);
  pair.RunUntilAnswers(2);
  // The extra half second gives a second delivery of the same answer time to show up. Without it
  // the count of 2 would be checked the moment it was reached.
  pair.sim().RunFor(QuicTime::Delta::FromMilliseconds(500));
  ASSERT_EQ(2u, pair.client().answers.size());
  EXPECT_EQ(AnsweringStream::AnswerFor("size:200000"), pair.client().answers[1]);
  EXPECT_EQ(2, pair.server().requests_answered());
  EXPECT_TRUE(pair.Connected());
  EXPECT_EQ(0u, pair.client().GetNumActiveStreams());
}

TEST_F(AsrSessionTest, WithoutUnidirectionalStreamsARequestCountsUntilTheServerSettlesIt) {
  AsrPair pair(false);
  ASSERT_TRUE(pair.Connect());
  uint64_t sent = 0;
  const QuicStreamId id = pair.client().SendRequest("abc", true, &sent)->id();
  // The stream can no longer be found by id, yet it still uses one of the open outgoing slots. The
  // slot is released when the server's side is settled, here by a reset without error and with
  // final offset 0.
  EXPECT_EQ(nullptr, pair.client().GetStream(id));
  EXPECT_EQ(1u, pair.client().GetNumOpenOutgoingStreams());
  pair.client().OnRstStream(QuicRstStreamFrame(id, QUIC_STREAM_NO_ERROR, 0));
  EXPECT_EQ(0u, pair.client().GetNumOpenOutgoingStreams());
  EXPECT_TRUE(pair.Connected());
}

TEST_F(AsrSessionTest, AnEmptyRequestWritesNothing) {
  AsrPair pair;
  ASSERT_TRUE(pair.Connect());
  const size_t before = pair.sim().traffic().size();
  // Starts at 1 so that the 0 expected below proves SendRequest wrote to it.
  uint64_t sent = 1;
  QuicAsrClientStream* stream = pair.client().SendRequest("", true, &sent);
  EXPECT_EQ(0u, sent);
  // Although a fin was requested, an empty request does not send one. The stream stays open and
  // keeps its slot, and the traffic count taken before the call is unchanged.
  EXPECT_FALSE(stream->write_side_closed());
  EXPECT_FALSE(stream->fin_sent());
  EXPECT_EQ(0u, stream->stream_bytes_written());
  EXPECT_EQ(before, pair.sim().traffic().size());
  EXPECT_EQ(1u, pair.client().GetNumOpenOutgoingStreams());
}

TEST_F(AsrSessionTest, ServerBytesOnARequestStreamEndTheRequest) {
  AsrPair pair;
  ASSERT_TRUE(pair.Connect());
  // More than the stream's window, so part of it and the fin stay queued.
  const std::string request(200000, 'r');
  uint64_t sent = 0;
  QuicAsrClientStream* stream = pair.client().SendRequest(request, true, &sent);
  const QuicStreamId id = stream->id();
  ASSERT_TRUE(stream->HasBufferedData());
  // Saved now because the frame below closes the stream, and the stream pointer is not used after
  // that.
  const uint64_t written = stream->stream_bytes_written();
  QuicStreamFrame frame(id, false, 0, base::StringPiece("early"));
  {
    // The frame still reaches the stream's own receive path, which notes that it came to a
    // stream closed both ways and drops it as one closed for reading.
    crypto_test::LogCapture log;
    pair.client().OnStreamFrame(frame);
    EXPECT_TRUE(log.Contains("Check failed: !(read_side_closed_ && write_side_closed_). "));
    EXPECT_TRUE(log.Contains("Stream " + std::to_string(id) +
                             " is closed for reading. Ignoring newly received stream data."));
  }
  EXPECT_EQ(nullptr, pair.client().GetStream(id)) << "closed both ways";
  // A second of simulated traffic would let the queued rest and the fin go out if the close had
  // not dropped them. The server would then have answered.
  pair.sim().RunFor(QuicTime::Delta::FromSeconds(1));
  EXPECT_TRUE(pair.client().answers.empty());
  EXPECT_EQ(0, pair.server().requests_answered()) << "the fin never left";
  EXPECT_LT(written, request.size());
}

TEST_F(AsrSessionTest, ResetsOnAnAnswerStream) {
  struct Case {
    const char* name;
    QuicRstStreamErrorCode code;
    bool delivered;
  };
  const Case cases[] = {
      {"no error keeps the answer coming", QUIC_STREAM_NO_ERROR, true},
      {"an error drops what arrived", QUIC_STREAM_CANCELLED, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AsrPair pair;
    ASSERT_TRUE(pair.Connect());
    // Even ids are the server's, so this stands for an answer stream, and no request has to be
    // sent first.
    const QuicStreamId id = 2;
    pair.client().OnStreamFrame(QuicStreamFrame(id, false, 0, base::StringPiece("abc")));
    ASSERT_NE(nullptr, pair.client().GetStream(id));
    // The final offset of 6 matches what the stream will hold: "abc" at 0 to 3 and "def" at 3 to
    // 6. With QUIC_STREAM_NO_ERROR the stream survives and accepts the second half.
    pair.client().OnRstStream(QuicRstStreamFrame(id, c.code, 6));
    // After the cancelling reset the stream is already gone, and a further frame is not sent to
    // it.
    if (pair.client().GetStream(id) != nullptr) {
      pair.client().OnStreamFrame(QuicStreamFrame(id, true, 3, base::StringPiece("def")));
    }
    // Called by hand because the frames did not arrive in a packet.
    pair.client().PostProcessAfterData();
    if (c.delivered) {
      ASSERT_EQ(1u, pair.client().answers.size());
      EXPECT_EQ("abcdef", pair.client().answers[0]);
    } else {
      EXPECT_TRUE(pair.client().answers.empty());
    }
    EXPECT_EQ(nullptr, pair.client().GetStream(id));
    EXPECT_TRUE(pair.client().connection()->connected());
  }
}

TEST_F(AsrSessionTest, RawDataForAStreamIsTakenAsFramesAtItsEnd) {
  AsrPair pair;
  ASSERT_TRUE(pair.Connect());
  // The calls pass no offset. Each piece goes where the previous one ended, so "def" lands at
  // offset 3 and its fin ends the answer at 6.
  pair.client().OnStreamFrameData(2, "abc", 3, false);
  pair.client().OnStreamFrameData(2, "def", 3, true);
  pair.client().PostProcessAfterData();
  ASSERT_EQ(1u, pair.client().answers.size());
  EXPECT_EQ("abcdef", pair.client().answers[0]);
  EXPECT_TRUE(pair.client().connection()->connected());

  // Longer than one frame holds (windows raised to let it in): the pieces follow one another
  // and the fin ends the last.
  QuicConfig wide = ClientConfig(true);
  // Both windows have to admit the 70000 bytes, since the stream's and the session's limits apply
  // together.
  wide.SetInitialStreamFlowControlWindowToSend(200000);
  wide.SetInitialSessionFlowControlWindowToSend(200000);
  // The base pair is used because AsrPair's constructor builds its own client config and could not
  // pass on these windows.
  HandshakePair<AsrClientSession> wide_pair(Unencrypted(), wide);
  ASSERT_TRUE(wide_pair.Connect());
  const std::string long_answer(70000, 'x');
  wide_pair.client().OnStreamFrameData(2, long_answer.data(), long_answer.size(), true);
  wide_pair.client().PostProcessAfterData();
  ASSERT_EQ(1u, wide_pair.client().answers.size());
  EXPECT_EQ(long_answer, wide_pair.client().answers[0]);
  EXPECT_TRUE(wide_pair.client().connection()->connected());
}

TEST_F(AsrSessionTest, PrioritiesReachTheScheduler) {
  AsrPair pair;
  ASSERT_TRUE(pair.Connect());
  uint64_t sent = 0;
  // An empty request leaves the stream open, so its priority can still be changed.
  QuicAsrClientStream* stream = pair.client().SendRequest("", true, &sent);
  EXPECT_EQ(3, stream->priority());
  stream->SetPriority(0);
  EXPECT_EQ(0, stream->priority());
  // The write blocked list returns 7 for a stream it does not know, so reading 0 shows both that
  // the stream is registered and that the new priority arrived.
  EXPECT_EQ(0, pair.client().write_blocked_list()->GetStreamPriority(stream->id()));
}

}  // namespace
}  // namespace test
}  // namespace net
