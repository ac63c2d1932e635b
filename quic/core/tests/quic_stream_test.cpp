/*
 * Drives streams between a simulated client and server and checks what each side wrote, buffered,
 * delivered or reported. In the transfer tests data leaves a client stream, crosses the simulator
 * and is compared on the server stream found under the same id. Run and RunUntil advance simulated
 * time, so effects at the far end show only after one of them. The StreamFrameTest cases skip the
 * link and hand frames straight to the server session. Setting hold_incoming leaves received bytes
 * unread, which keeps the flow control windows from advancing.
 */
#include "quic/core/quic_stream.h"

#include <gtest/gtest.h>
#include <sys/uio.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "quic/core/frames/quic_block_stream_frame.h"
#include "quic/core/frames/quic_stream_frame.h"
#include "quic/core/tests/quic_session_test_util.h"
#include "quic/crypto/tests/log_capture.h"

namespace net {
namespace test {
namespace {

// Starting limit of both the stream and the connection window in these sessions. Offsets and queue
// sizes below are computed from it, so it must match the sessions' configuration.
constexpr QuicStreamOffset kWindow = 61440;

// Byte i mixes i * 131 with i / 7, so the content is reproducible and repeats only every 896 bytes
// rather than every 256. Bytes 0, 1 and 2 are 0, 131 and 6 (262 & 255). A chunk delivered 256
// bytes out of place therefore fails the comparison.
std::string Payload(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
  return s;
}

// Copied or given away, a payload far beyond the windows arrives whole and in order.
TEST(QuicStreamTransferTest, DataSurvivesLossReorderingAndDuplication) {
  for (const bool owned : {false, true}) {
    SCOPED_TRACE(owned ? "owned" : "copied");
    QuicConnectionSimulator::Options options;
    options.link.loss = 0.05;
    options.link.duplicate = 0.05;
    options.link.reorder = 0.2;
    options.link.bandwidth = QuicBandwidth::FromKBitsPerSecond(20000);
    SessionPair pair(options);
    CollectingStream* out = pair.client().OpenStream();
    const std::string payload = Payload(300 * 1000);
    if (owned) {
      out->WriteOrBufferOwnedData(payload, true, nullptr);
    } else {
      out->WriteOrBufferData(payload, true, nullptr);
    }
    CollectingStream* in = nullptr;
    // The server has no such stream until a first frame arrives, so the predicate looks it up
    // again on each call and leaves the result in the captured pointer. A timeout ends the test
    // here, before that pointer is dereferenced.
    ASSERT_TRUE(pair.sim().RunUntil(
        [&] {
          in = pair.server().stream(out->id());
          return in != nullptr && in->read_side_closed();
        },
        QuicTime::Delta::FromSeconds(60)));
    EXPECT_EQ(in->received.size(), payload.size());
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing two strings of 300000 bytes.
    EXPECT_TRUE(in->received == payload);
    EXPECT_TRUE(in->fin_received());
    // Shows that repeated frames really reached this stream, so the equality above was tested
    // against them.
    EXPECT_GT(in->num_duplicate_frames_received(), 0) << "the link duplicated some";
    EXPECT_TRUE(out->fin_sent());
  }
}

TEST(QuicStreamFlowControlTest, BlockedWriterResumesWhenTheReaderConsumes) {
  SessionPair pair;
  pair.server().hold_incoming = true;
  CollectingStream* out = pair.client().OpenStream();
  const std::string payload = Payload(200000);
  out->WriteOrBufferData(payload, true, nullptr);
  pair.Run(500);
  CollectingStream* in = pair.server().stream(out->id());
  ASSERT_NE(in, nullptr);
  // Both windows are 61440: the writer stops there and says so.
  EXPECT_EQ(in->sequencer()->NumBytesBuffered(), kWindow);
  // 200000 - 61440 leaves 138560 bytes waiting in the client stream. The fin belongs after the
  // last of them, so it has not gone out either.
  EXPECT_EQ(out->queued_data_bytes(), payload.size() - kWindow);
  EXPECT_FALSE(out->fin_sent());
  EXPECT_EQ(out->flow_controller()->SendWindowSize(), 0u);
  // These are the frames that arrived at the server, so finding the id here proves that the
  // blocked notice crossed the link.
  const auto& blocked = pair.server_frames().blocked;
  EXPECT_NE(std::find(blocked.begin(), blocked.end(), out->id()), blocked.end());
  // Release deals with what is already buffered, and clearing hold lets later arrivals be read
  // too. Both matter, since 200000 bytes are more than three windows' worth and the writer would
  // otherwise block again.
  in->Release();
  in->hold = false;
  ASSERT_TRUE(pair.sim().RunUntil([&] { return in->read_side_closed(); },
                                  QuicTime::Delta::FromSeconds(10)));
  EXPECT_TRUE(in->received == payload);
  // The offset is an absolute position in the stream, not a remaining amount, so it must have
  // climbed from 61440 past 200000.
  EXPECT_GT(out->flow_controller()->send_window_offset(), payload.size());
  bool stream_update = false, connection_update = false;
  // An update with id 0 is for the whole connection. Both kinds are required, because a sender is
  // held to the smaller of the two allowances and one update alone would leave it blocked.
  for (const auto& [id, offset] : pair.client_frames().window_updates) {
    stream_update |= id == out->id();
    connection_update |= id == 0;
  }
  EXPECT_TRUE(stream_update && connection_update);
}

// Gives a test exact control over offset, length and fin by calling the server session directly,
// with no packets, loss or timing involved. Frames for client stream 3 create it on first use.
class StreamFrameTest : public ::testing::Test {
 protected:
  // A stream frame from the client as the server receives it.
  void Receive(QuicStreamId id, QuicStreamOffset offset, const std::string& data, bool fin) {
    QuicStreamFrame frame(id, fin, offset, data);
    pair_.server().OnStreamFrame(frame);
    pair_.server().PostProcessAfterData();
  }
  SessionPair pair_;
};

TEST_F(StreamFrameTest, DataPastTheReceiveWindowClosesTheConnection) {
  Receive(3, 0, "abc", false);
  EXPECT_EQ(pair_.server().stream(3)->received, "abc");
  // The frame covers offsets 61430 to 61441, one byte past the window. The limit applies to the
  // highest offset and not to the amount received, since only 14 bytes arrive in this test.
  Receive(3, kWindow - 10, std::string(11, 'x'), false);
  EXPECT_FALSE(pair_.sim().server()->connected());
  EXPECT_EQ(pair_.server().error(), QUIC_FLOW_CONTROL_RECEIVED_TOO_MUCH_DATA);
}

TEST_F(StreamFrameTest, FrameEndingPastTheLargestOffsetClosesInsteadOfWrapping) {
  // Six bytes from UINT64_MAX - 2 would end at 3 in 64-bit arithmetic, which looks well inside the
  // window. The error code shows that the end is rejected as invalid data and not as a flow
  // control breach.
  Receive(3, UINT64_MAX - 2, "abcdef", true);
  EXPECT_FALSE(pair_.sim().server()->connected());
  EXPECT_EQ(pair_.server().error(), QUIC_INVALID_STREAM_DATA);
}

TEST_F(StreamFrameTest, FinOnlyFrameAndDataAfterTheReadSideClosed) {
  Receive(3, 0, "hello", false);
  CollectingStream* in = pair_.server().stream(3);
  // Offset 5 is exactly the end of "hello", so nothing is missing and the read side closes at once
  // on a frame without data.
  Receive(3, 5, "", true);
  EXPECT_TRUE(in->fin_received());
  EXPECT_TRUE(in->read_side_closed());
  const uint64_t read = in->stream_bytes_read();
  // These bytes lie beyond the final offset of 5, yet with the read side closed they neither count
  // as read nor cost the connection.
  Receive(3, 5, "late", false);
  EXPECT_EQ(in->stream_bytes_read(), read) << "dropped";
  EXPECT_TRUE(pair_.sim().server()->connected());
}

TEST_F(StreamFrameTest, SecondFinAtAnotherOffsetResetsTheStream) {
  // Holding the data keeps the read side open. Otherwise the first fin would close it, and the
  // later frames would be dropped as in the test above instead of having their final offsets
  // compared.
  pair_.server().hold_incoming = true;
  Receive(3, 0, "hello", true);
  Receive(3, 0, "hello", true);  // same fin offset: harmless
  EXPECT_FALSE(pair_.server().stream(3)->rst_sent());
  // This puts the end at 7 where the earlier fin said 5. The reset goes out over the link, so the
  // simulator must run before the client can have recorded it.
  Receive(3, 0, "hello!!", true);
  pair_.Run(100);
  // Stops the test before back() is called on an empty vector, which would be undefined.
  ASSERT_FALSE(pair_.client_frames().resets.empty());
  EXPECT_EQ(pair_.client_frames().resets.back(),
            std::make_pair(QuicStreamId{3}, QUIC_MULTIPLE_TERMINATION_OFFSETS));
}

// Data handed over by reference is copied when it must wait; data given away is kept as it is.
TEST(QuicStreamWriteTest, WriteLargerThanTheWindowQueuesAndSendsTheFinLast) {
  for (const bool owned : {false, true}) {
    SCOPED_TRACE(owned ? "owned" : "copied");
    SessionPair pair;
    pair.server().hold_incoming = true;
    CollectingStream* out = pair.client().OpenStream();
    // One window plus 100 bytes, so exactly 100 bytes and the fin are left over when both windows
    // are used up.
    const std::string payload = Payload(kWindow + 100);
    if (owned) {
      out->WriteOrBufferOwnedData(payload, true, nullptr);
    } else {
      out->WriteOrBufferData(payload, true, nullptr);
    }
    // Congestion control lets the window's worth out over a few round trips.
    ASSERT_TRUE(pair.sim().RunUntil([&] { return out->stream_bytes_written() == kWindow; },
                                    QuicTime::Delta::FromSeconds(5)));
    EXPECT_FALSE(out->fin_sent()) << "withheld with the rest";
    // Had it been accepted, the queue below would hold 104 bytes instead of 100.
    out->WriteOrBufferData("more", false, nullptr);  // after a fin: ignored
    EXPECT_EQ(out->queued_data_bytes(), 100u);
    out->UpdateSendWindowOffset(kWindow + 100);
    EXPECT_EQ(out->queued_data_bytes(), 100u) << "the connection window is still shut";
    // Both limits have to rise before the remainder can leave. They are changed directly here, not
    // by an arriving window update, so OnCanWrite is called to set the writing going again.
    pair.client().flow_controller()->UpdateSendWindowOffset(2 * kWindow);
    pair.client().OnCanWrite();
    // The check ends at the sender. The server still holds its data and has not announced room for
    // these last 100 bytes, so their arrival is not examined.
    ASSERT_TRUE(
        pair.sim().RunUntil([&] { return out->fin_sent(); }, QuicTime::Delta::FromSeconds(5)));
    EXPECT_EQ(out->queued_data_bytes(), 0u);
    EXPECT_TRUE(out->fin_sent());
    EXPECT_TRUE(out->write_side_closed());
  }
}

// A write of several buffers, fewer and more than are cut on the stack, leaves as the buffers'
// own bytes in order, packets spanning the buffer boundaries.
TEST(QuicStreamWriteTest, AWriteOfManyBuffersArrivesInOrder) {
  for (const size_t pieces : {3u, 9u}) {
    SCOPED_TRACE(pieces);
    SessionPair pair;
    CollectingStream* out = pair.client().OpenStream();
    // Smaller than a packet, so one packet can carry parts of neighbouring buffers. The totals are
    // 2100 and 6300 bytes, far below the window, which is why the write can be expected to be
    // consumed whole.
    const size_t piece = 700;
    const std::string payload = Payload(pieces * piece);
    std::vector<iovec> iov;
    for (size_t at = 0; at < payload.size(); at += piece) {
      // The iovec type wants a non-const pointer, hence the cast. The entries point into payload
      // itself, which must stay alive and unresized while they are used.
      iov.push_back(iovec{const_cast<char*>(payload.data()) + at, piece});
    }
    const QuicConsumedData consumed =
        out->WritevData(iov.data(), static_cast<int>(iov.size()), true, nullptr);
    EXPECT_EQ(consumed.bytes_consumed, payload.size());
    EXPECT_TRUE(consumed.fin_consumed);
    CollectingStream* in = nullptr;
    ASSERT_TRUE(pair.sim().RunUntil(
        [&] {
          in = pair.server().stream(out->id());
          // A fin can be noted while earlier bytes are still missing, so the size is awaited as
          // well.
          return in != nullptr && in->fin_received() && in->received.size() == payload.size();
        },
        QuicTime::Delta::FromSeconds(5)));
    EXPECT_TRUE(in->received == payload);
  }
}

TEST(QuicStreamWriteTest, BareFinIsNeverHeldBackByFlowControl) {
  SessionPair pair;
  pair.server().hold_incoming = true;
  // As if the peer had announced a larger connection window: only the stream's is shut.
  pair.client().flow_controller()->UpdateSendWindowOffset(4 * kWindow);
  // Raises the receiver's connection limit to the same 245760 bytes, so both ends agree on it.
  pair.server().flow_controller()->UpdateReceiveWindowSize(4 * kWindow);
  CollectingStream* full = pair.client().OpenStream();
  // Exactly one window without a fin, so the stream's allowance ends at 0 with no data left to
  // queue ahead of the later fin.
  full->WriteOrBufferData(Payload(kWindow), false, nullptr);
  ASSERT_TRUE(pair.sim().RunUntil([&] { return full->flow_controller()->IsBlocked(); },
                                  QuicTime::Delta::FromSeconds(5)));
  // Once the connection may send, the fin goes at once though the stream's window is shut.
  ASSERT_TRUE(pair.sim().RunUntil([&] { return pair.sim().client()->CanWriteStreamData(); },
                                  QuicTime::Delta::FromSeconds(5)));
  // An empty write with a fin takes up no window. It is checked without running the simulator
  // again, so the fin must leave within this call, and the byte count stays at 61440.
  full->WriteOrBufferData("", true, nullptr);
  EXPECT_TRUE(full->fin_sent());
  EXPECT_EQ(full->flow_controller()->SendWindowSize(), 0u);
  EXPECT_EQ(full->stream_bytes_written(), kWindow);
}

TEST(QuicStreamWriteTest, CloseWithoutFinOrResetSendsRstAcknowledgement) {
  SessionPair pair;
  CollectingStream* done = pair.client().OpenStream();
  done->WriteOrBufferData("x", true, nullptr);
  CollectingStream* abandoned = pair.client().OpenStream();
  abandoned->WriteOrBufferData("abc", false, nullptr);
  // The first stream has already sent its fin and needs no reset. The second, id 5, has sent
  // neither fin nor reset, so closing it must tell the peer. Comparing the whole list also proves
  // that no reset was sent for the first.
  pair.client().CloseStream(done->id());
  pair.client().CloseStream(abandoned->id());
  pair.client().PostProcessAfterData();
  pair.Run(100);
  EXPECT_EQ(pair.server_frames().resets,
            (std::vector<std::pair<QuicStreamId, QuicRstStreamErrorCode>>{
                {5, QUIC_RST_ACKNOWLEDGEMENT}}));
}

// Only block streams have block frames: the base reports a call as a fault and counts nothing.
TEST(QuicStreamBlockHooksTest, BlockCallsOnAPlainStreamAreReported) {
  SessionPair pair;
  CollectingStream* stream = pair.client().OpenStream();
  crypto_test::LogCapture log;
  QuicBlockStreamFrame frame;
  frame.stream_id = stream->id();
  EXPECT_FALSE(
      stream->on_block_stream_frame_acked(&frame, QuicTime::Delta::Zero(), NOT_RETRANSMISSION));
  EXPECT_TRUE(log.Contains("unreachable code"));

  // Gives the hooks one common shape. Those returning nothing are wrapped to return false, so for
  // them only the log check carries meaning.
  struct Hook {
    const char* name;
    const char* text;
    std::function<bool()> call;
  };
  const Hook hooks[] = {
      {"retransmit", "Should be overrided",
       [&] { return stream->retransmit_block_stream_data(1); }},
      {"set alarm", "should be overrided",
       [&] {
         stream->set_delay_processing_alarm(QuicTime::Zero());
         return false;
       }},
      {"cancel alarm", "should be overrided",
       [&] {
         stream->cancel_delay_processing_alarm();
         return false;
       }},
      {"alarm set", "should be overrided", [&] { return stream->is_delay_processing_alarm_set(); }},
  };
  for (const Hook& hook : hooks) {
    SCOPED_TRACE(hook.name);
    // Three hooks log the same text, so a fresh capture for each keeps an earlier message from
    // satisfying a later check.
    crypto_test::LogCapture hook_log;
    EXPECT_FALSE(hook.call());
    EXPECT_TRUE(hook_log.Contains(hook.text));
  }
}

// A session that claims more bytes than it was given is a fault of the write path, reported in
// the writer's own terms.
class OverConsumingStream : public CollectingStream {
 public:
  using CollectingStream::CollectingStream;

 protected:
  QuicConsumedData WritevDataInner(QuicIOVector iov, QuicStreamOffset, bool,
                                   QuicAckListenerInterface*) override {
    // For "abc" this claims 4 bytes consumed out of 3.
    return QuicConsumedData(iov.total_length + 1, false);
  }
};

TEST(QuicStreamWriteTest, OverConsumedWriteIsReported) {
  SessionPair pair;
  // Built on the stack instead of through OpenStream, because the session would create its
  // ordinary stream type and the override would not be used.
  OverConsumingStream stream(pair.client().GetNextOutgoingStreamId(), &pair.client());
  crypto_test::LogCapture log;
  stream.WriteOrBufferData("abc", false, nullptr);
  // The expected text contains the checked expression itself, so renaming its variables in the
  // write path means changing this string too.
  EXPECT_TRUE(log.Contains("Check failed: consumed_data.bytes_consumed <= data.length()"));
}

// Calls the handler on the streams directly. Both sides close even without an error, but only a
// real error replaces the stream's code and records the connection's. A second stream is used
// because the first is already closed.
TEST(QuicStreamWriteTest, ConnectionCloseWithoutErrorKeepsTheCodes) {
  SessionPair pair;
  CollectingStream* a = pair.client().OpenStream();
  a->OnConnectionClosed(QUIC_NO_ERROR, ConnectionCloseSource::CLOSED_BY_SELF);
  EXPECT_TRUE(a->read_side_closed() && a->write_side_closed());
  EXPECT_EQ(a->stream_error(), QUIC_STREAM_NO_ERROR);
  CollectingStream* b = pair.client().OpenStream();
  b->OnConnectionClosed(QUIC_PACKET_WRITE_ERROR, ConnectionCloseSource::CLOSED_BY_SELF);
  EXPECT_EQ(b->stream_error(), QUIC_STREAM_CONNECTION_ERROR);
  EXPECT_EQ(b->connection_error(), QUIC_PACKET_WRITE_ERROR);
}

}  // namespace
}  // namespace test
}  // namespace net
