#include "platform/coreaudio/tp_circular_buffer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

namespace {

TEST(TPCircularBuffer, TheSecondMappingIsTheFirst) {
  TPCircularBuffer b;
  ASSERT_TRUE(TPCircularBufferInit(&b, 40960));
  EXPECT_EQ(b.length % uint32_t(sysconf(_SC_PAGESIZE)), 0u);
  EXPECT_GE(b.length, 40960u);
  auto* bytes = static_cast<uint8_t*>(b.buffer);
  // A copy across the end lands at the start.
  const char text[] = "wraps around";
  std::memcpy(bytes + b.length - 5, text, sizeof text);
  EXPECT_EQ(std::memcmp(bytes, text + 5, sizeof text - 5), 0);
  bytes[3] = 0x7f;
  EXPECT_EQ(bytes[b.length + 3], 0x7f);
  TPCircularBufferCleanup(&b);
  EXPECT_EQ(b.buffer, nullptr);
  EXPECT_EQ(b.length, 0u);
  TPCircularBufferCleanup(&b);
}

TEST(TPCircularBuffer, RefusesLengthsItCannotMap) {
  TPCircularBuffer b;
  EXPECT_FALSE(TPCircularBufferInit(&b, 0));
  EXPECT_FALSE(TPCircularBufferInit(&b, UINT32_MAX));
  EXPECT_EQ(b.buffer, nullptr);
}

}  // namespace
