/*
 * Checks FeedbackFrame from both ends: frames built packet by packet with add_received_packet are
 * packed and compared as exact words, and hand-written bodies are parsed and compared as fields.
 * Built starts a frame at a known base and time, pack() turns it into bytes, and wordAt() reads
 * the big-endian words out of them. A body is a 10-byte header, then 16-bit status chunks, then
 * the receive deltas if the frame carries them. Some tests parse what was packed and pack it
 * again, which must give the same bytes.
 */
#include "livenet/core/packet/frames/feedback_frame.h"

#include <gtest/gtest.h>

#include <vector>

#include "livenet/test_tools/log_capture.h"

namespace zkrtn {
namespace {

using Bytes = std::vector<uint8_t>;
using livenet_test::LogCapture;
constexpr int64_t kTick = FeedbackFrame::kDeltaTickUs;

// Sizes the buffer from frame_size() and expects frame_pack() to report exactly that many bytes,
// so a test that packs through here also checks that the two agree.
Bytes pack(const FeedbackFrame& frame) {
  Bytes out(frame.frame_size());
  EXPECT_EQ(frame.frame_pack(out.data(), out.size()), static_cast<int64_t>(out.size()));
  return out;
}

// High byte first. Both bytes must lie inside the body, which is why the tests assert its size
// before reading words.
uint16_t wordAt(const Bytes& body, size_t offset) {
  return static_cast<uint16_t>((body[offset] << 8) | body[offset + 1]);
}

// A frame as the builder starts it: base, reference time 0, last time at the reference.
struct Built : FeedbackFrame {
  Built(uint32_t base, bool deltas) : FeedbackFrame(true, deltas) {
    base_sequence_number = base;
    // Reference time 0 is held as one whole wrap period, so an arrival slightly before the
    // reference still has a positive time.
    last_time_us = kWrapPeriodUs;
  }
};

TEST(FeedbackFrameTest, ChunksWithoutDeltas) {
  Built mixed(100, false);
  // Packet 102 is skipped. Adding 103 records it as lost, so three calls give four statuses.
  for (uint32_t q : {100u, 101u, 103u}) ASSERT_TRUE(mixed.add_received_packet(q, 0));
  EXPECT_EQ(mixed.status_count, 4);
  Bytes body = pack(mixed);
  ASSERT_EQ(body.size(), 12u);
  // 0xD440 is 11 01 01 00 01 and zeros: a vector chunk of two-bit symbols reading received,
  // received, lost, received. The unused places stay 0.
  EXPECT_EQ(wordAt(body, 10), 0xD440);
  EXPECT_EQ(mixed.toString(), "Feedback[ 100:1 101:1 102:0 103:1 ]");

  Built run(0, false);
  for (uint32_t q = 0; q < 20; ++q) ASSERT_TRUE(run.add_received_packet(q, 0));
  body = pack(run);
  ASSERT_EQ(body.size(), 12u);
  // Twenty equal statuses become one run chunk: top bit 0, symbol 1 in the next two bits, length
  // 0x14 = 20 in the low 13.
  EXPECT_EQ(wordAt(body, 10), 0x2014);

  Built gap(0, false);
  // The 8191 losses before this packet are exactly the longest run 13 bits can count: 0x1FFF is
  // that run of symbol 0, and 0x2001 a run of one received packet.
  ASSERT_TRUE(gap.add_received_packet(8191, 0));
  EXPECT_EQ(gap.status_count, 8192);
  body = pack(gap);
  ASSERT_EQ(body.size(), 14u);
  EXPECT_EQ(wordAt(body, 10), 0x1FFF);
  EXPECT_EQ(wordAt(body, 12), 0x2001);
  EXPECT_EQ(gap.all_packets.size(), 8192u);
}

TEST(FeedbackFrameTest, DeltasAndTheOneBitChunk) {
  Built frame(0, true);
  int64_t t = FeedbackFrame::kWrapPeriodUs;
  // Packets 0, 2, ... 12 arrive 10 ticks apart, with the odd ones lost between them.
  for (uint32_t q = 0; q <= 12; q += 2) {
    t += 10 * kTick;
    ASSERT_TRUE(frame.add_received_packet(q, t));
  }
  // An arrival before the previous one gives a delta of -3, which takes the two-byte form and
  // therefore symbol 2.
  t -= 3 * kTick;
  ASSERT_TRUE(frame.add_received_packet(14, t));
  EXPECT_EQ(frame.status_count, 15);
  ASSERT_EQ(frame.chunks.size(), 1u);
  // 0xAAAA is a vector chunk of one-bit symbols: the marker bits 10, then fourteen statuses 1, 0,
  // 1, 0 for packets 0 to 13. Symbol 2 of packet 14 does not fit one bit, so it waits alone in
  // last_chunk.
  EXPECT_EQ(frame.chunks[0], 0xAAAA);
  EXPECT_EQ(frame.last_chunk.size, 1u);
  EXPECT_TRUE(frame.last_chunk.has_two_byte);
  Bytes body = pack(frame);
  // Header, two chunks, seven one-byte deltas and one two-byte delta.
  ASSERT_EQ(body.size(), 10u + 4 + 7 + 2);
  EXPECT_EQ(wordAt(body, 12), 0x4001);  // a run of one symbol 2
  EXPECT_EQ(body[14], 10);
  // The two-byte delta starts at 10 + 4 + 7 = 21, and 0xFFFD is -3 in 16-bit two's complement.
  EXPECT_EQ(wordAt(body, 21), 0xFFFD);

  FeedbackFrame parsed(true, true);
  ASSERT_TRUE(parsed.frame_parse(body.data(), body.size()));
  EXPECT_TRUE(parsed.has_deltas);
  ASSERT_EQ(parsed.received_packets.size(), 8u);
  EXPECT_EQ(parsed.received_packets[7].sequence_number, 14u);
  EXPECT_EQ(parsed.received_packets[7].delta, -3);
  EXPECT_EQ(parsed.all_packets.size(), 15u);
  // Both sides end 67 ticks after the wrap period: seven steps of 10, then 3 back.
  EXPECT_EQ(parsed.last_time_us, frame.last_time_us);
  EXPECT_EQ(pack(parsed), body);
}

TEST(FeedbackFrameTest, DeltaRounding) {
  struct Case {
    int64_t offsetUs;
    int16_t ticks;
  };
  // A tick is 250 us and halves round away from zero, so 125 us is one tick and 124 us none. The
  // last two cases are the ends of the signed 16-bit range, which must still be accepted.
  const Case cases[] = {
      {124, 0}, {125, 1}, {-125, -1}, {-124, 0}, {32767 * kTick, 32767}, {-32768 * kTick, -32768}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offsetUs);
    Built frame(0, true);
    ASSERT_TRUE(frame.add_received_packet(0, FeedbackFrame::kWrapPeriodUs + c.offsetUs));
    EXPECT_EQ(frame.received_packets[0].delta, c.ticks);
  }
  // An arrival a whole wrap period earlier reads as the same time.
  Built wrapped(0, true);
  // The previous time is one wrap period, so a plain difference would be hugely negative. Taken
  // around the wrap it is 5 ticks.
  ASSERT_TRUE(wrapped.add_received_packet(0, 5 * kTick));
  EXPECT_EQ(wrapped.received_packets[0].delta, 5);
}

TEST(FeedbackFrameTest, Refusals) {
  LogCapture logs;
  Built frame(0, true);
  ASSERT_TRUE(frame.add_received_packet(0, FeedbackFrame::kWrapPeriodUs));
  // Packed before the refused call, to show below that a delta out of range leaves no trace, not
  // even a status for packet 1.
  const Bytes before = pack(frame);
  // 8.2 s later is 32,800 ticks.
  EXPECT_FALSE(frame.add_received_packet(1, FeedbackFrame::kWrapPeriodUs + 8200000));
  EXPECT_TRUE(
      logs.has(rtc::LS_WARNING,
               "[packet_number:1][last_timestamp:" + std::to_string(FeedbackFrame::kWrapPeriodUs) +
                   "][timestamp:" + std::to_string(FeedbackFrame::kWrapPeriodUs + 8200000) +
                   "][Delta value too large ( >= 2^16 ticks )]"));
  EXPECT_EQ(frame.status_count, 1);
  EXPECT_EQ(pack(frame), before);
  // Not newer than what is covered.
  EXPECT_FALSE(frame.add_received_packet(0, FeedbackFrame::kWrapPeriodUs));
  // 0xFFFFFFFF comes just before 0 in wrapping order, so it counts as older than the base.
  EXPECT_FALSE(frame.add_received_packet(0xFFFFFFFFu, FeedbackFrame::kWrapPeriodUs));

  // Packet 65535 would be the 65536th status: refused, the losses before it stay.
  Built full(0, false);
  EXPECT_FALSE(full.add_received_packet(65535, 0));
  EXPECT_EQ(full.status_count, 65535);
  EXPECT_TRUE(full.received_packets.empty());
  // The status count is already at 65535, the most its 16-bit field can say, so nothing later can
  // be added either.
  EXPECT_FALSE(full.add_received_packet(65536, 0));
  Built wide(0, false);
  // The last number that fits: 65534 losses and this packet make 65535 statuses.
  ASSERT_TRUE(wide.add_received_packet(65534, 0));
  EXPECT_EQ(wide.status_count, 65535);
  EXPECT_FALSE(wide.add_received_packet(65535, 0));
  Bytes body = pack(wide);
  FeedbackFrame parsed(true, true);
  ASSERT_TRUE(parsed.frame_parse(body.data(), body.size()));
  EXPECT_EQ(parsed.status_count, 65535);
  EXPECT_EQ(parsed.received_packets.size(), 1u);

  Built empty(0, false);
  uint8_t out[64];
  // A frame without statuses cannot be packed, just as the parser refuses a count of 0.
  EXPECT_EQ(empty.frame_pack(out, sizeof(out)), -1);
  Built one(0, false);
  ASSERT_TRUE(one.add_received_packet(0, 0));
  // One status needs 12 bytes, the header and one chunk, so 11 are too few.
  EXPECT_EQ(one.frame_pack(out, 11), -1);
}

// A parsed frame whose two-byte delta holds a small value writes it back in one byte: its
// counted size would take in a byte never written, so packing it fails rather than sending it.
TEST(FeedbackFrameTest, AFrameThatWouldPackShortOfItsCountFails) {
  // Base 7, one status, reference time 1, feedback count 9. Chunk 0xE000 is a two-bit vector whose
  // first symbol is 2, so the delta 5 is read from two bytes and the frame counts 14.
  Bytes body = {0, 0, 0, 7, 0, 1, 0, 0, 1, 9, 0xE0, 0x00, 0x00, 0x05};
  FeedbackFrame frame(true, true);
  ASSERT_TRUE(frame.frame_parse(body.data(), body.size()));
  ASSERT_EQ(frame.frame_bytes, body.size());
  ASSERT_EQ(frame.received_packets.size(), 1u);
  EXPECT_EQ(frame.received_packets[0].delta, 5);
  Bytes out(64, 0xAA);
  EXPECT_EQ(frame.frame_pack(out.data(), out.size()), -1);
}

TEST(FeedbackFrameTest, ParseCases) {
  struct Case {
    const char* name;
    Bytes body;
    bool ok;
    bool hasDeltas;
    std::vector<int16_t> deltas;
    size_t statuses;
    const char* warning;
  };
  // Base sequence number 7, five statuses, reference time 1 and feedback count 9, the values
  // checked at the end of the loop.
  const Bytes header5 = {0, 0, 0, 7, 0, 5, 0, 0, 1, 9};
  auto with = [](Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // 0x2005 is a run of five received packets. Whether deltas exist is told by bytes left after the
  // chunks: with none, the packets are still listed, with delta 0. A run of 100 (0x2064) is cut to
  // the three statuses announced. In the two-chunk case 0x2002 and 0x0003 are two received and
  // three lost, so only two deltas follow.
  const Case cases[] = {
      {"five with deltas",
       with(header5, {0x20, 0x05, 1, 2, 3, 4, 5}),
       true,
       true,
       {1, 2, 3, 4, 5},
       5,
       nullptr},
      {"five without deltas",
       with(header5, {0x20, 0x05}),
       true,
       false,
       {0, 0, 0, 0, 0},
       5,
       nullptr},
      {"run longer than the count",
       {0, 0, 0, 7, 0, 3, 0, 0, 1, 9, 0x20, 0x64},
       true,
       false,
       {0, 0, 0},
       3,
       nullptr},
      {"two chunks of runs",
       with(header5, {0x20, 0x02, 0x00, 0x03, 4, 6}),
       true,
       true,
       {4, 6},
       5,
       nullptr},
      {"9 bytes", Bytes(header5.begin(), header5.end() - 1), false, false, {}, 0, nullptr},
      {"no statuses",
       {0, 0, 0, 7, 0, 0, 0, 0, 1, 9, 0x20, 0x05},
       false,
       false,
       {},
       0,
       "Empty feedback messages not allowed."},
      {"chunks missing",
       with(header5, {0x20}),
       false,
       false,
       {},
       0,
       "Buffer overflow while parsing packet."},
      {"symbol 3 with deltas",
       with(header5, {0x60, 0x05, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
       false,
       false,
       {},
       0,
       "Invalid delta_size for sn 7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture logs;
    FeedbackFrame frame(true, true);
    Bytes body = c.body;
    ASSERT_EQ(frame.frame_parse(body.data(), body.size()), c.ok);
    if (c.warning) EXPECT_TRUE(logs.has(rtc::LS_WARNING, c.warning));
    EXPECT_EQ(frame.status_count, c.statuses);
    if (!c.ok) {
      // A failed parse must leave nothing half read: no packets, no statuses, and a size back at
      // the bare header.
      EXPECT_TRUE(frame.received_packets.empty());
      EXPECT_EQ(frame.frame_bytes, 10u);
      continue;
    }
    EXPECT_EQ(frame.has_deltas, c.hasDeltas);
    std::vector<int16_t> deltas;
    for (const auto& p : frame.received_packets) deltas.push_back(p.delta);
    EXPECT_EQ(deltas, c.deltas);
    EXPECT_EQ(frame.base_sequence_number, 7u);
    EXPECT_EQ(frame.feedback_count, 9);
    EXPECT_EQ(frame.reference_time, 1);
  }
}

TEST(FeedbackFrameTest, BuiltFramesRoundTrip) {
  // Losses, large and small deltas, long runs: what is built parses back the same.
  Built frame(4000000000u, true);
  frame.feedback_count = 200;
  int64_t t = FeedbackFrame::kWrapPeriodUs;
  uint32_t q = 4000000000u;
  for (int i = 0; i < 300; ++i) {
    // 300 ticks do not fit one byte and force a two-byte delta, while 0 to 4 ticks take one byte,
    // so both symbols get mixed within the chunks.
    t += (i % 17 == 0) ? 300 * kTick : (i % 5) * kTick;
    ASSERT_TRUE(frame.add_received_packet(q, t));
    // A jump of 40 leaves 39 losses behind the packet.
    q += (i % 23 == 0) ? 40 : 1;
  }
  Bytes body = pack(frame);
  EXPECT_EQ(body.size(), frame.frame_bytes);
  FeedbackFrame parsed(true, true);
  ASSERT_TRUE(parsed.frame_parse(body.data(), body.size()));
  ASSERT_EQ(parsed.received_packets.size(), frame.received_packets.size());
  for (size_t i = 0; i < frame.received_packets.size(); ++i) {
    EXPECT_EQ(parsed.received_packets[i].sequence_number,
              frame.received_packets[i].sequence_number);
    EXPECT_EQ(parsed.received_packets[i].delta, frame.received_packets[i].delta);
  }
  EXPECT_EQ(parsed.all_packets.size(), frame.all_packets.size());
  EXPECT_EQ(parsed.status_count, frame.status_count);
  EXPECT_EQ(pack(parsed), body);
}

TEST(FeedbackFrameTest, NewerSequenceNumbers) {
  EXPECT_TRUE(IsNewerSequenceNumber(1, 0));
  EXPECT_TRUE(IsNewerSequenceNumber(0, 0xFFFFFFFFu));
  EXPECT_FALSE(IsNewerSequenceNumber(5, 5));
  // Exactly half the number range apart, neither side is nearer, and the larger value counts as
  // newer. That keeps the order one-sided: the swapped call below is false.
  EXPECT_TRUE(IsNewerSequenceNumber(0x80000000u, 0));
  EXPECT_FALSE(IsNewerSequenceNumber(0, 0x80000000u));
}

}  // namespace
}  // namespace zkrtn
