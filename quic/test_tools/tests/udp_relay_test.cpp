// The fault relay over real loopback UDP: each fate does what it says to the datagrams of its
// direction, the same seed draws the same fates, and a test's own tamper sees everything first.
#include "quic/test_tools/udp_relay.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace net {
namespace test {
namespace {

// A UDP socket on 127.0.0.1 with a free port.
class Endpoint {
 public:
  Endpoint() {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_storage addr = QuicSocketAddress(QuicIpAddress::Loopback4(), 0).generic_address();
    ok_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(sockaddr_in)) == 0 &&
          address_.FromSocket(fd_) == 0;
  }
  ~Endpoint() {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return ok_; }
  QuicSocketAddress address() const { return address_; }
  void SendTo(const std::string& datagram, const QuicSocketAddress& to) {
    sockaddr_storage raw = to.generic_address();
    ASSERT_EQ(sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&raw),
                     sizeof(sockaddr_in)),
              static_cast<ssize_t>(datagram.size()));
  }
  // What arrives until the line has been quiet for `quiet_ms`.
  std::vector<std::string> Drain(int quiet_ms = 200) {
    std::vector<std::string> got;
    char buffer[2048];
    for (;;) {
      pollfd p = {fd_, POLLIN, 0};
      if (poll(&p, 1, quiet_ms) <= 0) return got;
      const ssize_t n = recv(fd_, buffer, sizeof(buffer), 0);
      if (n >= 0) got.emplace_back(buffer, static_cast<size_t>(n));
    }
  }

 private:
  int fd_ = -1;
  bool ok_ = false;
  QuicSocketAddress address_;
};

// A server datagram with a diversification nonce: flags 0x0C, connection id, nonce, number.
std::string WithNonce(char fill) {
  std::string d(1, '\x0c');
  d += std::string(8, '\x11');
  d += std::string(32, fill);
  d += '\x01';
  d += "payload";
  return d;
}

int DifferentBits(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return -1;
  int bits = 0;
  for (size_t i = 0; i < a.size(); ++i)
    bits += __builtin_popcount(static_cast<uint8_t>(a[i] ^ b[i]));
  return bits;
}

std::vector<std::string> Numbered(int n) {
  std::vector<std::string> v;
  for (int i = 0; i < n; ++i) v.push_back("datagram " + std::to_string(i));
  return v;
}

// Sends `sent` from a client through a relay with `fates` and returns what the server got.
std::vector<std::string> Through(UdpRelay::Fates fates, const std::vector<std::string>& sent,
                                 UdpRelay::Stats* stats = nullptr) {
  Endpoint server, client;
  EXPECT_TRUE(server.ok() && client.ok());
  UdpRelay relay(server.address(), std::move(fates));
  EXPECT_TRUE(relay.Start());
  for (const std::string& d : sent) client.SendTo(d, relay.address());
  std::vector<std::string> got = server.Drain();
  if (stats != nullptr) *stats = relay.stats();
  return got;
}

TEST(UdpRelayTest, EachFateDoesWhatItSays) {
  const std::vector<std::string> sent = Numbered(40);
  struct Case {
    const char* name;
    double drop, duplicate, flip;
    size_t arrive;
  };
  const std::vector<Case> cases = {
      {"nothing", 0, 0, 0, 40},
      {"every one dropped", 1, 0, 0, 0},
      {"every one twice", 0, 1, 0, 80},
      {"one bit of every one flipped", 0, 0, 1, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UdpRelay::Fates fates;
    fates.drop = c.drop;
    fates.duplicate = c.duplicate;
    fates.flip = c.flip;
    UdpRelay::Stats stats;
    const std::vector<std::string> got = Through(fates, sent, &stats);
    ASSERT_EQ(got.size(), c.arrive);
    EXPECT_EQ(stats.dropped, c.drop > 0 ? sent.size() : 0u);
    EXPECT_EQ(stats.duplicated, c.duplicate > 0 ? sent.size() : 0u);
    EXPECT_EQ(stats.flipped, c.flip > 0 ? sent.size() : 0u);
    for (size_t i = 0; i < got.size(); ++i) {
      const std::string& original = sent[c.duplicate > 0 ? i / 2 : i];
      EXPECT_EQ(DifferentBits(got[i], original), c.flip > 0 ? 1 : 0) << i;
    }
  }
}

TEST(UdpRelayTest, TheSameSeedDrawsTheSameFates) {
  const std::vector<std::string> sent = Numbered(60);
  UdpRelay::Fates fates;
  fates.drop = 0.3;
  fates.reorder = 0.2;
  fates.flip = 0.2;
  fates.seed = 11;
  const std::vector<std::string> first = Through(fates, sent);
  EXPECT_EQ(Through(fates, sent), first);
  fates.seed = 12;
  EXPECT_NE(Through(fates, sent), first);
  EXPECT_LT(first.size(), sent.size());
  EXPECT_GT(first.size(), 0u);
}

TEST(UdpRelayTest, TheNonceOfTheFirstServerDatagramWithOneHasOneBitFlipped) {
  Endpoint server, client;
  ASSERT_TRUE(server.ok() && client.ok());
  UdpRelay::Fates fates;
  fates.tamper = FlipBitOfFirstNonce(9);
  UdpRelay relay(server.address(), fates);
  ASSERT_TRUE(relay.Start());
  // Client datagrams of the same shape pass untouched: a client sends no nonce.
  client.SendTo(WithNonce('c'), relay.address());
  const std::vector<std::string> at_server = server.Drain();
  ASSERT_EQ(at_server, std::vector<std::string>{WithNonce('c')});
  // A server datagram without a nonce, then two with one.
  std::string plain = WithNonce('p');
  plain[0] = '\x08';
  for (const std::string& d : {plain, WithNonce('n'), WithNonce('n')}) {
    server.SendTo(d, relay.address());
  }
  const std::vector<std::string> at_client = client.Drain();
  ASSERT_EQ(at_client.size(), 3u);
  EXPECT_EQ(at_client[0], plain);
  std::string flipped = WithNonce('n');
  flipped[1 + 8 + 1] ^= 0x02;  // bit 9 of the nonce
  EXPECT_EQ(at_client[1], flipped);
  EXPECT_EQ(at_client[2], WithNonce('n'));
  EXPECT_EQ(relay.stats().tampered, 1u);
}

TEST(UdpRelayTest, OnlyTheFirstClientDatagramOfTheSizeIsDropped) {
  UdpRelay::Fates fates;
  fates.tamper = DropFirstClientDatagramSized(5, 6);
  UdpRelay::Stats stats;
  const std::vector<std::string> got =
      Through(fates, {"abcd", "abcde", "abcdefg", "12345", "123456"}, &stats);
  EXPECT_EQ(got, (std::vector<std::string>{"abcd", "abcdefg", "12345", "123456"}));
  EXPECT_EQ(stats.tampered, 1u);
}

}  // namespace
}  // namespace test
}  // namespace net
