#include "qemedia/net/byte_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>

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
    for (auto m = f.next(true); !m.empty(); m = f.next(true)) {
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
  EXPECT_TRUE(f.next(true).empty());
  const Bytes chunk(1024, 0xAB);
  for (size_t sent = 0; sent < 0x50000; sent += chunk.size()) {
    f.append(chunk.data(), chunk.size());
    EXPECT_TRUE(f.next(true).empty());
    EXPECT_EQ(f.buffered(), 0u);
  }
  EXPECT_LE(f.capacity(), 4096u);
  // The stream goes on after it.
  const Bytes next = data(5, 3);
  f.append(next.data(), next.size());
  const auto m = f.next(true);
  ASSERT_EQ(m.size(), 45u);
  EXPECT_EQ(m[40], 3);
}

// Before the connection is established the messages are the handshake's, which have no bound.
TEST(MessageFramerTest, AHandshakeMessageOfAnyLengthIsBufferedWhole) {
  MessageFramer f;
  TransportHeader h;
  h.flags = kServerHello;
  h.wireLength = 0x60000;
  Bytes message(kTransportHeaderSize + 0x60000, 0xCD);
  h.write(message.data());
  for (size_t at = 0; at < message.size(); at += 1024) {
    EXPECT_TRUE(f.next(false).empty());
    f.append(message.data() + at, std::min<size_t>(1024, message.size() - at));
  }
  const auto m = f.next(false);
  ASSERT_EQ(m.size(), message.size());
  EXPECT_TRUE(std::equal(m.begin(), m.end(), message.begin()));
}

}  // namespace
}  // namespace qemedia::net
