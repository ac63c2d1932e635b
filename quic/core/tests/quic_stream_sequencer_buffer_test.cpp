#include "quic/core/quic_stream_sequencer_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace net {
namespace {

constexpr size_t kCapacity = QuicStreamSequencerBuffer::kBlockSizeBytes * 4;

QuicTime At(int64_t us) { return QuicTime::Zero() + QuicTime::Delta::FromMicroseconds(us); }

std::string Pattern(size_t offset, size_t length) {
  std::string s;
  for (size_t i = 0; i < length; ++i) s.push_back(static_cast<char>('a' + (offset + i) % 26));
  return s;
}

class SequencerBufferTest : public ::testing::Test {
 protected:
  QuicErrorCode Add(QuicStreamOffset offset, size_t length, QuicTime time = At(1)) {
    size_t buffered = 0;
    detail_.clear();
    return buffer_.OnStreamData(offset, Pattern(offset, length), time, &buffered, &detail_);
  }
  size_t Buffered(QuicStreamOffset offset, size_t length) {
    size_t buffered = 0;
    std::string detail;
    EXPECT_EQ(buffer_.OnStreamData(offset, Pattern(offset, length), At(1), &buffered, &detail),
              QUIC_NO_ERROR)
        << detail;
    return buffered;
  }
  std::string ReadAll() {
    std::string out(buffer_.ReadableBytes(), '\0');
    iovec iov = {out.data(), out.size()};
    size_t read = 0;
    std::string detail;
    EXPECT_EQ(buffer_.Readv(&iov, 1, &read, &detail), QUIC_NO_ERROR) << detail;
    out.resize(read);
    return out;
  }

  QuicStreamSequencerBuffer buffer_{kCapacity};
  std::string detail_;
  std::vector<std::unique_ptr<char[]>> held_;
};

TEST_F(SequencerBufferTest, OutOfOrderFramesBecomeReadableWhenTheHoleFills) {
  EXPECT_EQ(Buffered(10, 10), 10u);
  EXPECT_EQ(buffer_.GapsDebugString(), "[0, 10) [20, 18446744073709551615) ");
  EXPECT_EQ(buffer_.ReadableBytes(), 0u);
  EXPECT_EQ(Buffered(0, 10), 10u);
  EXPECT_EQ(buffer_.ReadableBytes(), 20u);
  EXPECT_EQ(ReadAll(), Pattern(0, 20));
  EXPECT_TRUE(buffer_.Empty());
  EXPECT_EQ(buffer_.NumAllocatedBlocks(), 0u) << "memory follows the unread bytes";
}

// A reader that keeps up empties the buffer after every frame, which retires the block; the next
// frame gets the same memory back, not a new block from the heap.
TEST_F(SequencerBufferTest, AReaderThatKeepsUpReusesItsBlock) {
  const void* first = nullptr;
  for (QuicStreamOffset offset = 0; offset < 3000; offset += 1000) {
    SCOPED_TRACE(offset);
    ASSERT_EQ(Add(offset, 1000), QUIC_NO_ERROR) << detail_;
    iovec iov[2];
    ASSERT_EQ(buffer_.GetReadableRegions(iov, 2), 1);
    const char* region = static_cast<const char*>(iov[0].iov_base);
    EXPECT_EQ(std::string(region, iov[0].iov_len), Pattern(offset, 1000));
    if (first == nullptr) first = region;
    EXPECT_EQ(region, static_cast<const char*>(first) + offset);
    ASSERT_TRUE(buffer_.MarkConsumed(1000));
    EXPECT_EQ(buffer_.NumAllocatedBlocks(), 0u);
    // A block-sized allocation takes the memory a freed block would have left behind, so only a
    // kept block can come back at the same place.
    held_.push_back(std::make_unique<char[]>(QuicStreamSequencerBuffer::kBlockSizeBytes));
  }
}

// Frames that cross from one block into the next, read as they come: the next block is needed
// before the reader has left the one before, and two kept blocks then serve the whole stream.
TEST_F(SequencerBufferTest, FramesAcrossBlockEdgesCirculateTwoBlocks) {
  const size_t block = QuicStreamSequencerBuffer::kBlockSizeBytes;
  std::set<const char*> blocks_seen;
  for (QuicStreamOffset offset = 0; offset < 20 * block; offset += 1300) {
    SCOPED_TRACE(offset);
    ASSERT_EQ(Add(offset, 1300), QUIC_NO_ERROR) << detail_;
    iovec iov[2];
    const int n = buffer_.GetReadableRegions(iov, 2);
    std::string seen;
    for (int i = 0; i < n; ++i) {
      const char* base = static_cast<const char*>(iov[i].iov_base);
      const size_t in_block = i == 0 ? (offset % kCapacity) % block : 0;
      blocks_seen.insert(base - in_block);
      seen.append(base, iov[i].iov_len);
    }
    EXPECT_EQ(seen, Pattern(offset, 1300));
    ASSERT_TRUE(buffer_.MarkConsumed(1300));
    EXPECT_LE(buffer_.NumSpareBlocks(), 2u);
    // Memory a freed block leaves behind goes to these, so only kept blocks come back.
    held_.push_back(std::make_unique<char[]>(block));
  }
  EXPECT_EQ(blocks_seen.size(), 2u);
  buffer_.ReleaseWholeBuffer();
  EXPECT_EQ(buffer_.NumSpareBlocks(), 0u);
}

// A kept block still holds the bytes read from it before; frames that arrive out of order into it
// must show only their own bytes, whatever the order, and the stale bytes never.
TEST_F(SequencerBufferTest, OutOfOrderFramesIntoAReusedBlockShowOnlyTheirOwnBytes) {
  const size_t block = QuicStreamSequencerBuffer::kBlockSizeBytes;
  ASSERT_EQ(Buffered(0, block), block);
  ASSERT_EQ(ReadAll(), Pattern(0, block));
  ASSERT_EQ(buffer_.NumAllocatedBlocks(), 0u);
  struct Frame {
    QuicStreamOffset offset;
    size_t length;
  };
  // Each round is read whole before the next, so its first frame takes the kept block (holding
  // the bytes of the round before) and the last round also needs a fresh one.
  const std::vector<std::vector<Frame>> orders = {
      {{block + 700, 300}, {block + 100, 600}, {block, 100}},
      {{block + 100, 900}, {block, 100}},
      {{2 * block - 50, 50}, {block, 1000}, {block + 1000, block - 1050}},
  };
  QuicStreamOffset start = block;
  for (const auto& order : orders) {
    SCOPED_TRACE(start);
    QuicStreamOffset end = start;
    for (const Frame& f : order) {
      const QuicStreamOffset at = start + (f.offset - block);
      ASSERT_EQ(Add(at, f.length), QUIC_NO_ERROR) << detail_;
      end = std::max<QuicStreamOffset>(end, at + f.length);
      iovec iov[4];
      const int n = buffer_.GetReadableRegions(iov, 4);
      std::string seen;
      for (int i = 0; i < n; ++i) seen.append(static_cast<char*>(iov[i].iov_base), iov[i].iov_len);
      EXPECT_EQ(seen, Pattern(start, buffer_.ReadableBytes())) << "only received bytes are readable";
    }
    EXPECT_EQ(ReadAll(), Pattern(start, end - start));
    start = end;
  }
  EXPECT_EQ(buffer_.NumAllocatedBlocks(), 0u);
}

TEST(SequencerFrameMapTest, ErasedNodesComeBackInOrderAndAreBounded) {
  SequencerFrameMap frames;
  for (QuicStreamOffset offset : {30, 10, 20}) {
    frames.emplace(offset, SequencerFrameInfo(10, At(static_cast<int64_t>(offset))));
  }
  frames.erase(frames.begin());
  frames.erase(frames.begin());
  EXPECT_EQ(frames.spare_nodes(), 2u);
  frames.emplace(5, SequencerFrameInfo(5, At(5)));
  // An offset already recorded keeps its first record, and the node stays spare.
  frames.emplace(30, SequencerFrameInfo(1, At(99)));
  EXPECT_EQ(frames.spare_nodes(), 1u);
  EXPECT_EQ(SequencerFramesDebugString(frames), "[5, 10) receiving time 5[30, 40) receiving time 30");

  for (QuicStreamOffset offset = 100; offset < 140; ++offset) {
    frames.emplace(offset, SequencerFrameInfo(1, At(1)));
  }
  frames.clear();
  EXPECT_TRUE(frames.empty());
  EXPECT_EQ(frames.spare_nodes(), 16u) << "a burst of frames leaves at most a few nodes behind";
  frames.emplace(7, SequencerFrameInfo(3, At(7)));
  EXPECT_EQ(SequencerFramesDebugString(frames), "[7, 10) receiving time 7");
}

TEST_F(SequencerBufferTest, DuplicatesAndOverlapsTable) {
  ASSERT_EQ(Buffered(0, 10), 10u);
  ASSERT_EQ(ReadAll().size(), 10u);  // read offset 10
  ASSERT_EQ(Buffered(20, 10), 10u);  // [20, 30) waits
  struct Case {
    QuicStreamOffset offset;
    size_t length;
    QuicErrorCode error;
    std::string detail_start;
  };
  const Case cases[] = {
      {0, 10, QUIC_NO_ERROR, ""},  // already read
      {5, 5, QUIC_NO_ERROR, ""},
      {20, 10, QUIC_NO_ERROR, ""},  // already buffered
      {5, 10, QUIC_OVERLAPPING_STREAM_DATA,
       "Beginning of received data overlaps with buffered data.\nNew frame range [5, 15)"},
      {15, 10, QUIC_OVERLAPPING_STREAM_DATA,
       "End of received data overlaps with buffered data.\nNew frame range [15, 25)"},
      {10, 0, QUIC_EMPTY_STREAM_FRAME_NO_FIN, "Received empty stream frame without FIN."},
      {10 + kCapacity - 9, 10, QUIC_INTERNAL_ERROR, "Received data beyond available range."},
      {UINT64_MAX - 4, 10, QUIC_INTERNAL_ERROR, "Received data beyond available range."},
      {UINT64_MAX, 1, QUIC_INTERNAL_ERROR, "Received data beyond available range."},
  };
  for (const Case& c : cases) {
    const size_t bytes_before = buffer_.BytesBuffered();
    size_t buffered = 99;
    std::string detail;
    EXPECT_EQ(
        buffer_.OnStreamData(c.offset, Pattern(c.offset, c.length), At(2), &buffered, &detail),
        c.error)
        << c.offset;
    EXPECT_EQ(buffered, 0u) << c.offset;
    EXPECT_EQ(detail.substr(0, c.detail_start.size()), c.detail_start) << c.offset;
    EXPECT_EQ(buffer_.BytesBuffered(), bytes_before);
  }
  // The read frontier plus the capacity is the last byte accepted.
  EXPECT_EQ(Buffered(10 + kCapacity - 10, 10), 10u);
}

TEST_F(SequencerBufferTest, GapLimitRefusesOnlyFramesThatSplitAGap) {
  QuicStreamSequencerBuffer big(QuicStreamSequencerBuffer::kBlockSizeBytes * 8);
  std::string detail;
  size_t buffered;
  // Every other byte: each frame splits the last gap.
  QuicStreamOffset offset = 1;
  while (big.NumGaps() < QuicStreamSequencerBuffer::kMaxNumGapsAllowed) {
    ASSERT_EQ(big.OnStreamData(offset, "x", At(1), &buffered, &detail), QUIC_NO_ERROR);
    offset += 2;
  }
  EXPECT_EQ(big.OnStreamData(offset, "x", At(1), &buffered, &detail), QUIC_TOO_MANY_FRAME_GAPS);
  EXPECT_EQ(detail, "Too many gaps created for this stream.");
  // Filling a hole exactly removes a gap and is allowed.
  EXPECT_EQ(big.OnStreamData(0, "x", At(1), &buffered, &detail), QUIC_NO_ERROR);
  EXPECT_EQ(big.OnStreamData(offset - 1, "x", At(1), &buffered, &detail), QUIC_NO_ERROR);
}

TEST_F(SequencerBufferTest, DataWrapsRoundTheRingAndRegionsStayInOrder) {
  const size_t block = QuicStreamSequencerBuffer::kBlockSizeBytes;
  ASSERT_EQ(Buffered(0, 3 * block + 100), 3 * block + 100);
  ASSERT_TRUE(buffer_.MarkConsumed(3 * block));
  EXPECT_EQ(buffer_.NumAllocatedBlocks(), 1u) << "read blocks are given back";
  // Up to read offset + capacity: wraps into blocks 0 .. 2 again.
  ASSERT_EQ(Buffered(3 * block + 100, 2 * block), 2 * block);
  iovec iov[8];
  const int n = buffer_.GetReadableRegions(iov, 8);
  ASSERT_EQ(n, 3);
  std::string joined;
  for (int i = 0; i < n; ++i) joined.append(static_cast<char*>(iov[i].iov_base), iov[i].iov_len);
  EXPECT_EQ(joined, Pattern(3 * block, 2 * block + 100));
  // Fewer iovecs than regions: the first ones, in order.
  EXPECT_EQ(buffer_.GetReadableRegions(iov, 1), 1);
  EXPECT_EQ(iov[0].iov_len, block);
  EXPECT_EQ(ReadAll(), Pattern(3 * block, 2 * block + 100));
}

TEST_F(SequencerBufferTest, SameTimeFramesFormOneRegion) {
  ASSERT_EQ(Add(0, 10, At(5)), QUIC_NO_ERROR);
  ASSERT_EQ(Add(10, 10, At(5)), QUIC_NO_ERROR);
  ASSERT_EQ(Add(20, 10, At(9)), QUIC_NO_ERROR);
  iovec iov;
  QuicTime time = QuicTime::Zero();
  ASSERT_TRUE(buffer_.GetReadableRegion(&iov, &time));
  EXPECT_EQ(iov.iov_len, 20u);
  EXPECT_EQ(time, At(5));
  ASSERT_TRUE(buffer_.MarkConsumed(15));
  ASSERT_TRUE(buffer_.GetReadableRegion(&iov, &time));
  EXPECT_EQ(iov.iov_len, 5u) << "the rest of the trimmed frame";
  EXPECT_EQ(std::string(static_cast<char*>(iov.iov_base), 5), Pattern(15, 5));
  EXPECT_FALSE(buffer_.MarkConsumed(16)) << "more than is readable";
  EXPECT_EQ(buffer_.ReadableBytes(), 15u);
}

TEST_F(SequencerBufferTest, FlushCountsHolesAsReadAndResetStartsOver) {
  ASSERT_EQ(Add(5, 10), QUIC_NO_ERROR);
  EXPECT_EQ(buffer_.FlushBufferedFrames(), 15u);
  EXPECT_EQ(buffer_.BytesConsumed(), 15u);
  EXPECT_EQ(buffer_.BytesBuffered(), 0u);
  EXPECT_EQ(buffer_.NumAllocatedBlocks(), 0u);
  // A retransmission that straddles the flushed offset.
  EXPECT_EQ(Add(10, 10), QUIC_OVERLAPPING_STREAM_DATA);
  buffer_.Reset();
  EXPECT_EQ(Buffered(0, 4), 4u);
  EXPECT_EQ(ReadAll(), Pattern(0, 4));
  buffer_.ReleaseWholeBuffer();
  EXPECT_EQ(buffer_.NumAllocatedBlocks(), 0u);
  EXPECT_EQ(Buffered(4, 4), 4u) << "blocks come back on the next write";
}

}  // namespace
}  // namespace net
