/*
 * Checks the order in which streams waiting to write get their turn. A stream is registered with a
 * priority, added when it blocks and popped when it may write. The crypto stream comes first, then
 * lower priority numbers, then earlier arrivals. ShouldYield answers from the same queues whether
 * a stream must give way.
 */
#include "quic/core/quic_write_blocked_list.h"

#include <gtest/gtest.h>

namespace net {
namespace {

TEST(QuicWriteBlockedListTest, CryptoFirstThenPriorityThenArrival) {
  QuicWriteBlockedList list;
  list.RegisterStream(5, 3);
  list.RegisterStream(7, 1);
  list.RegisterStream(9, 3);
  list.AddStream(9);
  list.AddStream(5);
  list.AddStream(7);
  // Stream 1, the crypto stream, needs no registration and goes first although it was added last.
  list.AddStream(1);
  EXPECT_EQ(list.BlockedStreamCount(), 4u);
  EXPECT_EQ(list.PopFront(), 1u);
  EXPECT_EQ(list.PopFront(), 7u);
  EXPECT_EQ(list.PopFront(), 9u);
  EXPECT_EQ(list.PopFront(), 5u);
  EXPECT_EQ(list.BlockedStreamCount(), 0u);
  EXPECT_EQ(list.PopFront(), 0u) << "nothing waits";
}

TEST(QuicWriteBlockedListTest, BatchKeepsTheHeadFor16000Bytes) {
  QuicWriteBlockedList list;
  list.RegisterStream(5, 3);
  list.RegisterStream(7, 3);
  list.AddStream(5);
  list.AddStream(7);
  ASSERT_EQ(list.PopFront(), 5u);  // starts its batch
  list.ChargeBatchWrite(5, 1000);
  list.AddStream(5);  // mid-batch: back to the head
  EXPECT_EQ(list.PopFront(), 5u);
  // 1000 + 15000 reaches 16000 exactly, and that already ends the batch.
  list.ChargeBatchWrite(5, 15000);
  list.AddStream(5);  // batch used up: behind 7
  EXPECT_EQ(list.PopFront(), 7u);
  EXPECT_EQ(list.PopFront(), 5u);
}

TEST(QuicWriteBlockedListTest, ShouldYieldTable) {
  QuicWriteBlockedList list;
  list.RegisterStream(3, 3);
  list.RegisterStream(5, 3);
  list.RegisterStream(7, 2);
  list.RegisterStream(9, 3);
  EXPECT_FALSE(list.ShouldYield(5)) << "nothing ready";
  list.AddStream(5);
  list.AddStream(9);
  EXPECT_FALSE(list.ShouldYield(5)) << "head of its own priority";
  EXPECT_TRUE(list.ShouldYield(9)) << "behind another of its priority";
  list.AddStream(7);
  EXPECT_TRUE(list.ShouldYield(5)) << "a higher priority is ready";
  // Stream 3 is exempt even though stream 7 has a higher priority and is waiting.
  EXPECT_FALSE(list.ShouldYield(3)) << "the first client stream never yields";
  list.AddStream(1);
  EXPECT_TRUE(list.ShouldYield(3)) << "except to the crypto stream";
  EXPECT_FALSE(list.ShouldYield(1));
}

TEST(QuicWriteBlockedListTest, RegistrationAndPriorities) {
  QuicWriteBlockedList list;
  EXPECT_EQ(list.GetStreamPriority(11), kLowestPriority) << "unregistered";
  list.RegisterStream(11, 2);
  list.RegisterStream(11, 5);
  EXPECT_EQ(list.GetStreamPriority(11), 2) << "the first registration holds";
  list.RegisterStream(13, 4);
  list.AddStream(13);
  list.AddStream(11);
  // Changing the priority of a waiting stream moves it to its new queue without losing or doubling
  // it, so 13 at level 4 now precedes 11 at level 6.
  list.UpdateStreamPriority(11, 6);
  EXPECT_EQ(list.BlockedStreamCount(), 2u);
  EXPECT_EQ(list.PopFront(), 13u);
  list.UnregisterStream(11);
  EXPECT_EQ(list.BlockedStreamCount(), 0u) << "unregistering takes it out of its queue";
}

// There are eight levels: a priority past the lowest is kept at the lowest, so no level
// outside them is ever indexed.
TEST(QuicWriteBlockedListTest, PrioritiesPastTheLowestTakeTheLowestLevel) {
  QuicWriteBlockedList list;
  list.RegisterStream(5, 200);
  EXPECT_EQ(list.GetStreamPriority(5), kLowestPriority);
  list.RegisterStream(7, 2);
  // The limit applies to updates as well as to registration.
  list.UpdateStreamPriority(7, 9);
  EXPECT_EQ(list.GetStreamPriority(7), kLowestPriority);
  list.RegisterStream(9, 6);
  list.AddStream(5);
  list.AddStream(7);
  list.AddStream(9);
  EXPECT_TRUE(list.ShouldYield(5)) << "a higher level is ready";
  // Stream 9 at level 6 goes first although it was added last. Streams 5 and 7 now share the
  // lowest level, so between them arrival decides, not the 200 and 9 that were asked for.
  EXPECT_EQ(list.PopFront(), 9u);
  EXPECT_EQ(list.PopFront(), 5u);
  EXPECT_EQ(list.PopFront(), 7u);
  EXPECT_EQ(list.BlockedStreamCount(), 0u);
}

}  // namespace
}  // namespace net
