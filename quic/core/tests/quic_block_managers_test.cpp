/*
 * Drives the receiving and the sending block manager directly, with a fake stream in place of a
 * connection. On the receive side a test feeds frames in a chosen order, moves a mock clock and
 * reads what was delivered; the alarm is just a stored deadline that FireAlarm acts on. On the
 * send side blocks are recorded, frames acknowledged, and the fake stream marks each finished
 * block as handled. Ids order all blocks, while the sequence number advances only with P0 blocks,
 * which shows whether a gap in the ids hides a missing P0 block.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quic/core/quic_received_block_manager.h"
#include "quic/core/quic_sent_block_manager.h"
#include "quic/crypto/tests/log_capture.h"
#include "quic/test_tools/mock_clock.h"

namespace net {
namespace {

using test::MockClock;

struct Delivered {
  uint32_t id;
  QuicBlockType type;
  std::string data;
  bool fin;
  bool operator==(const Delivered& o) const {
    return id == o.id && type == o.type && data == o.data && fin == o.fin;
  }
};

// Lets gtest print a readable value on failure. It gives the data's size rather than its bytes,
// which can run to a mebibyte.
std::ostream& operator<<(std::ostream& os, const Delivered& d) {
  return os << "{" << d.id << " type " << int(d.type) << " " << d.data.size() << " bytes"
            << (d.fin ? " fin" : "") << "}";
}

// The block stream as the managers see it: what was delivered and acknowledged, and its alarm.
class FakeStream : public QuicBlockDataVisitorInterface, public QuicBlockDelayAlarmInterface {
 public:
  void on_block_data_available(uint32_t id, base::StringPiece data, QuicBlockType type,
                               bool fin) override {
    // The data is copied because a StringPiece is only a view and the tests read it after the call
    // has returned.
    delivered.push_back({id, type, data.as_string(), fin});
  }
  void on_block_acked(uint32_t id, bool is_fec, TransmissionType) override {
    acked.emplace_back(id, is_fec);
    // This calls back into the sent manager while it is still handling the acknowledgement, so the
    // manager must tolerate losing the record at that point. Receive tests leave `sent` null.
    if (sent != nullptr) sent->mark_block_handled(id, is_fec);
  }
  void set_delay_processing_alarm(QuicTime deadline) override { alarm = deadline; }
  void cancel_delay_processing_alarm() override { alarm = QuicTime::Zero(); }
  // QuicTime::Zero() stands for an alarm that is not set, which is why cancelling stores it.
  bool is_delay_processing_alarm_set() const override { return alarm.IsInitialized(); }

  std::vector<Delivered> delivered;
  std::vector<std::pair<uint32_t, bool>> acked;
  QuicTime alarm = QuicTime::Zero();
  QuicSentBlockManager* sent = nullptr;
};

// The letter depends on id and position, so swapped blocks or misplaced pieces show up. Block 1
// starts with 'H' (offset 7) and block 2 with 'O' (offset 14). A shorter body is a prefix of a
// longer one with the same id.
std::string Body(uint32_t id, size_t length) {
  std::string s(length, '\0');
  for (size_t i = 0; i < length; ++i) s[i] = static_cast<char>('A' + (id * 7 + i) % 26);
  return s;
}

class ReceivedBlockManagerTest : public ::testing::Test {
 protected:
  // The one fake stream serves as both data visitor and alarm. The manager receives pointers to
  // the stream and the clock, so those two are declared before it and outlive it.
  ReceivedBlockManagerTest() : manager_(&stream_, &stream_, &clock_) {
    manager_.set_max_waiting_time_ms(20);
  }

  // One frame of block `id` covering [offset, offset + length) of its body.
  void Frame(uint32_t id, QuicBlockType type, uint32_t sequence, size_t offset, size_t length,
             bool fin_of_block, bool fin_of_stream = false, size_t body = 0) {
    // `body` only sets how long a string is generated. The frame carries neither that length nor
    // any other total, so the receiver learns where a block ends from fin_of_block alone.
    const std::string data = Body(id, std::max(body, offset + length));
    QuicBlockStreamFrame frame(id, type, 5, sequence, fin_of_block, fin_of_stream, offset, 0,
                               base::StringPiece(data.data() + offset, length));
    manager_.on_block_stream_frame(frame);
  }
  // A whole block in one frame.
  void Block(uint32_t id, QuicBlockType type, uint32_t sequence, size_t length = 100,
             bool fin = false) {
    Frame(id, type, sequence, 0, length, true, fin);
  }
  std::vector<uint32_t> DeliveredIds() const {
    std::vector<uint32_t> ids;
    for (const Delivered& d : stream_.delivered) ids.push_back(d.id);
    return ids;
  }
  // Moves the clock to the alarm's deadline and fires it.
  void FireAlarm() {
    // A failed ASSERT returns from this helper only, and the calling test goes on.
    ASSERT_TRUE(stream_.is_delay_processing_alarm_set());
    clock_.AdvanceTime(stream_.alarm - clock_.Now());
    // Cleared before the manager runs, since it may arm the alarm again while processing. Clearing
    // it afterwards would lose the new deadline.
    stream_.alarm = QuicTime::Zero();
    manager_.process_block_in_alarm();
  }

  MockClock clock_;
  FakeStream stream_;
  QuicReceivedBlockManager manager_;
};

TEST_F(ReceivedBlockManagerTest, P0BlocksCompletingOutOfOrderAreDeliveredInOrder) {
  Block(2, BLOCK_TYPE_P0, 2);
  Block(3, BLOCK_TYPE_P0, 3);
  EXPECT_TRUE(stream_.delivered.empty());
  EXPECT_FALSE(stream_.is_delay_processing_alarm_set()) << "a missing P0 block is never skipped";
  // Well past the 20 ms limit, so what holds blocks 2 and 3 back is the missing P0 block and not
  // the time.
  clock_.AdvanceMilliseconds(500);
  // Frames of block 1 arrive out of order; it completes with the last.
  Frame(1, BLOCK_TYPE_P0, 1, 60, 40, true, false, 100);
  // The fin in the first frame put the end at 100, but 0 to 60 was still missing. This frame
  // leaves the gap from 30 to 60, which the next one fills.
  Frame(1, BLOCK_TYPE_P0, 1, 0, 30, false);
  EXPECT_TRUE(stream_.delivered.empty());
  Frame(1, BLOCK_TYPE_P0, 1, 30, 30, false);
  ASSERT_EQ(DeliveredIds(), (std::vector<uint32_t>{1, 2, 3}));
  for (const Delivered& d : stream_.delivered) EXPECT_EQ(d.data, Body(d.id, 100));
  // Three P0 blocks were delivered, so id and sequence both move from 1 to 4.
  EXPECT_EQ(manager_.next_block_id(), 4u);
  EXPECT_EQ(manager_.next_block_sequence(), 4u);
  EXPECT_EQ(manager_.pending_block_count(), 0u);
  EXPECT_EQ(manager_.reassembling_block_count(), 0u);
}

TEST_F(ReceivedBlockManagerTest, AfterTheWaitingLimitBlocksGoAheadOfMissingP1Blocks) {
  Block(1, BLOCK_TYPE_P0, 1);
  Frame(2, BLOCK_TYPE_P1, 1, 0, 50, false, false, 100);  // half of P1 block 2
  const QuicTime completed = clock_.Now();
  // A P1 block repeats the sequence of the last P0 block before it. Sequence 1 here equals that of
  // block 1, so the incomplete block 2 cannot be P0 and may be skipped once the limit has passed.
  Block(3, BLOCK_TYPE_P1, 1);
  ASSERT_TRUE(stream_.is_delay_processing_alarm_set());
  EXPECT_EQ(stream_.alarm, completed + QuicTime::Delta::FromMilliseconds(20));
  // The alarm belongs to the complete block that is waiting, not to the missing one.
  EXPECT_EQ(manager_.alarm_block_id(), 3u);
  FireAlarm();
  EXPECT_EQ(DeliveredIds(), (std::vector<uint32_t>{1, 3}));
  EXPECT_EQ(manager_.reassembling_block_count(), 0u) << "block 2 given up";
  Frame(2, BLOCK_TYPE_P1, 1, 50, 50, true);
  EXPECT_EQ(DeliveredIds(), (std::vector<uint32_t>{1, 3})) << "later frames of 2 are ignored";
  // A P0 block after a missing P1 block goes ahead the same way.
  Block(5, BLOCK_TYPE_P0, 2);
  // Block 5 has sequence 2, the next one expected after 1, so the missing block 4 was not P0. Had
  // it carried sequence 3, no alarm would have been armed, and FireAlarm would fail.
  FireAlarm();
  EXPECT_EQ(DeliveredIds(), (std::vector<uint32_t>{1, 3, 5}));
}

TEST_F(ReceivedBlockManagerTest, AMissingP0BlockWaitsForItselfOrItsFecBlock) {
  Block(1, BLOCK_TYPE_P0, 1);
  Block(3, BLOCK_TYPE_P0, 3);  // P0 block 2 (sequence 2) is missing
  EXPECT_FALSE(stream_.is_delay_processing_alarm_set());
  clock_.AdvanceMilliseconds(10000);
  // Its sequence 3 places it behind the missing sequence 2 as well, so it waits with block 3 even
  // though it is P1 itself.
  Block(4, BLOCK_TYPE_P1, 3);
  EXPECT_EQ(DeliveredIds(), (std::vector<uint32_t>{1}));
  // The FEC block protecting block 2 carries its id and sequence and stands in for it.
  Block(2, BLOCK_TYPE_FEC, 2, 100);
  // Blocks 3 and 4 follow in the same call, with no alarm, because nothing is missing before them
  // any more.
  ASSERT_EQ(DeliveredIds(), (std::vector<uint32_t>{1, 2, 3, 4}));
  EXPECT_EQ(stream_.delivered[1].type, BLOCK_TYPE_FEC);
  // The data block 2 that arrives now is too late.
  Block(2, BLOCK_TYPE_P0, 2);
  EXPECT_EQ(stream_.delivered.size(), 4u);
}

TEST_F(ReceivedBlockManagerTest, AnFecBlockDeliveredFirstEndsTheDataBlocksReassembly) {
  Frame(1, BLOCK_TYPE_P0, 1, 0, 10, false, false, 100);
  EXPECT_EQ(manager_.reassembling_block_count(), 1u);
  // A complete FEC block of 40 bytes is delivered although only 10 of the data block's 100 bytes
  // have arrived. The partial data block must then be dropped, or it would hold its buffer for an
  // id that is already past.
  Block(1, BLOCK_TYPE_FEC, 1, 40);
  ASSERT_EQ(stream_.delivered.size(), 1u);
  EXPECT_EQ(stream_.delivered[0].type, BLOCK_TYPE_FEC);
  EXPECT_EQ(manager_.reassembling_block_count(), 0u);
}

TEST_F(ReceivedBlockManagerTest, PendingFecAndDataBlocksOfOneIdReplaceOrYield) {
  // Block 1 missing: FEC copy of 2 waits, then data block 2 takes its place and its time.
  Block(2, BLOCK_TYPE_FEC, 2, 30);
  clock_.AdvanceMilliseconds(5);
  Block(2, BLOCK_TYPE_P0, 2, 100);
  // One entry and not two: the data block replaced the FEC copy instead of queueing beside it.
  EXPECT_EQ(manager_.pending_block_count(), 1u);
  // A pending data block makes a later FEC copy be dropped.
  Block(3, BLOCK_TYPE_P0, 3, 100);
  Block(3, BLOCK_TYPE_FEC, 3, 30);
  Block(1, BLOCK_TYPE_P0, 1);
  ASSERT_EQ(DeliveredIds(), (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_EQ(stream_.delivered[1].type, BLOCK_TYPE_P0);
  EXPECT_EQ(stream_.delivered[2].type, BLOCK_TYPE_P0);
  // 100 bytes is the data block's length; the FEC copy had 30.
  EXPECT_EQ(stream_.delivered[2].data.size(), 100u);
}

TEST_F(ReceivedBlockManagerTest, ABlockWaitsSinceTheBlockBehindItCompleted) {
  Block(1, BLOCK_TYPE_P0, 1);
  Block(4, BLOCK_TYPE_P1, 1);  // completes first
  const QuicTime earliest = clock_.Now();
  EXPECT_EQ(manager_.alarm_block_id(), 4u);
  clock_.AdvanceMilliseconds(15);
  // Block 3 completes 15 ms after block 4 and alone would be due at 35 ms. It takes over block 4's
  // time because holding it longer would hold block 4 past its limit.
  Block(3, BLOCK_TYPE_P1, 1);  // pending ahead of 4 with 4's earlier time
  // The armed alarm is not moved; firing it delivers 3 then 4.
  EXPECT_EQ(stream_.alarm, earliest + QuicTime::Delta::FromMilliseconds(20));
  FireAlarm();
  EXPECT_EQ(DeliveredIds(), (std::vector<uint32_t>{1, 3, 4}));
  QuicTime::Delta latest, smoothed, maximum;
  manager_.get_heading_block_waiting_time(&latest, &smoothed, &maximum);
  EXPECT_EQ(latest.ToMilliseconds(), 20) << "block 4 waited from its own completion";
  EXPECT_EQ(maximum.ToMilliseconds(), 20);
}

TEST_F(ReceivedBlockManagerTest, WithoutAWaitingLimitNoAlarmIsArmed) {
  // Zero turns the alarm off; it does not mean a timeout that expires at once.
  manager_.set_max_waiting_time_ms(0);
  Block(1, BLOCK_TYPE_P0, 1);
  Block(3, BLOCK_TYPE_P1, 1);
  EXPECT_FALSE(stream_.is_delay_processing_alarm_set());
  EXPECT_EQ(DeliveredIds(), (std::vector<uint32_t>{1}));
  // Examined again when an in-order block is delivered, and then it may go at once.
  Block(2, BLOCK_TYPE_P1, 1);
  EXPECT_EQ(DeliveredIds(), (std::vector<uint32_t>{1, 2, 3}));
}

TEST_F(ReceivedBlockManagerTest, HeadingWaitingTimesAreSmoothedWithRounding) {
  QuicTime::Delta latest, smoothed, maximum;
  Block(2, BLOCK_TYPE_P0, 2);
  clock_.AdvanceTime(QuicTime::Delta::FromMicroseconds(1000));
  Block(1, BLOCK_TYPE_P0, 1);  // 1 waited 0, then 2 waited 1000 us
  manager_.get_heading_block_waiting_time(&latest, &smoothed, &maximum);
  EXPECT_EQ(latest.ToMicroseconds(), 1000);
  EXPECT_EQ(maximum.ToMicroseconds(), 1000);
  EXPECT_EQ(smoothed.ToMicroseconds(), 1000) << "a first 0 leaves the average unset";
  Block(4, BLOCK_TYPE_P0, 4);
  clock_.AdvanceTime(QuicTime::Delta::FromMicroseconds(100));
  manager_.get_heading_block_waiting_time(&latest, &smoothed, &maximum);
  EXPECT_EQ(latest.ToMicroseconds(), 100) << "the waiting head of the line is sampled";
  // The new average is seven eighths of the old plus one eighth of the sample: 1000 * 7/8 = 875,
  // and 100 / 8 = 12.5, rounded up to 13, giving 888.
  EXPECT_EQ(smoothed.ToMicroseconds(), 875 + 13);
  EXPECT_EQ(maximum.ToMicroseconds(), 1000);
}

TEST_F(ReceivedBlockManagerTest, AllBlocksBehindAWithheldP0BlockWaitForIt) {
  // 20 blocks of 1 MiB behind a missing block 1, more than the reassembly pool holds at once.
  const size_t mib = 1024 * 1024;
  for (uint32_t id = 2; id <= 21; ++id) {
    for (size_t offset = 0; offset < mib; offset += 60000) {
      // 1 MiB is 1048576 bytes, so each block takes 17 frames of 60000 and a last one of 28576.
      // Only that last frame ends at `mib` and carries the block's fin.
      const size_t length = std::min<size_t>(60000, mib - offset);
      Frame(id, BLOCK_TYPE_P0, id, offset, length, offset + length == mib, false, mib);
    }
  }
  // All 20 blocks have to complete while none can be delivered, so finished blocks must not keep
  // the reassembly pool exhausted for those still arriving.
  EXPECT_EQ(manager_.pending_block_count(), 20u);
  EXPECT_TRUE(DeliveredIds().empty());
  Block(1, BLOCK_TYPE_P0, 1);
  std::vector<uint32_t> expected;
  for (uint32_t id = 1; id <= 21; ++id) expected.push_back(id);
  EXPECT_EQ(DeliveredIds(), expected);
  EXPECT_EQ(manager_.pending_block_count(), 0u);
}

TEST_F(ReceivedBlockManagerTest, AnEmptyBlockWithTheFinIsDelivered) {
  // With no bytes to wait for, the block is complete as soon as its fin arrives at offset 0.
  Frame(1, BLOCK_TYPE_P0, 1, 0, 0, true, true);
  ASSERT_EQ(stream_.delivered.size(), 1u);
  EXPECT_EQ(stream_.delivered[0], (Delivered{1, BLOCK_TYPE_P0, "", true}));
  Block(1, BLOCK_TYPE_P0, 1);
  EXPECT_EQ(stream_.delivered.size(), 1u) << "ids below the next one change nothing";
}

TEST_F(ReceivedBlockManagerTest, TheLastBlockIdEndsDeliveryInsteadOfWrapping) {
  Block(1, BLOCK_TYPE_P0, 1);
  // This is the largest 32-bit id. It repeats sequence 1, so the huge gap before it contains no P0
  // block, and the alarm may skip it in one step. Adding 1 to this id would give 0.
  Block(0xffffffffu, BLOCK_TYPE_P1, 1);
  FireAlarm();
  EXPECT_EQ(DeliveredIds(), (std::vector<uint32_t>{1, 0xffffffffu}));
  // Nothing after it can come in order; ids that would follow a wrap are ignored.
  Block(0, BLOCK_TYPE_P0, 2);
  Block(2, BLOCK_TYPE_P0, 2);
  EXPECT_EQ(stream_.delivered.size(), 2u);
  EXPECT_EQ(manager_.pending_block_count(), 0u);
}

// A record moves only while nothing is stored in it; the moved record starts empty on the
// same pool and completes like the original would.
TEST(ReceivedBlockTest, AMovedRecordStartsEmptyOnTheSamePool) {
  struct Sink : QuicReceivedBlock::Visitor {
    void on_block_data_available(uint32_t id, uint32_t, QuicBlockType, const QuicTime&,
                                 std::string& data, bool) override {
      delivered.emplace_back(id, data);
    }
    std::vector<std::pair<uint32_t, std::string>> delivered;
  };
  struct Case {
    const char* name;
    bool data_before_move;
    bool reported;
  };
  // The second case stores bytes before the move. That logs the failed check, and the bytes stay
  // out of the new record, so both cases continue from zero buffered bytes.
  const Case cases[] = {{"empty record", false, false}, {"record holding data", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the records, which hold a pointer to it and so must be destroyed first.
    BlockBufferAllocator pool(16);
    Sink sink;
    QuicReceivedBlock original(4, 1, BLOCK_TYPE_P0, &pool, &sink);
    const std::string body = Body(4, 10);
    if (c.data_before_move) {
      original.on_block_stream_frame(QuicBlockStreamFrame(4, BLOCK_TYPE_P0, 5, 1, false, false, 0,
                                                          0, base::StringPiece(body.data(), 5)),
                                     QuicTime::Zero());
    }
    // Capturing starts just before the move, so the search below sees messages from the move
    // onwards.
    crypto_test::LogCapture log;
    QuicReceivedBlock moved(std::move(original));
    EXPECT_EQ(c.reported, log.Contains("Check failed: other._block_buffer.Empty(). "));
    EXPECT_EQ(moved.bytes_buffered(), 0u);
    // The first five bytes are sent again because the moved record holds none of them. The next
    // frame covers 5 to 10 with the fin and completes the block.
    moved.on_block_stream_frame(QuicBlockStreamFrame(4, BLOCK_TYPE_P0, 5, 1, false, false, 0, 0,
                                                     base::StringPiece(body.data(), 5)),
                                QuicTime::Zero());
    moved.on_block_stream_frame(QuicBlockStreamFrame(4, BLOCK_TYPE_P0, 5, 1, true, false, 5, 0,
                                                     base::StringPiece(body.data() + 5, 5)),
                                QuicTime::Zero());
    // A single delivery shows that the original did not report the block as well.
    ASSERT_EQ(sink.delivered.size(), 1u);
    EXPECT_EQ(sink.delivered[0].first, 4u);
    EXPECT_EQ(sink.delivered[0].second, body);
  }
}

TEST(SentBlockManagerTest, EachByteIsCreditedOnceAndTheBlockReportedOnce) {
  FakeStream stream;
  QuicSentBlockManager sent(&stream);
  // Links the stream back to the manager so that on_block_acked can mark blocks handled. The
  // checks for an empty manager depend on this.
  stream.sent = &sent;
  sent.on_block_sent(1, 1, std::string(300, 'x'));
  sent.cache_new_fec_block(1, 1, "fec");
  auto frame = [](uint32_t id, QuicBlockType type, size_t offset, size_t length) {
    // Static because the returned frames only view these bytes after the lambda has ended. The
    // content differs from the 'x' bytes that were sent: acknowledgement goes by id, type, offset
    // and length.
    static const std::string bytes(1000, 'y');
    return QuicBlockStreamFrame(id, type, 5, 1, false, false, offset, 0,
                                base::StringPiece(bytes.data(), length));
  };
  const QuicTime::Delta zero = QuicTime::Delta::Zero();
  QuicBlockStreamFrame first = frame(1, BLOCK_TYPE_P0, 0, 200);
  EXPECT_TRUE(sent.on_frame_acked(&first, zero, NOT_RETRANSMISSION));
  EXPECT_FALSE(sent.on_frame_acked(&first, zero, NOT_RETRANSMISSION)) << "joint interval";
  QuicBlockStreamFrame overlap = frame(1, BLOCK_TYPE_P0, 150, 100);
  // The frame covers 150 to 250 while 0 to 200 is already credited. It is refused as a whole, so
  // bytes 200 to 250 stay open. That is why the next frame, 200 to 300, still counts as new and
  // completes the 300 bytes.
  EXPECT_FALSE(sent.on_frame_acked(&overlap, zero, LOSS_RETRANSMISSION));
  EXPECT_TRUE(stream.acked.empty());
  QuicBlockStreamFrame rest = frame(1, BLOCK_TYPE_P0, 200, 100);
  EXPECT_TRUE(sent.on_frame_acked(&rest, zero, NOT_RETRANSMISSION));
  ASSERT_EQ(stream.acked.size(), 1u);
  EXPECT_EQ(stream.acked[0], std::make_pair(1u, false));
  EXPECT_TRUE(sent.empty()) << "the block and its cached FEC copy both went";
  // The block's record is gone, so a late duplicate finds nothing to credit and must not report
  // the block again.
  EXPECT_FALSE(sent.on_frame_acked(&rest, zero, NOT_RETRANSMISSION));
  // Block 9 was not sent, yet the result is true: window requests are not matched against block
  // records.
  QuicBlockStreamFrame window = frame(9, BLOCK_TYPE_WINDOW_REQUEST, 0, 8);
  EXPECT_TRUE(sent.on_frame_acked(&window, zero, NOT_RETRANSMISSION));

  // An FEC copy acknowledged whole ends its data block too; a bare fin block needs one frame.
  sent.on_block_sent(2, 2, std::string(100, 'x'));
  sent.cache_new_fec_block(2, 2, std::string(50, 'f'));
  // An empty block has no bytes to credit, so its completion has to come from the zero-length
  // frame acknowledged below.
  sent.on_block_sent(3, 3, "");
  // Block 3 is the newest but has no cached FEC copy, so the answer is 2.
  EXPECT_EQ(sent.get_largest_unacked_fec_block_id(), 2u);
  // The length of 50 is that of the FEC copy, not of the 100-byte data block.
  QuicBlockStreamFrame fec = frame(2, BLOCK_TYPE_FEC, 0, 50);
  EXPECT_TRUE(sent.on_frame_acked(&fec, zero, NOT_RETRANSMISSION));
  QuicBlockStreamFrame bare = frame(3, BLOCK_TYPE_P0, 0, 0);
  EXPECT_TRUE(sent.on_frame_acked(&bare, zero, NOT_RETRANSMISSION));
  EXPECT_EQ(stream.acked,
            (std::vector<std::pair<uint32_t, bool>>{{1, false}, {2, true}, {3, false}}));
  EXPECT_TRUE(sent.empty());
  // With no FEC copy left, the result is 0, an id these tests do not use for a sent block.
  EXPECT_EQ(sent.get_least_unacked_fec_block_id(), 0u);
}

TEST(SentBlockManagerTest, CountersAndOffsetsPerBlock) {
  FakeStream stream;
  QuicSentBlockManager sent(&stream);
  sent.on_block_sent(4, 1, std::string(10, 'x'));
  sent.cache_new_fec_block(4, 1, "fec");
  // Data and FEC bytes of the same id are counted apart, as the 6 and 2 read back show.
  sent.add_bytes_written(4, false, 6);
  sent.add_bytes_written(4, true, 2);
  sent.add_bytes_written(7, false, 99);  // no record: nothing
  EXPECT_EQ(sent.get_bytes_written(4, false), 6u);
  EXPECT_EQ(sent.get_bytes_written(4, true), 2u);
  EXPECT_EQ(sent.get_bytes_written(7, false), 0u);
  sent.update_offset_in_stream(4, 1234);
  EXPECT_EQ(sent.get_offset_in_stream(4), 1234u);
  EXPECT_EQ(sent.get_offset_in_stream(5), 0u);
  const QuicTime t = QuicTime::Zero() + QuicTime::Delta::FromMilliseconds(3);
  sent.record_block_sent(4, false, t);
  sent.record_block_sent(4, true, t);
  sent.record_block_sent(4, true, t);
  // The second argument picks the count: 1 for data sends, 2 for FEC sends, 0 for both together.
  // One data send and two FEC sends give 1, 2 and 3.
  EXPECT_EQ(sent.get_block_sent_count(4, 1), 1u);
  EXPECT_EQ(sent.get_block_sent_count(4, 2), 2u);
  EXPECT_EQ(sent.get_block_sent_count(4, 0), 3u);
  EXPECT_EQ(sent.get_block_sent_count(5, 0), 0u);
  ASSERT_NE(sent.get_cached_fec_block(4), nullptr);
  EXPECT_EQ(sent.get_cached_fec_block(4)->data(), "fec");
  EXPECT_EQ(sent.get_cached_fec_block(5), nullptr);
  sent.clear();
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(sent.get_block_sent_count(4, 0), 3u) << "counts live as long as the manager";
}

}  // namespace
}  // namespace net
