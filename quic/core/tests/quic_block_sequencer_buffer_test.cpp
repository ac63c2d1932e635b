/*
 * Writes frames of stream data into a block buffer in many orders and checks what can be read,
 * which ranges are still missing and how many pool slots are in use. The fixture derives the
 * letters it writes from the stream offset, so a byte stored or read at the wrong place shows up
 * as wrong text. Data goes in through Add and comes out through Drain, or through direct calls
 * where a test needs to stop partway. Derived fixtures change the pool size or the capacity to
 * reach other limits.
 */
#include "quic/core/quic_block_sequencer_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace net {
namespace {

// The debug strings print this same number after "receiving time".
QuicTime At(int64_t us) { return QuicTime::Zero() + QuicTime::Delta::FromMicroseconds(us); }

// The letter depends on the absolute offset, so adjoining pieces concatenate to the pattern of the
// whole range. Data misplaced by one 1024-byte slot is shifted by ten letters (1024 % 26) and
// fails the comparison; only a shift by a multiple of 26 would go unnoticed.
std::string Pattern(size_t offset, size_t length) {
  std::string s;
  for (size_t i = 0; i < length; ++i) s.push_back(static_cast<char>('a' + (offset + i) % 26));
  return s;
}

class BlockSequencerBufferTest : public ::testing::Test {
 protected:
  explicit BlockSequencerBufferTest(uint64_t slots = 64, uint64_t capacity = 8 * 1024)
      : pool_(slots), buffer_(capacity, &pool_) {}

  QuicErrorCode Add(QuicStreamOffset offset, size_t length, QuicTime time = At(1)) {
    // Both outputs are cleared first, so after a refused write they describe this call and not an
    // earlier one.
    buffered_ = 0;
    detail_.clear();
    return buffer_.OnBlockData(offset, Pattern(offset, length), time, &buffered_, &detail_);
  }
  // Everything readable, gathered region by region and consumed.
  std::string Drain() {
    std::string out;
    // One pass gathers at most four regions, hence the loop. The bytes are copied out before
    // MarkConsumed, which can hand their slots back to the pool.
    while (buffer_.HasBytesToRead()) {
      iovec iov[4];
      const int n = buffer_.GetReadableRegions(iov, 4);
      size_t taken = 0;
      for (int i = 0; i < n; ++i) {
        out.append(static_cast<char*>(iov[i].iov_base), iov[i].iov_len);
        taken += iov[i].iov_len;
      }
      EXPECT_TRUE(buffer_.MarkConsumed(taken));
    }
    return out;
  }

  // Must stay declared before buffer_, which is given its address: members are built in this order
  // and destroyed in reverse.
  BlockBufferAllocator pool_;
  QuicBlockSequencerBuffer buffer_;
  size_t buffered_ = 0;
  std::string detail_;
};

TEST_F(BlockSequencerBufferTest, FramesInAnyOrderReassembleAndGiveTheirSlotsBack) {
  // Three frames across four 1 KiB slots, the first one last.
  ASSERT_EQ(Add(2500, 1500), QUIC_NO_ERROR);
  EXPECT_EQ(buffered_, 1500u);
  ASSERT_EQ(Add(1000, 1500), QUIC_NO_ERROR);
  // Bytes 1000 to 3999 are present, but reading starts at 0, which is still missing. The two gaps
  // are [0, 1000) and everything from 4000 up.
  EXPECT_FALSE(buffer_.HasBytesToRead());
  EXPECT_EQ(buffer_.NumGaps(), 2u) << buffer_.GapsDebugString();
  ASSERT_EQ(Add(0, 1000), QUIC_NO_ERROR);
  EXPECT_EQ(buffer_.BytesBuffered(), 4000u);
  EXPECT_EQ(buffer_.ReadableBytes(), 4000u);
  EXPECT_EQ(pool_.allocated_count(), 4u) << "slots only for bytes that arrived";
  EXPECT_EQ(Drain(), Pattern(0, 4000));
  EXPECT_EQ(buffer_.BytesConsumed(), 4000u);
  // Nothing is missing below the last byte: every slot is back.
  EXPECT_EQ(pool_.free_count(), 4u);
  // Returned slots are reused before new ones are made.
  ASSERT_EQ(Add(4000, 2000), QUIC_NO_ERROR);
  // Bytes 4000 to 5999 touch slots 3, 4 and 5, so three of the four free slots are enough.
  EXPECT_EQ(pool_.allocated_count(), 4u);
}

TEST_F(BlockSequencerBufferTest, DuplicatesAreAcceptedAndPartialOverlapsRefused) {
  ASSERT_EQ(Add(100, 100), QUIC_NO_ERROR);
  struct Case {
    QuicStreamOffset offset;
    size_t length;
    QuicErrorCode code;
    const char* detail_start;
  };
  // The cases share one buffer and none may alter it. 8182 + 11 ends at 8193, one byte past the
  // capacity; the last case wraps around to an end of 4, so a plain comparison of the sum would
  // let it through.
  const std::vector<Case> cases = {
      {100, 100, QUIC_NO_ERROR, ""},
      {120, 30, QUIC_NO_ERROR, ""},
      // Starting in the gap below and running into the buffered bytes.
      {50, 60, QUIC_OVERLAPPING_STREAM_DATA,
       "End of received data overlaps with buffered data.\nNew frame range [50, 110)"},
      {90, 20, QUIC_OVERLAPPING_STREAM_DATA, "End of received data overlaps"},
      {50, 200, QUIC_OVERLAPPING_STREAM_DATA, "End of received data overlaps"},
      {0, 150, QUIC_OVERLAPPING_STREAM_DATA, "End of received data overlaps with buffered data."},
      // Starting inside them and running on into the gap above.
      {150, 100, QUIC_OVERLAPPING_STREAM_DATA,
       "Beginning of received data overlaps with buffered data.\nNew frame range [150, 250)"},
      {5, 0, QUIC_EMPTY_STREAM_FRAME_NO_FIN, "Received empty stream frame without FIN."},
      {8 * 1024 - 10, 11, QUIC_INTERNAL_ERROR, "Received data beyond available range."},
      {~uint64_t{0} - 5, 10, QUIC_INTERNAL_ERROR, "Received data beyond available range."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + "+" + std::to_string(c.length));
    EXPECT_EQ(Add(c.offset, c.length), c.code);
    EXPECT_EQ(buffered_, 0u);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(detail_.rfind(c.detail_start, 0), 0u) << detail_;
    EXPECT_EQ(buffer_.BytesBuffered(), 100u) << "nothing changed";
    EXPECT_EQ(buffer_.NumGaps(), 2u);
    if (c.code == QUIC_OVERLAPPING_STREAM_DATA) {
      EXPECT_NE(detail_.find("\nCurrently received frames: [100, 200) receiving time 1\n"
                             "Current gaps: [0, 100) [200, 18446744073709551615) "),
                std::string::npos)
          << detail_;
    }
  }
}

// The gap test writes up to offset 20002, well beyond the 8 KiB of the base fixture.
class LargeBufferTest : public BlockSequencerBufferTest {
 protected:
  LargeBufferTest() : BlockSequencerBufferTest(32, 32 * 1024) {}
};

TEST_F(LargeBufferTest, GapsSplitUpToTheLimitWhileEdgesStillGrow) {
  // Single bytes at even offsets: each splits the gap above the one before.
  for (QuicStreamOffset o = 1; o < 2 * 9999; o += 2) ASSERT_EQ(Add(o, 1), QUIC_NO_ERROR) << o;
  // The loop makes 9999 writes, at 1, 3 and so on to 19997. Each adds one gap to the single gap of
  // an empty buffer.
  EXPECT_EQ(buffer_.NumGaps(), 10000u);
  // Offset 20008 lies inside the last gap, so accepting it would split that gap and make 10001.
  EXPECT_EQ(Add(2 * 9999 + 10, 1), QUIC_TOO_MANY_FRAME_GAPS);
  EXPECT_EQ(detail_, "Too many gaps created for this stream.");
  // A frame at a gap's edge does not add a gap; one that fills a gap removes it.
  EXPECT_EQ(Add(2 * 9999, 5), QUIC_NO_ERROR);
  EXPECT_EQ(Add(0, 1), QUIC_NO_ERROR);
  EXPECT_EQ(buffer_.NumGaps(), 9999u);
  // Bytes 0 and 1 now adjoin; byte 2 is still missing and stops the read.
  EXPECT_EQ(buffer_.ReadableBytes(), 2u);
}

class SmallPoolTest : public BlockSequencerBufferTest {
 protected:
  // Two slots for a ring of eight, so the pool runs out long before the offset range does.
  SmallPoolTest() : BlockSequencerBufferTest(2, 8 * 1024) {}
};

TEST_F(SmallPoolTest, AnExhaustedPoolFailsTheWrite) {
  ASSERT_EQ(Add(0, 1024), QUIC_NO_ERROR);
  ASSERT_EQ(Add(4096, 10), QUIC_NO_ERROR);
  EXPECT_EQ(Add(2048, 10), QUIC_STREAM_SEQUENCER_INVALID_STATE);
  EXPECT_EQ(detail_.rfind("QuicBlockSequencerBuffer error: OnStreamData() dest == nullptr: 1 "
                          "source == nullptr: 0 Writing at offset 2048",
                          0),
            0u)
      << detail_;
  // The refused write added nothing: 1024 + 10 bytes remain.
  EXPECT_EQ(buffer_.BytesBuffered(), 1034u);
  // Once the first slot is read, its buffer serves the next write.
  EXPECT_EQ(Drain(), Pattern(0, 1024));
  EXPECT_EQ(Add(2048, 10), QUIC_NO_ERROR);
}

TEST_F(BlockSequencerBufferTest, ResetStartsAgainAtZeroAndKeepsTheSlotTable) {
  ASSERT_EQ(Add(0, 3000), QUIC_NO_ERROR);
  EXPECT_EQ(Drain().size(), 3000u);
  // Leaves unread bytes behind a read position of 3000, so that both have to be undone below.
  ASSERT_EQ(Add(3000, 100), QUIC_NO_ERROR);
  const size_t slots = buffer_.SlotTableLength();
  buffer_.Clear();
  buffer_.Reset();
  EXPECT_EQ(buffer_.BytesConsumed(), 0u);
  EXPECT_TRUE(buffer_.Empty());
  EXPECT_EQ(buffer_.NumGaps(), 1u);
  EXPECT_EQ(buffer_.ReceivedFramesDebugString(), "");
  EXPECT_EQ(buffer_.SlotTableLength(), slots);
  ASSERT_EQ(Add(0, 10), QUIC_NO_ERROR);
  EXPECT_EQ(Drain(), Pattern(0, 10));
}

TEST_F(BlockSequencerBufferTest, ConsumingMoreThanReadableChangesNothing) {
  ASSERT_EQ(Add(0, 1500), QUIC_NO_ERROR);
  ASSERT_EQ(Add(3000, 10), QUIC_NO_ERROR);
  // Byte 1500 is the first of a gap, so one byte too many refuses the whole call instead of
  // consuming the 1500 that are there.
  EXPECT_FALSE(buffer_.MarkConsumed(1501));
  EXPECT_EQ(buffer_.ReadableBytes(), 1500u);
  EXPECT_TRUE(buffer_.MarkConsumed(0));
  EXPECT_TRUE(buffer_.MarkConsumed(1500));
  // Slots 0 and 1 go (the gap's end lies in slot 2, which holds the last byte and stays).
  EXPECT_EQ(pool_.free_count(), 2u);
  // The arrival record of the bytes just read is gone too.
  EXPECT_EQ(buffer_.ReceivedFramesDebugString(), "[3000, 3010) receiving time 1");
}

TEST_F(BlockSequencerBufferTest, ARegionEndsWhereArrivalTimesChange) {
  ASSERT_EQ(Add(0, 100, At(5)), QUIC_NO_ERROR);
  ASSERT_EQ(Add(100, 100, At(5)), QUIC_NO_ERROR);
  ASSERT_EQ(Add(200, 100, At(9)), QUIC_NO_ERROR);
  iovec iov;
  QuicTime time = QuicTime::Zero();
  ASSERT_TRUE(buffer_.GetReadableRegion(&iov, &time));
  // The first two frames share a time and come back as one region. All 300 bytes lie in the first
  // slot, so only the change of time can end it.
  EXPECT_EQ(iov.iov_len, 200u);
  EXPECT_EQ(time, At(5));
  EXPECT_TRUE(buffer_.MarkConsumed(150));
  ASSERT_TRUE(buffer_.GetReadableRegion(&iov, &time));
  EXPECT_EQ(iov.iov_len, 50u) << "the rest of the frame cut by the read";
  EXPECT_EQ(std::string(static_cast<char*>(iov.iov_base), iov.iov_len), Pattern(150, 50));
  // Takes the remaining 50 bytes and the 100 of the next frame: consuming may cross a change of
  // arrival time, though a region does not.
  EXPECT_TRUE(buffer_.MarkConsumed(150));
  EXPECT_FALSE(buffer_.GetReadableRegion(&iov, &time));
  EXPECT_EQ(iov.iov_len, 0u);
}

TEST_F(BlockSequencerBufferTest, TheArrivalMapIsTrimmedToAnOffset) {
  ASSERT_EQ(Add(0, 10, At(1)), QUIC_NO_ERROR);
  ASSERT_EQ(Add(10, 10, At(2)), QUIC_NO_ERROR);
  struct Case {
    QuicStreamOffset offset;
    const char* records;
  };
  const Case cases[] = {
      {0, "[0, 10) receiving time 1[10, 20) receiving time 2"},
      {5, "[5, 10) receiving time 1[10, 20) receiving time 2"},
      {10, "[10, 20) receiving time 2"},
      {15, "[15, 20) receiving time 2"},
  };
  // Offsets must ascend, as each trim works on what the previous one left. Offset 5 shortens a
  // record, while 10 equals the first record's end and drops it whole.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    buffer_.UpdateFrameArrivalMap(c.offset);
    EXPECT_EQ(buffer_.ReceivedFramesDebugString(), c.records);
  }
}

TEST_F(BlockSequencerBufferTest, OffsetsMapToSlotsOfTheRing) {
  // 8 KiB ring of 1 KiB slots.
  struct Case {
    QuicStreamOffset offset;
    size_t index, in_block;
  };
  // Offsets wrap at 8192: 9300 becomes 1108, which is slot 1 at byte 84.
  const Case cases[] = {{0, 0, 0}, {1023, 0, 1023}, {1024, 1, 0}, {8191, 7, 1023}, {8192, 0, 0},
                        {9300, 1, 84}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    EXPECT_EQ(buffer_.GetBlockIndex(c.offset), c.index);
    EXPECT_EQ(buffer_.GetInBlockOffset(c.offset), c.in_block);
    EXPECT_EQ(buffer_.GetBlockCapacity(c.index), 1024u);
  }
}

}  // namespace
}  // namespace net
