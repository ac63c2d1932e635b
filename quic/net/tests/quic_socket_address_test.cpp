/*
 * Checks the QUIC address types through their text, sockaddr, packed and wire forms, then host and
 * port pairs and hex dumps. Round trips compare the result with the address that went in, while
 * the other expected values are spelled out as text or bytes. One test binds a real UDP socket on
 * loopback, so it needs a working network stack.
 */
#include "quic/net/quic_socket_address.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <unistd.h>

#include "quic/crypto/tests/log_capture.h"
#include "quic/net/host_port_pair.h"
#include "quic/net/quic_socket_address_coder.h"
#include "quic/net/quic_text_utils.h"

namespace net {
namespace {

// Returns the address even when parsing failed; EXPECT_TRUE just records the failure, so the
// calling test carries on with whatever ip holds.
QuicIpAddress Ip(const char* s) {
  QuicIpAddress ip;
  EXPECT_TRUE(ip.FromString(s)) << s;
  return ip;
}

TEST(QuicIpAddressTest, FormsAndConversions) {
  EXPECT_EQ(Ip("127.1").ToString(), "127.0.0.1");
  EXPECT_EQ(Ip("0x7f.0.0.1"), QuicIpAddress::Loopback4());
  QuicIpAddress bad;
  EXPECT_FALSE(bad.FromString("[::1]"));
  EXPECT_FALSE(bad.FromString("fe80::1%en0"));
  EXPECT_EQ(bad.ToString(), "Uninitialized address");
  EXPECT_EQ(bad.address_family(), IpAddressFamily::IP_UNSPEC);
  // Normalized turns an IPv4-mapped address into plain IPv4 and DualStacked goes the other way.
  // ::1 is not a mapped address, so both leave it as it is.
  EXPECT_EQ(Ip("::ffff:10.0.0.1").Normalized(), Ip("10.0.0.1"));
  EXPECT_EQ(Ip("10.0.0.1").DualStacked(), Ip("::ffff:10.0.0.1"));
  EXPECT_EQ(Ip("::1").Normalized(), Ip("::1"));
  EXPECT_EQ(Ip("::1").DualStacked(), Ip("::1"));
  EXPECT_TRUE(Ip("10.0.0.1").InSameSubnet(Ip("10.0.0.200"), 24));
  EXPECT_FALSE(Ip("10.0.0.1").InSameSubnet(Ip("10.0.1.1"), 24));
  EXPECT_EQ(Ip("1.2.3.4").AddressFamilyToInt(), AF_INET);
  EXPECT_EQ(Ip("::").AddressFamilyToInt(), AF_INET6);
  QuicIpAddress packed;
  EXPECT_FALSE(packed.FromPackedString("abc", 3));
  EXPECT_TRUE(packed.FromPackedString("\x01\x02\x03\x04", 4));
  EXPECT_EQ(packed.ToString(), "1.2.3.4");
}

TEST(QuicSocketAddressTest, SockaddrRoundTripsAndText) {
  struct Case {
    const char* ip;
    uint16_t port;
    const char* text;
  };
  const Case cases[] = {{"1.2.3.4", 443, "1.2.3.4:443"}, {"::1", 8080, "[::1]:8080"}};
  for (const Case& c : cases) {
    QuicSocketAddress a(Ip(c.ip), c.port);
    EXPECT_EQ(a.ToString(), c.text);
    sockaddr_storage s = a.generic_address();
    QuicSocketAddress back(s);
    EXPECT_EQ(back, a);
  }
  EXPECT_EQ(QuicSocketAddress().ToString(), "Uninitialized address");
  EXPECT_FALSE(QuicSocketAddress().IsInitialized());
  EXPECT_EQ(IPEndPoint().ToString(), "");
  IPEndPoint ep;
  sockaddr_in small{};
  // Eight bytes are fewer than a sockaddr_in takes, so writing to it and reading from it must both
  // be refused.
  socklen_t len = 8;
  EXPECT_FALSE(
      IPEndPoint(IPAddress(1, 2, 3, 4), 1).ToSockAddr(reinterpret_cast<sockaddr*>(&small), &len));
  small.sin_family = AF_INET;
  EXPECT_FALSE(ep.FromSockAddr(reinterpret_cast<sockaddr*>(&small), 8));
  // A real socket's bound address.
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in bind_addr{};
  bind_addr.sin_family = AF_INET;
  // sin_port stays 0, which lets the system choose a free port; that is why the check below asks
  // just for a nonzero one.
  bind_addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&bind_addr), sizeof(bind_addr)), 0);
  QuicSocketAddress local;
  EXPECT_EQ(local.FromSocket(fd), 0);
  EXPECT_EQ(local.host(), QuicIpAddress::Loopback4());
  EXPECT_NE(local.port(), 0);
  close(fd);
  // The descriptor is closed by now, so the lookup fails and returns 1.
  EXPECT_EQ(local.FromSocket(fd), 1);
}

// The two forms the address type does not offer say so and give an unset address.
TEST(QuicSocketAddressTest, FormsNotOfferedLogAndGiveAnUnsetAddress) {
  crypto_test::LogCapture log;
  sockaddr_in raw{};
  raw.sin_family = AF_INET;
  raw.sin_port = htons(443);
  raw.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const QuicSocketAddress from_sockaddr(*reinterpret_cast<const sockaddr*>(&raw));
  EXPECT_FALSE(from_sockaddr.IsInitialized());
  EXPECT_TRUE(
      log.Contains(":FATAL:quic_socket_address.cpp(") &&
      log.Contains("] QuicSocketAddressImpl(const struct sockaddr& saddr) is not implemented."));
  const QuicSocketAddress set(Ip("::ffff:10.0.0.1"), 80);
  EXPECT_FALSE(set.Normalized().IsInitialized());
  EXPECT_TRUE(log.Contains("] QuicSocketAddressImpl::Normalized() is not implemented."));
  // One line for each of the two calls; building the set address must log nothing.
  EXPECT_EQ(crypto_test::LogCapture::Lines().size(), 2u);
}

TEST(QuicSocketAddressCoderTest, WireTable) {
  struct Case {
    const char* ip;
    uint16_t port;
    std::string bytes;
  };
  // The layout is a two-byte family, the address bytes, then the port, with family and port low
  // byte first: 80 is 50 00 and 0x1234 is 34 12. Explicit lengths keep the zero bytes, at which a
  // plain C string would end.
  const Case cases[] = {
      {"1.2.3.4", 80, std::string("\x02\x00\x01\x02\x03\x04\x50\x00", 8)},
      {"::1", 0x1234,
       std::string("\x0a\x00", 2) + std::string(15, '\0') + std::string("\x01\x34\x12", 3)},
  };
  for (const Case& c : cases) {
    QuicSocketAddress address(Ip(c.ip), c.port);
    EXPECT_EQ(QuicSocketAddressCoder(address).Encode(), c.bytes) << c.ip;
    QuicSocketAddressCoder decoder;
    ASSERT_TRUE(decoder.Decode(c.bytes.data(), c.bytes.size())) << c.ip;
    EXPECT_EQ(decoder.ip(), Ip(c.ip));
    EXPECT_EQ(decoder.port(), c.port);
  }
  EXPECT_EQ(QuicSocketAddressCoder(QuicSocketAddress()).Encode(), "");
  const std::string v4 = cases[0].bytes;
  QuicSocketAddressCoder keeps(QuicSocketAddress(Ip("9.9.9.9"), 9));
  const std::string bad[] = {v4.substr(0, 7), v4 + "x", std::string("\x03\x00", 2) + v4.substr(2),
                             v4.substr(0, 1), ""};
  for (const std::string& b : bad) {
    EXPECT_FALSE(keeps.Decode(b.data(), b.size()));
    EXPECT_EQ(keeps.ip(), Ip("9.9.9.9"));
  }
}

TEST(HostPortPairTest, OrderAndText) {
  // The port is compared before the host, so b:1 sorts ahead of a:2.
  EXPECT_TRUE(HostPortPair("b", 1) < HostPortPair("a", 2));
  EXPECT_TRUE(HostPortPair("a", 2) < HostPortPair("b", 2));
  EXPECT_TRUE(HostPortPair("a", 2) < HostPortPair("ab", 2));
  EXPECT_EQ(HostPortPair("::1", 443).ToString(), "[::1]:443");
  EXPECT_EQ(HostPortPair("host", 80).ToString(), "host:80");
  HostPortPair from = HostPortPair::FromIPEndPoint(IPEndPoint(IPAddress::IPv6Localhost(), 5));
  EXPECT_EQ(from.host(), "::1");
  EXPECT_TRUE(HostPortPair().IsEmpty());
}

TEST(QuicTextUtilsTest, HexForms) {
  EXPECT_EQ(QuicTextUtils::HexEncode(base::StringPiece("abc")), "616263");
  EXPECT_EQ(QuicTextUtils::HexDump(base::StringPiece("")), "");
  // The 34 spaces are 13 absent bytes at two each, 7 pair separators and the one before the text.
  EXPECT_EQ(QuicTextUtils::HexDump(base::StringPiece("abc")),
            "0x0000:  6162 63" + std::string(34, ' ') + "abc\n");
  // The 17th byte starts a second line at offset 0x10 and, being a space, is shown as a dot.
  std::string seventeen = "0123456789abcdef ";
  std::string dump = QuicTextUtils::HexDump(seventeen);
  size_t nl = dump.find('\n');
  ASSERT_NE(nl, std::string::npos);
  EXPECT_EQ(dump.substr(nl + 1, 9), "0x0010:  ");
  EXPECT_EQ(dump.substr(dump.size() - 2), ".\n");
}

}  // namespace
}  // namespace net
