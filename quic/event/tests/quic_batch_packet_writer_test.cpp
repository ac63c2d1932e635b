#include "quic/event/quic_batch_packet_writer.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "quic/event/quic_socket_utils.h"

namespace net {
namespace {

int BoundSocket(QuicSocketAddress* bound) {
  bool overflow = false;
  const QuicSocketAddress any(QuicIpAddress::Loopback4(), 0);
  const int fd = QuicSocketUtils::CreateUDPSocket(any, &overflow);
  EXPECT_GE(fd, 0);
  sockaddr_storage addr = any.generic_address();
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(sockaddr_in)), 0);
  EXPECT_EQ(bound->FromSocket(fd), 0);
  return fd;
}

// Every datagram waiting on the socket, in order.
std::vector<std::string> Drain(int fd) {
  std::vector<std::string> out;
  char buf[2048];
  for (;;) {
    const ssize_t n = recv(fd, buf, sizeof(buf), MSG_DONTWAIT);
    if (n < 0) return out;
    out.emplace_back(buf, static_cast<size_t>(n));
  }
}

std::string Payload(size_t size, char seed) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>(seed + i % 7);
  return s;
}

class BatchWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sender_ = BoundSocket(&sender_addr_);
    receiver_ = BoundSocket(&receiver_addr_);
  }
  void TearDown() override {
    close(sender_);
    close(receiver_);
  }
  int sender_ = -1, receiver_ = -1;
  QuicSocketAddress sender_addr_, receiver_addr_;
};

// Sizes of one round: uniform ones go as one offloaded send, mixed ones one by one; either way
// the peer sees each datagram on its own, whole and in order, and nothing before the flush.
TEST_F(BatchWriterTest, OneRoundArrivesAsSeparateDatagramsAfterTheFlush) {
  struct Case {
    const char* name;
    std::vector<size_t> sizes;
    bool trailer;
  };
  const std::vector<Case> cases = {
      {"one datagram", {100}, false},
      {"uniform", {1200, 1200, 1200, 1200}, false},
      {"uniform, shorter last", {1350, 1350, 600}, false},
      {"shorter first", {300, 1200, 1200}, false},
      {"shorter in the middle", {1200, 50, 1200}, false},
      {"with trailers", {1000, 1000, 40}, true},
      {"largest packets", {kMaxPacketSize, kMaxPacketSize}, true},
  };
  for (bool gso : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (gso ? " offloaded" : " one by one"));
      QuicBatchPacketWriter writer(sender_);
      writer.set_gso_enabled(gso);
      QuicPerPacketOptions options(1);
      options.set_payload_cookie(c.trailer, 0x0102030405060708ULL);
      std::vector<std::string> expected;
      for (size_t i = 0; i < c.sizes.size(); ++i) {
        const std::string p = Payload(c.sizes[i], static_cast<char>('a' + i));
        const WriteResult r =
            writer.WritePacket(p.data(), p.size(), QuicIpAddress(), receiver_addr_, &options);
        ASSERT_EQ(r.status, WRITE_STATUS_OK);
        EXPECT_EQ(r.bytes_written, static_cast<int>(p.size()));
        std::string datagram = p;
        if (c.trailer) {
          uint8_t t[kPayloadCookieTrailerSize];
          SerializePayloadCookieTrailer(0x0102030405060708ULL, t);
          datagram.append(reinterpret_cast<char*>(t), sizeof(t));
        }
        expected.push_back(datagram);
      }
      EXPECT_TRUE(Drain(receiver_).empty());
      EXPECT_EQ(writer.buffered_packets(), c.sizes.size());
      const WriteResult flushed = writer.Flush();
      ASSERT_EQ(flushed.status, WRITE_STATUS_OK);
      EXPECT_EQ(writer.buffered_packets(), 0u);
      EXPECT_EQ(Drain(receiver_), expected);
      EXPECT_EQ(writer.Flush().bytes_written, 0) << "nothing left to send";
    }
  }
}

TEST_F(BatchWriterTest, AnotherPeerOrAFullBatchSendsWhatIsGathered) {
  QuicSocketAddress other_addr;
  const int other = BoundSocket(&other_addr);
  QuicBatchPacketWriter writer(sender_);
  writer.WritePacket("one", 3, QuicIpAddress(), receiver_addr_, nullptr);
  writer.WritePacket("two", 3, QuicIpAddress(), other_addr, nullptr);
  EXPECT_EQ(Drain(receiver_), std::vector<std::string>{"one"});
  EXPECT_TRUE(Drain(other).empty());
  writer.Flush();
  EXPECT_EQ(Drain(other), std::vector<std::string>{"two"});

  for (size_t i = 0; i < QuicBatchPacketWriter::kMaxBatch; ++i) {
    writer.WritePacket("x", 1, QuicIpAddress(), receiver_addr_, nullptr);
  }
  EXPECT_TRUE(Drain(receiver_).empty());
  writer.WritePacket("y", 1, QuicIpAddress(), receiver_addr_, nullptr);
  EXPECT_EQ(Drain(receiver_).size(), QuicBatchPacketWriter::kMaxBatch);
  EXPECT_EQ(writer.buffered_packets(), 1u);
  close(other);
}

// Packets built in the place the writer lends join the round without a copy, between packets
// written from elsewhere, and leave whole, in order, with their trailers. No place is lent for a
// datagram that could not join the round.
TEST_F(BatchWriterTest, PacketsBuiltInTheLentPlaceJoinTheRound) {
  QuicBatchPacketWriter writer(sender_);
  QuicPerPacketOptions options(1);
  options.set_payload_cookie(true, 0x1112131415161718ULL);
  uint8_t trailer[kPayloadCookieTrailerSize];
  SerializePayloadCookieTrailer(0x1112131415161718ULL, trailer);
  const std::string tail(reinterpret_cast<char*>(trailer), sizeof(trailer));

  std::vector<std::string> expected;
  char* previous = nullptr;
  for (size_t i = 0; i < 4; ++i) {
    const std::string p = Payload(i == 2 ? 500 : 1200, static_cast<char>('k' + i));
    if (i == 1) {
      // One written from the caller's own buffer in between.
      ASSERT_EQ(
          writer.WritePacket(p.data(), p.size(), QuicIpAddress(), receiver_addr_, &options).status,
          WRITE_STATUS_OK);
    } else {
      char* place = writer.GetNextWriteLocation(QuicIpAddress(), receiver_addr_);
      ASSERT_NE(place, nullptr);
      EXPECT_NE(place, previous);
      previous = place;
      std::memcpy(place, p.data(), p.size());
      const WriteResult r =
          writer.WritePacket(place, p.size(), QuicIpAddress(), receiver_addr_, &options);
      ASSERT_EQ(r.status, WRITE_STATUS_OK);
      EXPECT_EQ(r.bytes_written, static_cast<int>(p.size()));
    }
    expected.push_back(p + tail);
  }
  QuicSocketAddress other_addr;
  const int other = BoundSocket(&other_addr);
  EXPECT_EQ(writer.GetNextWriteLocation(QuicIpAddress(), other_addr), nullptr)
      << "another peer's datagram cannot join this round";
  EXPECT_TRUE(Drain(receiver_).empty());
  ASSERT_EQ(writer.Flush().status, WRITE_STATUS_OK);
  EXPECT_EQ(Drain(receiver_), expected);

  for (size_t i = 0; i < QuicBatchPacketWriter::kMaxBatch; ++i) {
    writer.WritePacket("x", 1, QuicIpAddress(), receiver_addr_, nullptr);
  }
  EXPECT_EQ(writer.GetNextWriteLocation(QuicIpAddress(), receiver_addr_), nullptr)
      << "a full round lends no place";
  writer.Flush();
  EXPECT_NE(writer.GetNextWriteLocation(QuicIpAddress(), other_addr), nullptr)
      << "an empty round takes any peer";
  close(other);
}

TEST_F(BatchWriterTest, DeferredFlushWaitsForTheRound) {
  QuicBatchPacketWriter writer(sender_);
  writer.set_flush_deferred(true);
  writer.WritePacket("held", 4, QuicIpAddress(), receiver_addr_, nullptr);
  EXPECT_EQ(writer.Flush().status, WRITE_STATUS_OK);
  EXPECT_TRUE(Drain(receiver_).empty());
  writer.set_flush_deferred(false);
  writer.Flush();
  EXPECT_EQ(Drain(receiver_), std::vector<std::string>{"held"});
}

TEST_F(BatchWriterTest, AFailedSendIsReportedAndDropsTheBatch) {
  // Port 0 is no destination; the kernel refuses the send.
  const QuicSocketAddress nowhere(QuicIpAddress::Loopback4(), 0);
  QuicBatchPacketWriter writer(sender_);
  writer.WritePacket("a", 1, QuicIpAddress(), nowhere, nullptr);
  writer.WritePacket("b", 1, QuicIpAddress(), nowhere, nullptr);
  const WriteResult r = writer.Flush();
  EXPECT_EQ(r.status, WRITE_STATUS_ERROR);
  EXPECT_EQ(writer.buffered_packets(), 0u);
  EXPECT_FALSE(writer.IsWriteBlocked());
  // The writer still works for a good peer.
  writer.WritePacket("c", 1, QuicIpAddress(), receiver_addr_, nullptr);
  writer.Flush();
  EXPECT_EQ(Drain(receiver_), std::vector<std::string>{"c"});
}

TEST_F(BatchWriterTest, APacketLargerThanTheLargestIsRefused) {
  QuicBatchPacketWriter writer(sender_);
  const std::string big(kMaxPacketSize + 1, 'z');
  const WriteResult r =
      writer.WritePacket(big.data(), big.size(), QuicIpAddress(), receiver_addr_, nullptr);
  EXPECT_EQ(r.status, WRITE_STATUS_ERROR);
  EXPECT_EQ(r.error_code, ERR_MSG_TOO_BIG);
  EXPECT_EQ(writer.buffered_packets(), 0u);
}

}  // namespace
}  // namespace net
