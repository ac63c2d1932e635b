/*
 * Exercises the ring-buffer queue at its limits: what it refuses, how much space a message takes,
 * wrapping, short buffers, closing and several writers at once. Most tests put and get on one
 * thread with a timeout of 0, so a result depends only on the ring's state. The last two add
 * threads, to check that closing wakes a sleeping reader and that each writer's messages stay in
 * order.
 */
#include "upgradeclient/base/thread_msg_queue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace rodezi_tekl {
namespace comm_base {
namespace {

// Fills a buffer with bytes that count up from seed * 31, modulo 256. Seed 1 starts at 31 and seed
// 2 at 62, so a mixed-up or shifted message shows in a comparison.
std::vector<unsigned char> Pattern(int length, int seed) {
  std::vector<unsigned char> bytes(static_cast<size_t>(length));
  for (int i = 0; i < length; ++i) bytes[i] = static_cast<unsigned char>(seed * 31 + i);
  return bytes;
}

TEST(ThreadMsgQueueTest, RefusesWhatItCannotHold) {
  CThreadMSGQueue queue(1, 10240);
  unsigned char byte = 1;
  EXPECT_FALSE(queue.put_thread_message(1, &byte)) << "not initialised";
  ASSERT_TRUE(queue.init_thread_queue());
  std::vector<unsigned char> full(10240);
  EXPECT_FALSE(queue.put_thread_message(10240, full.data())) << "capacity-sized";
  EXPECT_FALSE(queue.put_thread_message(0, &byte));
  EXPECT_FALSE(queue.put_thread_message(-1, &byte));
  EXPECT_FALSE(queue.put_thread_message(4, nullptr));
  EXPECT_EQ(queue.message_count(), 0);
  // The longest message an empty ring of this size takes with a byte to spare: 10,111 + 128 =
  // 10,239 of 10,240 bytes.
  EXPECT_TRUE(queue.put_thread_message(10240 - 128 - 1, full.data()));
}

// A ring of any size can be set up; a message needs its length plus 128 bytes free.
TEST(ThreadMsgQueueTest, SmallRingsHoldWhatFits) {
  struct Case {
    int capacity;
    bool one_byte_fits;
  } cases[] = {{0, false}, {100, false}, {128, false}, {129, true}, {168, true}};
  // The edge lies between 128 and 129: one byte needs 1 + 128 = 129 bytes free. Reading with a
  // timeout of 0 then fails at once if nothing was stored.
  for (const Case& k : cases) {
    CThreadMSGQueue queue(1, k.capacity);
    ASSERT_TRUE(queue.init_thread_queue()) << k.capacity;
    unsigned char in = 7, out = 0;
    EXPECT_EQ(queue.put_thread_message(1, &in), k.one_byte_fits) << k.capacity;
    EXPECT_EQ(queue.get_thread_message(1, &out, 0), k.one_byte_fits) << k.capacity;
    if (k.one_byte_fits) EXPECT_EQ(out, 7) << k.capacity;
  }
}

TEST(ThreadMsgQueueTest, SixteenBytesNeedOneHundredFortyFourFree) {
  CThreadMSGQueue queue(1, 10240);
  ASSERT_TRUE(queue.init_thread_queue());
  std::vector<unsigned char> message = Pattern(16, 0);
  // Fill with 16-byte messages (64 bytes of ring each) until one is refused.
  int stored = 0;
  // With 64 bytes used per message, 158 of them take 10,112 bytes and leave 128, which is below
  // the 144 needed. The read further down brings the free space to 192.
  while (queue.free_bytes() >= 144) {
    ASSERT_TRUE(queue.put_thread_message(16, message.data())) << queue.free_bytes();
    ++stored;
  }
  EXPECT_LT(queue.free_bytes(), 144);
  EXPECT_FALSE(queue.put_thread_message(16, message.data()));
  EXPECT_EQ(queue.message_count(), stored);
  // One read frees room for one more.
  unsigned char out[16];
  ASSERT_TRUE(queue.get_thread_message(sizeof out, out, 0));
  EXPECT_GE(queue.free_bytes(), 144);
  EXPECT_TRUE(queue.put_thread_message(16, message.data()));
}

TEST(ThreadMsgQueueTest, MessagesWrapAroundTheRingAndComeOutWhole) {
  CThreadMSGQueue queue(1, 1000);
  ASSERT_TRUE(queue.init_thread_queue());
  // Lengths that are not multiples of 8 move the positions around the whole ring many times.
  for (int round = 0; round < 200; ++round) {
    // Gives lengths from 100 to 399, for example 100 in round 0 and 137 in round 1.
    int length = 100 + (round * 37) % 300;
    std::vector<unsigned char> in = Pattern(length, round);
    ASSERT_TRUE(queue.put_thread_message(length, in.data())) << round;
    // Odd rounds keep two messages in the ring, so reading must follow the link from the first to
    // the second.
    if (round % 2 == 1) {
      std::vector<unsigned char> second = Pattern(50, round + 1000);
      ASSERT_TRUE(queue.put_thread_message(50, second.data()));
    }
    std::vector<unsigned char> out(static_cast<size_t>(length));
    ASSERT_TRUE(queue.get_thread_message(length, out.data(), 0));
    ASSERT_EQ(out, in) << round;
    if (round % 2 == 1) {
      std::vector<unsigned char> second(50);
      ASSERT_TRUE(queue.get_thread_message(50, second.data(), 0));
      ASSERT_EQ(second, Pattern(50, round + 1000));
    }
  }
  EXPECT_EQ(queue.message_count(), 0);
  // An empty queue reports its whole capacity, wherever in the ring its positions have stopped.
  EXPECT_EQ(queue.free_bytes(), 1000);
}

TEST(ThreadMsgQueueTest, ShortBufferLosesTheMessage) {
  CThreadMSGQueue queue(1, 10240);
  ASSERT_TRUE(queue.init_thread_queue());
  std::vector<unsigned char> first = Pattern(16, 1), second = Pattern(16, 2);
  ASSERT_TRUE(queue.put_thread_message(16, first.data()));
  ASSERT_TRUE(queue.put_thread_message(16, second.data()));
  unsigned char small[8];
  // The failed read still removes the message, so the next read returns the second one.
  EXPECT_FALSE(queue.get_thread_message(sizeof small, small, 0));
  unsigned char out[16];
  ASSERT_TRUE(queue.get_thread_message(sizeof out, out, 0));
  EXPECT_EQ(0, std::memcmp(out, second.data(), 16));
}

TEST(ThreadMsgQueueTest, EmptyAndClosedQueuesGiveNothing) {
  CThreadMSGQueue queue(1, 10240);
  ASSERT_TRUE(queue.init_thread_queue());
  unsigned char out[16];
  EXPECT_FALSE(queue.get_thread_message(sizeof out, out, 0));
  EXPECT_FALSE(queue.get_thread_message(sizeof out, out, 20)) << "times out";
  ASSERT_TRUE(queue.put_thread_message(16, Pattern(16, 0).data()));
  queue.quit_thread_queue();
  // Closing takes effect at once: messages still stored are not handed out.
  EXPECT_FALSE(queue.get_thread_message(sizeof out, out, 0)) << "closed with a message left";
  EXPECT_FALSE(queue.put_thread_message(16, Pattern(16, 0).data()));
}

TEST(ThreadMsgQueueTest, CloseWakesAWaitingReader) {
  CThreadMSGQueue queue(1, 10240);
  ASSERT_TRUE(queue.init_thread_queue());
  // Starts as true so that only the reader's own result can make the check pass.
  bool got = true;
  std::thread reader([&] {
    unsigned char out[16];
    got = queue.get_thread_message(sizeof out, out, 60000);
  });
  // Gives the reader time to fall asleep in the wait. If it is late, it finds the queue closed on
  // entry and returns false as well.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  queue.quit_thread_queue();
  reader.join();
  EXPECT_FALSE(got);
}

TEST(ThreadMsgQueueTest, ManyWritersOneReaderLoseNothing) {
  CThreadMSGQueue queue(1, 4096);
  ASSERT_TRUE(queue.init_thread_queue());
  constexpr int kWriters = 4, kEach = 2000;
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&queue, w] {
      for (int i = 0; i < kEach; ++i) {
        // An 8-byte message takes 56 bytes of ring, so about seventy fill it. Writers therefore
        // meet a full ring often, and a refused put is simply tried again.
        int32_t message[2] = {w, i};
        while (!queue.put_thread_message(sizeof message, message)) std::this_thread::yield();
      }
    });
  }
  std::vector<int> next(kWriters, 0);
  for (int n = 0; n < kWriters * kEach; ++n) {
    int32_t message[2];
    ASSERT_TRUE(queue.get_thread_message(sizeof message, message, 5000));
    // Writers may interleave freely; only the sequence within one writer is fixed, so each has its
    // own counter.
    ASSERT_EQ(message[1], next[message[0]]++) << "order per writer";
  }
  for (auto& writer : writers) writer.join();
}

}  // namespace
}  // namespace comm_base
}  // namespace rodezi_tekl
