#include "quic/event/quic_socket_utils.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "quic/crypto/keyed_hashes.h"
#include "quic/crypto/tests/log_capture.h"
#include "quic/event/local_socket.h"
#include "quic/event/quic_batch_packet_writer.h"
#include "quic/event/quic_default_packet_writer.h"
#include "quic/event/quic_packet_reader.h"

namespace net {
namespace {

class FixedClock : public QuicClock {
 public:
  QuicTime ApproximateNow() const override { return Now(); }
  QuicTime Now() const override { return CreateTimeFromMicroseconds(123456); }
  QuicWallTime WallNow() const override { return QuicWallTime::FromUNIXMicroseconds(1); }
};

class Collector : public ProcessPacketInterface, public ProcessMsgInterface {
 public:
  void ProcessPacket(const QuicSocketAddress& self, const QuicSocketAddress& peer,
                     const QuicReceivedPacket& packet) override {
    selves.push_back(self);
    peers.push_back(peer);
    payloads.push_back(packet.AsStringPiece().as_string());
    times.push_back(packet.receipt_time().ToDebuggingValue());
  }
  void ProcessMsg(const char* data) override { msgs.push_back(data[0]); }
  std::vector<QuicSocketAddress> selves, peers;
  std::vector<std::string> payloads;
  std::vector<int64_t> times;
  std::vector<char> msgs;
};

// A client socket bound to loopback of the family, and its address.
int BoundClientSocket(const QuicIpAddress& loopback, QuicSocketAddress* bound) {
  bool overflow = true;
  int fd = QuicSocketUtils::CreateUDPSocket(QuicSocketAddress(loopback, 0), &overflow);
  EXPECT_FALSE(overflow);
  if (fd < 0) return fd;
  sockaddr_storage addr = QuicSocketAddress(loopback, 0).generic_address();
  socklen_t len = loopback.IsIPv4() ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), len), 0);
  EXPECT_EQ(bound->FromSocket(fd), 0);
  return fd;
}

// Two such sockets; false, with neither left open, when the family has no
// loopback here.
bool BoundClientSocketPair(const QuicIpAddress& loopback, int* a, QuicSocketAddress* a_addr, int* b,
                           QuicSocketAddress* b_addr) {
  *a = BoundClientSocket(loopback, a_addr);
  *b = BoundClientSocket(loopback, b_addr);
  if (*a >= 0 && *b >= 0) return true;
  if (*a >= 0) close(*a);
  if (*b >= 0) close(*b);
  return false;
}

TEST(QuicSocketUtilsTest, SendAndReceiveOnLoopbackWithDestinationAddress) {
  for (const QuicIpAddress& loopback : {QuicIpAddress::Loopback4(), QuicIpAddress::Loopback6()}) {
    SCOPED_TRACE(loopback.ToString());
    QuicSocketAddress a_addr, b_addr;
    int a, b;
    if (!BoundClientSocketPair(loopback, &a, &a_addr, &b, &b_addr)) {
      if (loopback.IsIPv6()) GTEST_SKIP() << "no IPv6 loopback here";
      FAIL();
    }
    QuicDefaultPacketWriter writer(a);
    WriteResult result = writer.WritePacket("hello", 5, QuicIpAddress(), b_addr, nullptr);
    EXPECT_EQ(result.status, WRITE_STATUS_OK);
    EXPECT_EQ(result.bytes_written, 5);
    // With a payload cookie the datagram gains the 9-byte trailer.
    QuicPerPacketOptions options(7);
    options.set_payload_cookie(true, 0x8877665544332211ULL);
    result = writer.WritePacket("abc", 3, QuicIpAddress(), b_addr, &options);
    EXPECT_EQ(result.bytes_written, 12);
    std::string big(2000, 'z');
    result = writer.WritePacket(big.data(), big.size(), QuicIpAddress(), b_addr, nullptr);
    EXPECT_EQ(result.status, WRITE_STATUS_OK);

    FixedClock clock;
    Collector collector;
    QuicPacketReader reader;
    while (reader.ReadAndDispatchPackets(b, b_addr.port(), clock, &collector, nullptr)) {
    }
    ASSERT_EQ(collector.payloads.size(), 3u);
    EXPECT_EQ(collector.payloads[0], "hello");
    std::string trailer = collector.payloads[1].substr(3);
    ASSERT_EQ(trailer.size(), 9u);
    EXPECT_EQ(trailer.substr(0, 8), std::string("\x11\x22\x33\x44\x55\x66\x77\x88", 8));
    EXPECT_EQ(static_cast<uint8_t>(trailer[8]),
              keyed_hashes::TrailerCheckByte(0x8877665544332211ULL));
    uint64_t cookie = 0;
    EXPECT_TRUE(
        ParsePayloadCookieTrailer(reinterpret_cast<const uint8_t*>(trailer.data()), &cookie));
    EXPECT_EQ(cookie, 0x8877665544332211ULL);
    EXPECT_EQ(collector.payloads[2].size(), kMaxPacketSize) << "cut to 1452 bytes";
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(collector.selves[i], b_addr) << "destination address with the given port";
      EXPECT_EQ(collector.peers[i], a_addr);
      EXPECT_EQ(collector.times[i], 123456);
    }
    // Nothing left to read: -1 without a message.
    char buf[16];
    QuicSocketAddress peer;
    EXPECT_EQ(QuicSocketUtils::ReadPacket(b, buf, sizeof(buf), nullptr, nullptr, nullptr, &peer),
              -1);
    close(a);
    close(b);
  }
}

// Records (severity, words after the prefix) of the QUIC log while it lives.
class SeverityCapture {
 public:
  SeverityCapture() : previous_(logging::GetLogMessageHandler()) {
    Records().clear();
    logging::SetLogMessageHandler(&Record);
  }
  ~SeverityCapture() { logging::SetLogMessageHandler(previous_); }
  static std::vector<std::pair<int, std::string>>& Records() {
    static std::vector<std::pair<int, std::string>> records;
    return records;
  }

 private:
  static bool Record(int severity, const char*, int, unsigned long start, const std::string& text) {
    Records().emplace_back(severity, text.substr(start));
    return true;
  }
  logging::LogMessageHandlerFunction previous_;
};

// Each buffer setter reports its own failure, once, in its own words.
TEST(QuicSocketUtilsTest, BufferSizeFailuresAreReportedOnceByTheSetter) {
  const struct {
    const char* name;
    bool (*set)(int, size_t);
    std::string line;
  } cases[] = {
      {"receive", &QuicSocketUtils::SetReceiveBufferSize,
       std::string("Failed to set socket recv size:") + std::strerror(EBADF)},
      {"send", &QuicSocketUtils::SetSendBufferSize, "Failed to set socket send size"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SeverityCapture capture;
    EXPECT_FALSE(c.set(-1, 1048576));
    ASSERT_EQ(SeverityCapture::Records().size(), 1u);
    EXPECT_EQ(SeverityCapture::Records()[0].first, logging::LOG_ERROR);
    EXPECT_EQ(SeverityCapture::Records()[0].second, c.line);
  }
}

// A datagram that arrives without its destination address (the socket was not asked for it)
// is not dispatched, and says so at the fatal severity.
TEST(QuicSocketUtilsTest, ADatagramWithoutDestinationAddressIsReportedAndDropped) {
  int plain = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  ASSERT_GE(plain, 0);
  sockaddr_storage any = QuicSocketAddress(QuicIpAddress::Loopback4(), 0).generic_address();
  ASSERT_EQ(bind(plain, reinterpret_cast<sockaddr*>(&any), sizeof(sockaddr_in)), 0);
  QuicSocketAddress plain_addr;
  ASSERT_EQ(plain_addr.FromSocket(plain), 0);
  sockaddr_storage to = plain_addr.generic_address();
  ASSERT_EQ(sendto(plain, "x", 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof(sockaddr_in)), 1);

  SeverityCapture capture;
  FixedClock clock;
  Collector collector;
  QuicPacketReader reader;
  while (reader.ReadAndDispatchPackets(plain, plain_addr.port(), clock, &collector, nullptr)) {
  }
  EXPECT_TRUE(collector.payloads.empty());
  bool reported = false;
  for (const auto& [severity, words] : SeverityCapture::Records()) {
    if (words == "Unable to get server address.") reported = severity == logging::LOG_FATAL;
  }
  EXPECT_TRUE(reported);
  close(plain);
}

// Without somewhere to put the sender's address the read is refused before
// the socket is touched: the datagram stays queued for a proper read.
TEST(QuicSocketUtilsTest, ReadWithoutPeerAddressIsRefusedAndLeavesTheDatagram) {
  for (const QuicIpAddress& loopback : {QuicIpAddress::Loopback4(), QuicIpAddress::Loopback6()}) {
    SCOPED_TRACE(loopback.ToString());
    QuicSocketAddress a_addr, b_addr;
    int a, b;
    if (!BoundClientSocketPair(loopback, &a, &a_addr, &b, &b_addr)) {
      if (loopback.IsIPv6()) GTEST_SKIP() << "no IPv6 loopback here";
      FAIL();
    }
    ASSERT_EQ(QuicSocketUtils::WritePacket(a, "ping", 4, QuicIpAddress(), b_addr, nullptr).status,
              WRITE_STATUS_OK);
    char buf[16] = {};
    uint64_t dropped = 99;
    QuicIpAddress self;
    QuicWallTime stamp = QuicWallTime::FromUNIXMicroseconds(5);
    {
      crypto_test::LogCapture log;
      EXPECT_EQ(QuicSocketUtils::ReadPacket(b, buf, sizeof(buf), &dropped, &self, &stamp, nullptr),
                -1);
      EXPECT_TRUE(log.Contains("Check failed: peer_address != nullptr"));
    }
    EXPECT_EQ(buf[0], 0) << "nothing was read";
    EXPECT_EQ(dropped, 99u);
    EXPECT_FALSE(self.IsInitialized());
    EXPECT_EQ(stamp.ToUNIXMicroseconds(), 5u);
    QuicSocketAddress peer;
    ASSERT_EQ(QuicSocketUtils::ReadPacket(b, buf, sizeof(buf), nullptr, nullptr, nullptr, &peer),
              4);
    EXPECT_EQ(std::string(buf, 4), "ping");
    EXPECT_EQ(peer, a_addr);
    close(a);
    close(b);
  }
}

TEST(QuicSocketUtilsTest, WriteErrorsAndBlockedState) {
  QuicSocketAddress a_addr, b_addr;
  int a = BoundClientSocket(QuicIpAddress::Loopback4(), &a_addr);
  int b = BoundClientSocket(QuicIpAddress::Loopback4(), &b_addr);
  ASSERT_GE(a, 0);
  std::string huge(70000, 'x');
  WriteResult too_big =
      QuicSocketUtils::WritePacket(a, huge.data(), huge.size(), QuicIpAddress(), b_addr, nullptr);
  EXPECT_EQ(too_big.status, WRITE_STATUS_ERROR);
  EXPECT_EQ(too_big.error_code, ERR_MSG_TOO_BIG);
  QuicDefaultPacketWriter writer(a);
  EXPECT_EQ(writer.GetMaxPacketSize(b_addr), 1452u);
  EXPECT_FALSE(writer.IsWriteBlockedDataBuffered());
  writer.set_write_blocked(true);
  EXPECT_TRUE(writer.IsWriteBlocked());
  writer.SetWritable();
  EXPECT_FALSE(writer.IsWriteBlocked());
  close(a);
  close(b);
  WriteResult closed = QuicSocketUtils::WritePacket(a, "x", 1, QuicIpAddress(), b_addr, nullptr);
  EXPECT_EQ(closed.status, WRITE_STATUS_ERROR);
  EXPECT_EQ(closed.error_code, EBADF);
  bool overflow;
  EXPECT_EQ(QuicSocketUtils::CreateUDPSocket(QuicSocketAddress(), &overflow), -1)
      << "unspecified family";
}

TEST(LocalSocketTest, SendsToItselfAndDispatchesMessages) {
  local_socket wake;
  EXPECT_EQ(wake.send_to("x", 1), -1) << "closed";
  char buf[8];
  EXPECT_EQ(wake.recv_from(buf, sizeof(buf)), -1);
  int fd = wake.open_fd();
  ASSERT_GE(fd, 0);
  EXPECT_EQ(wake.open_fd(), fd);
  EXPECT_EQ(wake.send_to("\x01", 1), 1);
  EXPECT_EQ(wake.send_to("\x02", 1), 1);
  Collector collector;
  QuicPacketReader reader;
  EXPECT_TRUE(reader.ReadAndDispatchMsg(&wake, &collector));
  EXPECT_TRUE(reader.ReadAndDispatchMsg(&wake, &collector));
  EXPECT_EQ(collector.msgs, (std::vector<char>{1, 2}));
  wake.close_fd();
  EXPECT_EQ(wake.get_fd(), -1);
  EXPECT_FALSE(reader.ReadAndDispatchMsg(&wake, &collector));
}

// Wake-ups sent from other threads while the loop closes the socket: once close_fd returns, none
// may go out through the old descriptor, even when the system hands its number and its address
// to a new socket at once.
TEST(LocalSocketTest, SendsFromOtherThreadsNeverOutliveTheClose) {
  for (int round = 0; round < 50; ++round) {
    local_socket wake;
    ASSERT_GE(wake.open_fd({AF_INET}), 0);
    const sockaddr_storage address = wake.own_address();
    std::atomic<bool> stop{false};
    std::vector<std::thread> senders;
    for (int i = 0; i < 2; ++i) {
      senders.emplace_back([&] {
        while (!stop.load()) wake.send_to("\x01", 1);
      });
    }
    std::this_thread::yield();
    wake.close_fd();
    EXPECT_EQ(wake.send_to("\x01", 1), -1);
    // The same address again, most likely under the same descriptor number.
    const int reused = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    ASSERT_GE(reused, 0);
    const bool bound =
        bind(reused, reinterpret_cast<const sockaddr*>(&address), sizeof(sockaddr_in)) == 0;
    stop.store(true);
    for (std::thread& t : senders) t.join();
    if (bound) {
      char buf[4];
      EXPECT_EQ(recv(reused, buf, sizeof(buf), MSG_DONTWAIT), -1)
          << "a wake-up went out after the close (round " << round << ")";
    }
    close(reused);
  }
}

TEST(LocalSocketTest, FallsBackToTheNextFamily) {
  local_socket wake;
  // A family the system refuses stands in for a missing IPv6 loopback.
  int fd = wake.open_fd({AF_APPLETALK, AF_INET});
  ASSERT_GE(fd, 0);
  EXPECT_EQ(wake.own_address().ss_family, AF_INET);
  EXPECT_EQ(wake.send_to("\x07", 1), 1);
  char buf[4];
  EXPECT_EQ(wake.recv_from(buf, sizeof(buf)), 1);
  EXPECT_EQ(buf[0], 7);
  local_socket none;
  EXPECT_EQ(none.open_fd({AF_APPLETALK}), -1);
  EXPECT_EQ(none.get_fd(), -1);
}

// Offloaded sends arrive as one coalesced read on a socket that asked for it; the reader still
// hands each datagram on by itself, in order and whole, and cuts an oversized one as before.
TEST(QuicSocketUtilsTest, CoalescedReadsAreSplitIntoTheirDatagrams) {
  QuicSocketAddress a_addr, b_addr;
  int a, b;
  ASSERT_TRUE(BoundClientSocketPair(QuicIpAddress::Loopback4(), &a, &a_addr, &b, &b_addr));
  if (!QuicSocketUtils::SetReceiveCoalescing(b)) {
    close(a);
    close(b);
    GTEST_SKIP() << "this kernel does not coalesce UDP reads";
  }
  auto payload = [](size_t size, char seed) {
    std::string p(size, '\0');
    for (size_t i = 0; i < size; ++i) p[i] = static_cast<char>(seed + i % 11);
    return p;
  };
  struct Case {
    const char* name;
    std::vector<size_t> sizes;
    bool offloaded;
  };
  const std::vector<Case> cases = {
      {"uniform run", {1200, 1200, 1200, 1200}, true},
      {"shorter last", {1350, 1350, 1350, 77}, true},
      {"full batch", std::vector<size_t>(QuicBatchPacketWriter::kMaxBatch, kMaxPacketSize), true},
      {"one by one", {300, 1200, 40}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QuicBatchPacketWriter writer(a);
    writer.set_gso_enabled(c.offloaded);
    std::vector<std::string> expected;
    for (size_t i = 0; i < c.sizes.size(); ++i) {
      expected.push_back(payload(c.sizes[i], static_cast<char>('a' + i)));
      ASSERT_EQ(writer
                    .WritePacket(expected.back().data(), expected.back().size(), QuicIpAddress(),
                                 b_addr, nullptr)
                    .status,
                WRITE_STATUS_OK);
    }
    ASSERT_EQ(writer.Flush().status, WRITE_STATUS_OK);
    if (c.offloaded) {
      // The kernel hands the whole run over in one read, with the segment size.
      std::vector<char> buf(QuicPacketReader::kMaxReadSize);
      alignas(cmsghdr) char control[QuicSocketUtils::kSpaceForCmsg];
      iovec iov = {buf.data(), buf.size()};
      msghdr hdr{};
      hdr.msg_iov = &iov;
      hdr.msg_iovlen = 1;
      hdr.msg_control = control;
      hdr.msg_controllen = sizeof(control);
      size_t total = 0;
      for (size_t size : c.sizes) total += size;
      ASSERT_EQ(recvmsg(b, &hdr, MSG_PEEK), static_cast<ssize_t>(total));
      EXPECT_EQ(QuicSocketUtils::GetSegmentSizeFromMsghdr(&hdr), c.sizes.front());
    }
    FixedClock clock;
    Collector collector;
    QuicPacketReader reader;
    while (reader.ReadAndDispatchPackets(b, b_addr.port(), clock, &collector, nullptr)) {
    }
    EXPECT_EQ(collector.payloads, expected);
    for (const QuicSocketAddress& peer : collector.peers) EXPECT_EQ(peer, a_addr);
  }
  // A single datagram larger than any packet is still cut to the largest packet.
  const std::string big(3000, 'q');
  sockaddr_storage raw = b_addr.generic_address();
  ASSERT_EQ(
      sendto(a, big.data(), big.size(), 0, reinterpret_cast<sockaddr*>(&raw), sizeof(sockaddr_in)),
      static_cast<ssize_t>(big.size()));
  FixedClock clock;
  Collector collector;
  QuicPacketReader reader;
  reader.ReadAndDispatchPackets(b, b_addr.port(), clock, &collector, nullptr);
  ASSERT_EQ(collector.payloads.size(), 1u);
  EXPECT_EQ(collector.payloads[0], big.substr(0, kMaxPacketSize));
  close(a);
  close(b);
}

TEST(QuicSocketUtilsTest, ControlMessages) {
  char cbuf[CMSG_SPACE(sizeof(in6_pktinfo))];
  cmsghdr* cmsg = reinterpret_cast<cmsghdr*>(cbuf);
  EXPECT_EQ(QuicSocketUtils::SetIpInfoInCmsg(QuicIpAddress::Loopback4(), cmsg), 12u);
  EXPECT_EQ(cmsg->cmsg_type, IP_PKTINFO);
  EXPECT_EQ(QuicSocketUtils::SetIpInfoInCmsg(QuicIpAddress::Loopback6(), cmsg), 20u);
  EXPECT_EQ(cmsg->cmsg_level, IPPROTO_IPV6);
  EXPECT_EQ(QuicSocketUtils::SetIpInfoInCmsg(QuicIpAddress(), cmsg), 0u);
  msghdr hdr{};
  hdr.msg_control = cbuf;
  hdr.msg_controllen = CMSG_SPACE(sizeof(in6_pktinfo));
  QuicIpAddress address;
  QuicSocketUtils::GetAddressAndTimestampFromMsghdr(&hdr, &address, nullptr);
  EXPECT_EQ(address, QuicIpAddress::Loopback6());
  uint64_t dropped = 0;
  EXPECT_FALSE(QuicSocketUtils::GetOverflowFromMsghdr(&hdr, &dropped));
  EXPECT_EQ(QuicSocketUtils::SetGetSoftwareReceiveTimestamp(0), 0);
}

}  // namespace
}  // namespace net
