/*
 * Checks which buffers the pool keeps for reuse and which it gives back to the heap, by comparing
 * returned pointers and watching kept(). Each test makes its own pool, so its counts start from
 * nothing.
 */
#include "quic/test_tools/packet_buffer_pool.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "quic/core/quic_types.h"

namespace net {
namespace test {
namespace {

TEST(PacketBufferPoolTest, PacketSizedBuffersComeBackAndLargerOnesDoNot) {
  PacketBufferPool pool;
  // Every size up to a packet gets a whole packet's room, aligned, and can be written in full.
  for (size_t size : {size_t{0}, size_t{1}, size_t{100}, kMaxPacketSize}) {
    SCOPED_TRACE(size);
    char* buffer = pool.Allocate(size, false);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer) % alignof(std::max_align_t), 0u);
    std::memset(buffer, 0x5a, kMaxPacketSize);
    pool.Release(buffer);
    // One buffer serves every pass: the next size takes the kept one, so the count stays at 1
    // instead of growing.
    EXPECT_EQ(pool.kept(), 1u);
    EXPECT_EQ(pool.Allocate(size, false), buffer) << "the kept buffer is handed out again";
    pool.Release(buffer);
  }
  char* large = pool.Allocate(kMaxPacketSize + 1, false);
  std::memset(large, 0x5a, kMaxPacketSize + 1);
  pool.Release(large);
  EXPECT_EQ(pool.kept(), 1u) << "a larger buffer goes back to the heap";
  char* again = pool.Allocate(kMaxPacketSize + 1, false);
  char* kept = pool.Allocate(1, false);
  EXPECT_NE(again, kept);
  pool.Release(again);
  pool.Release(kept);
  // Releasing null must neither fail nor count as a kept buffer.
  pool.Release(nullptr);
  EXPECT_EQ(pool.kept(), 1u);
}

TEST(PacketBufferPoolTest, KeepsAtMostItsLimit) {
  PacketBufferPool pool;
  std::vector<char*> buffers;
  // All buffers are out at once; releasing each before the next Allocate would reuse one and never
  // reach the limit.
  for (size_t i = 0; i < PacketBufferPool::kMaxKept + 10; ++i) {
    buffers.push_back(pool.Allocate(kMaxPacketSize, false));
  }
  for (char* buffer : buffers) pool.Release(buffer);
  EXPECT_EQ(pool.kept(), PacketBufferPool::kMaxKept);
}

}  // namespace
}  // namespace test
}  // namespace net
