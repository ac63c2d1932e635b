#include "qemedia/net/byte_buffer.h"

#include <gtest/gtest.h>

#include "qemedia/net/message_framer.h"
#include "qemedia/net/transport_message.h"

namespace qemedia::net {
namespace {

TEST(ByteBufferTest, GrowsInKibibytesAndKeepsItsBytes) {
  ByteBuffer b;
  EXPECT_EQ(b.capacity(), 2048u);
  std::vector<uint8_t> chunk(1024);
  for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<uint8_t>(i);
  b.append(chunk.data(), chunk.size());
  EXPECT_EQ(b.capacity(), 2048u);
  b.append(chunk.data(), chunk.size());  // 2048 is not below the capacity: grows
  EXPECT_EQ(b.capacity(), 4096u);        // (1024 + 2048 + 1024) rounded down to 1024s
  EXPECT_EQ(b.size(), 2048u);
  b.append(chunk.data(), 100);
  EXPECT_EQ(b.capacity(), 4096u);
  EXPECT_EQ(b.data()[1024 + 5], 5);
  b.consume(2000);
  EXPECT_EQ(b.size(), 148u);
  EXPECT_EQ(b.data()[0], static_cast<uint8_t>(2000 - 1024));
  b.consume(500);
  EXPECT_EQ(b.size(), 0u);
  EXPECT_EQ(b.capacity(), 4096u);
}

Bytes data(size_t n, uint8_t fill) {
  const Bytes packet(n, fill);
  return buildData(packet.data(), packet.size());
}

TEST(MessageFramerTest, MessagesAreWholeOnlyOnceTheirLastByteArrives) {
  MessageFramer f;
  const Bytes big = data(3000, 1), small = data(10, 2);
  Bytes stream = big;
  stream.insert(stream.end(), small.begin(), small.end());
  // 1,024-byte reads: the first message completes in the third.
  size_t at = 0;
  std::vector<size_t> seen;
  while (at < stream.size()) {
    const size_t n = std::min<size_t>(1024, stream.size() - at);
    f.append(stream.data() + at, n);
    at += n;
    for (auto m = f.next(); !m.empty(); m = f.next()) {
      seen.push_back(m.size());
      f.consume(m.size());
    }
    if (at < 3040) {
      EXPECT_TRUE(seen.empty()) << at;
    }
  }
  EXPECT_EQ(seen, (std::vector<size_t>{3040, 50}));
}

TEST(MessageFramerTest, AnOversizedMessageIsDroppedAsItComes) {
  MessageFramer f;
  TransportHeader h;
  h.flags = kData;
  h.wireLength = 0x50000;
  Bytes header(kTransportHeaderSize);
  h.write(header.data());
  f.append(header.data(), header.size());
  EXPECT_TRUE(f.next().empty());
  const Bytes chunk(1024, 0xAB);
  for (size_t sent = 0; sent < 0x50000; sent += chunk.size()) {
    f.append(chunk.data(), chunk.size());
    EXPECT_TRUE(f.next().empty());
    EXPECT_EQ(f.buffered(), 0u);
  }
  EXPECT_LE(f.capacity(), 4096u);
  // The stream goes on after it.
  const Bytes next = data(5, 3);
  f.append(next.data(), next.size());
  const auto m = f.next();
  ASSERT_EQ(m.size(), 45u);
  EXPECT_EQ(m[40], 3);
}

}  // namespace
}  // namespace qemedia::net
