/*
 * Exercises the containers and helpers that frames and packets rest on: interval sets, the packet
 * number queue, frame lists, buffer allocators and serialized packets. Expected sets are compared
 * as printed text, so the tests depend on the exact output format too. Ownership is the other
 * thread: frame lists hold raw pointers that the helpers release, while stream buffers go back to
 * the allocator that made them.
 */
#include "quic/core/frames/quic_frame.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "quic/core/quic_buffer_allocator.h"
#include "quic/core/quic_packets.h"
#include "quic/crypto/tests/log_capture.h"

namespace net {
namespace {

using Set = IntervalSet<uint64_t>;

std::string Str(const Set& s) {
  std::ostringstream os;
  os << s;
  return os.str();
}

// Intervals are half-open, so [1, 3) and [5, 7) do not touch until [3, 5) joins them into [1, 7).
TEST(IntervalSetTest, AddMergesOverlappingAndTouching) {
  Set s;
  s.Add(1, 3);
  s.Add(8, 9);
  s.Add(5, 7);
  EXPECT_EQ(Str(s), "{ [1, 3) [5, 7) [8, 9) }");
  s.Add(3, 5);
  EXPECT_EQ(Str(s), "{ [1, 7) [8, 9) }");
  s.Add(7, 8);
  EXPECT_EQ(Str(s), "{ [1, 9) }");
  // An empty interval adds nothing, and one already covered changes nothing.
  s.Add(4, 4);
  s.Add(2, 5);
  EXPECT_EQ(Str(s), "{ [1, 9) }");
  s.Add(0, 20);
  EXPECT_EQ(Str(s), "{ [0, 20) }");
  EXPECT_TRUE(s.Valid());
}

// Covers a cut that splits an interval, cuts at either edge, removal of everything, no overlap,
// and one interval spanning a gap. In the sixth case [5, 25) trims [1, 10) to [1, 5) and [20, 30)
// to [25, 30).
TEST(IntervalSetTest, DifferenceTable) {
  struct Case {
    std::vector<std::pair<uint64_t, uint64_t>> own, other;
    const char* want;
  };
  const Case cases[] = {
      {{{1, 10}}, {{4, 6}}, "{ [1, 4) [6, 10) }"},
      {{{1, 10}}, {{0, 2}, {3, 5}, {9, 20}}, "{ [2, 3) [5, 9) }"},
      {{{1, 3}, {5, 7}}, {{0, 100}}, "{ }"},
      {{{1, 3}, {5, 7}}, {{10, 11}}, "{ [1, 3) [5, 7) }"},
      {{{1, 3}, {5, 7}, {9, 12}}, {{2, 6}, {11, 12}}, "{ [1, 2) [6, 7) [9, 11) }"},
      {{{1, 10}, {20, 30}}, {{5, 25}}, "{ [1, 5) [25, 30) }"},
      {{}, {{1, 2}}, "{ }"},
  };
  for (const Case& c : cases) {
    Set own, other;
    for (auto& i : c.own) own.Add(i.first, i.second);
    for (auto& i : c.other) other.Add(i.first, i.second);
    own.Difference(other);
    EXPECT_EQ(Str(own), c.want);
    EXPECT_TRUE(own.Valid());
  }
  Set s(1, 10);
  s.Difference(Interval<uint64_t>(4, 6));
  EXPECT_EQ(Str(s), "{ [1, 4) [6, 10) }");
  // Keeps what was missing within [0, 12): the gaps around and between [1, 4) and [6, 10).
  s.Complement(0, 12);
  EXPECT_EQ(Str(s), "{ [0, 1) [4, 6) [10, 12) }");
  // [1, 4) only touches its neighbours at 1 and 4 and so is disjoint; ending at 5 it would include
  // 4.
  EXPECT_TRUE(s.IsDisjoint(Interval<uint64_t>(1, 4)));
  EXPECT_FALSE(s.IsDisjoint(Interval<uint64_t>(1, 5)));
  EXPECT_TRUE(s.Contains(11));
  EXPECT_FALSE(s.Contains(12));
  EXPECT_EQ(s.SpanningInterval(), Interval<uint64_t>(0, 12));
}

TEST(IntervalSetTest, MatchesAPlainSetUnderRandomOperations) {
  // A fixed seed gives the same sequence on each run, so a failure can be repeated.
  uint64_t seed = 12345;
  auto next = [&seed](uint64_t bound) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    // The high bits are used because the low bits of a generator that wraps at 2^64 repeat after
    // short periods.
    return (seed >> 33) % bound;
  };
  for (int round = 0; round < 200; ++round) {
    Set s;
    std::set<uint64_t> model;
    for (int op = 0; op < 40; ++op) {
      uint64_t lo = next(100);
      // The length is 0 to 11, so empty ranges are tried as well. The highest end is 99 + 11 =
      // 110, and the check up to 114 also looks past it.
      uint64_t hi = lo + next(12);
      if (next(3) == 0) {
        s.Difference(lo, hi);
        for (uint64_t v = lo; v < hi; ++v) model.erase(v);
      } else {
        s.Add(lo, hi);
        for (uint64_t v = lo; v < hi; ++v) model.insert(v);
      }
      ASSERT_TRUE(s.Valid());
      for (uint64_t v = 0; v < 115; ++v) ASSERT_EQ(s.Contains(v), model.count(v) == 1) << v;
    }
  }
}

TEST(PacketNumberQueueTest, RemovalsAndBounds) {
  PacketNumberQueue q;
  q.Add(2, 4);
  q.Add(6, 8);
  // Drops 2 and 3; the result says whether anything was removed, so the later call with 3 answers
  // false.
  EXPECT_TRUE(q.RemoveUpTo(5));
  EXPECT_EQ(q.Min(), 6u);
  EXPECT_FALSE(q.RemoveUpTo(3));
  // Max is the last number contained, not the exclusive end 8.
  EXPECT_EQ(q.Max(), 7u);
  EXPECT_EQ(q.LastIntervalLength(), 2u);
  EXPECT_TRUE(q.RemoveUpTo(10));
  EXPECT_TRUE(q.Empty());
  EXPECT_FALSE(q.RemoveUpTo(10));
  EXPECT_EQ(q.Min(), 0u) << "empty queue answers 0";
  EXPECT_EQ(q.Max(), 0u);
  q.Add(1, 3);
  q.Add(5, 7);
  // Without bounds, the complement lies between the intervals only: {1, 2, 5, 6} turns into {3,
  // 4}.
  q.Complement();
  EXPECT_EQ(q.NumIntervals(), 1u);
  EXPECT_EQ(q.Min(), 3u);
  EXPECT_EQ(q.Max(), 4u);
  // The source must be left empty by the move, not just in some valid state.
  PacketNumberQueue moved(std::move(q));
  EXPECT_TRUE(q.Empty());
  EXPECT_EQ(moved.NumPacketsSlow(), 2u);
  moved.Add(10);
  moved.Add(12);
  moved.Remove(3);
  // The queue now holds 4, 10 and 12. The search finds the next interval when the number itself is
  // absent, so 11 leads to 12.
  EXPECT_EQ(moved.lower_bound(11)->min(), 12u);
  EXPECT_EQ(moved.lower_bound(4)->min(), 4u);
  moved.RemoveSmallestInterval();
  EXPECT_EQ(moved.Min(), 10u);
  QuicAckFrame ack;
  ack.packets.Add(5, 10);
  // The answers differ for separate reasons: 3 is below the bound 4, 4 is at the bound and not yet
  // received, and 6 is already in the ack.
  EXPECT_FALSE(IsAwaitingPacket(ack, 3, 4));
  EXPECT_TRUE(IsAwaitingPacket(ack, 4, 4));
  EXPECT_FALSE(IsAwaitingPacket(ack, 6, 4));
}

TEST(QuicFrameTest, OwnershipHelpersAndPrinting) {
  SimpleBufferAllocator allocator;
  QuicFrames frames;
  frames.push_back(QuicFrame(new QuicBlockStreamFrame(4, BLOCK_TYPE_P0, 5, 0, false, false, 0, 0,
                                                      base::StringPiece(std::string(100, 'a')))));
  frames.push_back(QuicFrame(new QuicBlockStreamFrame(4, BLOCK_TYPE_P0, 7, 0, false, false, 0, 0,
                                                      base::StringPiece("xyz"))));
  frames.push_back(QuicFrame(new QuicBlockStreamFrame(4, BLOCK_TYPE_P1, 5, 1, true, false, 100, 0,
                                                      30, NewStreamBuffer(&allocator, 30))));
  // Both frames of block 4 on stream 5 go, and the result is their data, 100 + 30 bytes. The frame
  // on stream 7 has the same block id and must stay.
  EXPECT_EQ(RemoveFramesForBlock(&frames, 5, 4), 130u);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].block_stream_frame->stream_id, 7u);
  frames.push_back(QuicFrame(QuicPaddingFrame(3)));
  frames.push_back(QuicFrame(QuicPingFrame()));
  frames.push_back(QuicFrame(new QuicStreamFrame(9, true, 0, 4, NewStreamBuffer(&allocator, 4))));
  RemoveFramesForStream(&frames, 9);
  // Padding and ping belong to no stream, so they survive next to the block frame.
  EXPECT_EQ(frames.size(), 3u);
  DeleteFrames(&frames);
  EXPECT_TRUE(frames.empty());

  struct Case {
    QuicFrame frame;
    const char* text;
  };
  // The frames printed below live on the stack and QuicFrame only points to them, so the cases
  // must not be passed to DeleteFrames.
  QuicBlockStreamFrame block(7, BLOCK_TYPE_WINDOW_REQUEST, 3, 2, true, false, 0, 10,
                             base::StringPiece("ab"));
  QuicAckFrame ack;
  ack.largest_observed = 3;
  ack.ack_delay_time = QuicTime::Delta::FromMicroseconds(25);
  ack.packets.Add(2, 4);
  QuicGoAwayFrame goaway(QUIC_PEER_GOING_AWAY, 5, "bye");
  QuicStreamFrame stream(1, true, 10, base::StringPiece("abc"));
  // The text is matched exactly, including uneven spacing and the missing newline after the MTU
  // discovery frame. Enums appear as numbers, and the ack range [2, 4) prints as 2 3.
  const Case cases[] = {
      {QuicFrame(&block),
       "type { BLOCK_STREAM_FRAME } { stream_id: 3, block_id: 7, block_type:3, block_sequence: 2, "
       "fin_of_block: 1, fin_of_stream: 0, offset_in_block: 0, offset_in_stream: 10, length: 2 "
       "}\n"},
      {QuicFrame(&ack),
       "type { ACK_FRAME } { largest_observed: 3, ack_delay_time: 25, packets: [ 2 3  ], "
       "received_packets: [  ] }\n"},
      {QuicFrame(&goaway),
       "type { GOAWAY_FRAME } { error_code: 16, last_good_stream_id: 5, reason_phrase: 'bye' }\n"},
      {QuicFrame(&stream),
       "type { STREAM_FRAME } { stream_id: 1, fin: 1, offset: 10, length: 3 }\n"},
      {QuicFrame(QuicPaddingFrame(-1)), "type { PADDING_FRAME } { num_padding_bytes: -1 }\n"},
      {QuicFrame(QuicMtuDiscoveryFrame()), "type { MTU_DISCOVERY_FRAME } "},
  };
  for (const Case& c : cases) {
    std::ostringstream os;
    os << c.frame;
    EXPECT_EQ(os.str(), c.text);
  }
}

// The owning form given no storage says so and carries no data: a length with nothing behind
// it would send bytes read from nowhere.
TEST(QuicFrameTest, AnOwningFrameWithoutStorageCarriesNoData) {
  crypto_test::LogCapture log;
  // The requested length of 10 is dropped to 0, while offset and fin keep their values.
  QuicStreamFrame stream(9, true, 40, 10, UniqueStreamBuffer());
  EXPECT_TRUE(log.Contains("Check failed: this->buffer != nullptr. "));
  EXPECT_EQ(stream.data_buffer, nullptr);
  EXPECT_EQ(stream.data_length, 0u);
  EXPECT_EQ(stream.offset, 40u);
  EXPECT_TRUE(stream.fin);
  // Both constructors log the same text, so without clearing, the first line would satisfy the
  // second check.
  crypto_test::LogCapture::Lines().clear();
  QuicBlockStreamFrame block(4, BLOCK_TYPE_P1, 5, 1, true, false, 100, 0, 30, UniqueStreamBuffer());
  EXPECT_TRUE(log.Contains("Check failed: this->buffer != nullptr. "));
  EXPECT_EQ(block.data_buffer, nullptr);
  EXPECT_EQ(block.data_length, 0u);
  EXPECT_EQ(block.offset_in_block, 100u);
}

class CountingAllocator : public ApplicationBuffAllocatorInterface {
 public:
  char* Allocate(size_t size, bool) override {
    ++allocs;
    return new char[size];
  }
  void Release(char* buffer) override {
    ++releases;
    last_released = buffer;
    delete[] buffer;
  }
  int allocs = 0;
  int releases = 0;
  // Starts as a non-null marker that is never dereferenced, so a null value later proves that
  // Release was called with null.
  char* last_released = reinterpret_cast<char*>(1);
};

// Without an application allocator the delegate serves requests itself. With one, everything is
// passed on, null included: two allocations, but three releases.
TEST(BufferAllocatorTest, DelegateReachesApplicationAllocator) {
  DelegateAllocator plain;
  char* b = plain.New(8);
  plain.Delete(b);
  plain.Delete(nullptr);
  CountingAllocator app;
  DelegateAllocator delegating;
  delegating.SetAppBuffAllocatorInterface(&app);
  {
    // The inner scope makes the buffer return its memory before the counts are read, and before
    // the null release, which has to be the last one.
    UniqueStreamBuffer buffer = NewStreamBuffer(&delegating, 16);
    char* c = delegating.New(4, true);
    delegating.Delete(c);
  }
  delegating.Delete(nullptr);
  EXPECT_EQ(app.allocs, 2);
  EXPECT_EQ(app.releases, 3);
  EXPECT_EQ(app.last_released, nullptr);
}

TEST(SerializedPacketTest, ClearFreesOwnedFrames) {
  char data[] = {1, 2, 3};
  // The packet borrows the stack array. Clearing it therefore only resets the pointer, whereas the
  // frame in its list is freed.
  SerializedPacket packet(5, PACKET_1BYTE_PACKET_NUMBER, data, 3, false, false);
  packet.retransmittable_frames.push_back(QuicFrame(new QuicRstStreamFrame()));
  packet.largest_acked = 9;
  char* copy = CopyBuffer(packet);
  EXPECT_EQ(std::string(copy, 3), std::string(data, 3));
  // CopyBuffer returns a new array that belongs to the caller.
  delete[] copy;
  ClearSerializedPacket(&packet);
  EXPECT_TRUE(packet.retransmittable_frames.empty());
  EXPECT_EQ(packet.encrypted_buffer, nullptr);
  EXPECT_EQ(packet.largest_acked, 0u);
  // A ttl of 64 is passed, but with the last flag false it does not count and ttl() answers -1.
  QuicReceivedPacket received(data, 3, QuicTime::Zero(), false, 64, false);
  EXPECT_EQ(received.ttl(), -1);
  auto clone = received.Clone();
  EXPECT_EQ(clone->AsStringPiece(), received.AsStringPiece());
  std::ostringstream os;
  os << received;
  EXPECT_EQ(os.str(), "3-byte data");
}

}  // namespace
}  // namespace net
