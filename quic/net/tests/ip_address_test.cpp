/*
 * Checks address parsing, printing, comparison and size limits, mostly with tables whose rows pair
 * an input with its expected outcome. The first part drives the url parsers directly, prints their
 * bytes through IPAddress, and then uses the entry points of IPAddress itself. The later parts
 * cover canonicalised text with its position in the output, integer formatting, and the growing
 * string buffer.
 */
#include "quic/net/ip_address.h"

#include <gtest/gtest.h>

#include <vector>

#include "quic/crypto/tests/log_capture.h"
#include "quic/net/url_canon_ip.h"
#include "quic/net/url_canon_output.h"

namespace net {
namespace {

TEST(IPAddressTest, IPv4LiteralTable) {
  struct Case {
    const char* text;
    int result;  // 0 not an address, 1 invalid, 2 IPv4
    const char* address;
  };
  // In a short form the last number fills the bytes left over: 1.2.65535 gives 1, 2, then 65535 as
  // 255.255. A leading 0x means hex and a leading 0 octal, so 0177 is 127 and 08 is no number at
  // all. A bad character outranks a value that is too large, which is why 4294967296.08 expects 0
  // while 4294967296 expects 1.
  const Case cases[] = {
      {"192.168.0.1", 2, "192.168.0.1"},
      {"127.1", 2, "127.0.0.1"},
      {"0x7f.1", 2, "127.0.0.1"},
      {"0177.0.0.1", 2, "127.0.0.1"},
      {"2130706433", 2, "127.0.0.1"},
      {"1.2.65535", 2, "1.2.255.255"},
      {"1.2.3.4.", 2, "1.2.3.4"},
      {"0x", 2, "0.0.0.0"},
      {"00000001.2.3.4", 2, "1.2.3.4"},
      {"1.2.3.256", 1, ""},
      {"256.1.1.1", 1, ""},
      {"4294967296", 1, ""},
      {"0x100000000000000001", 1, ""},
      {"1..2", 0, ""},
      {"1.2.3.4.5", 0, ""},
      {"08.1.1.1", 0, ""},
      {".1.2.3", 0, ""},
      {"1.2.3.4..", 0, ""},
      {"a.b", 0, ""},
      {"1.2.3.4 ", 0, ""},
      {"4294967296.08", 0, ""},
      {".", 0, ""},
  };
  for (const Case& c : cases) {
    unsigned char bytes[4] = {};
    int n = 0;
    std::string text = c.text;
    int r = url::IPv4AddressToNumber(text.data(), url::Component(0, static_cast<int>(text.size())),
                                     bytes, &n);
    EXPECT_EQ(r, c.result) << c.text;
    if (r == 2) {
      EXPECT_EQ(IPAddress(bytes[0], bytes[1], bytes[2], bytes[3]).ToString(), c.address) << c.text;
    }
    std::u16string text16(text.begin(), text.end());
    EXPECT_EQ(url::IPv4AddressToNumber(
                  text16.data(), url::Component(0, static_cast<int>(text16.size())), bytes, &n),
              c.result)
        << c.text;
  }
}

TEST(IPAddressTest, IPv6LiteralTable) {
  struct Case {
    const char* text;
    bool ok;
    const char* canonical;
  };
  // The bare ::1 fails because this parser takes the brackets as part of the host. A :: must stand
  // for at least one group, so seven groups plus :: pass and eight plus :: fail. A dotted tail
  // counts as two groups: six groups before it fill the address, seven overflow it.
  const Case cases[] = {
      {"[::]", true, "::"},
      {"[::1]", true, "::1"},
      {"[1::]", true, "1::"},
      {"[2001:db8::1]", true, "2001:db8::1"},
      {"[::ffff:1.2.3.4]", true, "::ffff:102:304"},
      {"[1:2:3:4:5:6:7:8]", true, "1:2:3:4:5:6:7:8"},
      {"[1:2:3:4:5:6:7::]", true, "1:2:3:4:5:6:7:0"},
      {"[ABCD::Ef]", true, "abcd::ef"},
      {"[:::]", false, ""},
      {"[1:::2]", false, ""},
      {"[1::2::3]", false, ""},
      {"[12345::]", false, ""},
      {"[1:2:3:4:5:6:7:8:9]", false, ""},
      {"[:1]", false, ""},
      {"[1:]", false, ""},
      {"[1:2:3:4:5:6:7:8::]", false, ""},
      {"[fe80::1%en0]", false, ""},
      {"[]", false, ""},
      {"::1", false, ""},
      {"[1:2:3:4:5:6:1.2.3.4]", true, "1:2:3:4:5:6:102:304"},
      {"[1:2:3:4:5:6:7:1.2.3.4]", false, ""},
      {"[::1.2.3.256]", false, ""},
  };
  for (const Case& c : cases) {
    // Not initialised, so it may be read just after a successful parse, which fills all 16 bytes.
    unsigned char bytes[16];
    std::string text = c.text;
    bool ok = url::IPv6AddressToNumber(text.data(),
                                       url::Component(0, static_cast<int>(text.size())), bytes);
    EXPECT_EQ(ok, c.ok) << c.text;
    if (ok) {
      EXPECT_EQ(IPAddress(bytes, 16).ToString(), c.canonical) << c.text;
    }
  }
}

TEST(IPAddressTest, IPv6TextForms) {
  struct Case {
    uint16_t groups[8];
    const char* text;
  };
  // The fifth row has two zero runs of equal length, and the first is the one shortened. Single
  // zero groups stay as 0, as in 1:0:1:0:1:0:1:0.
  const Case cases[] = {
      {{0, 0, 0, 0, 0, 0, 0, 0}, "::"},
      {{0, 0, 0, 0, 0, 0, 0, 1}, "::1"},
      {{1, 0, 0, 0, 0, 0, 0, 0}, "1::"},
      {{0x2001, 0xdb8, 0, 0, 0, 0, 0, 1}, "2001:db8::1"},
      {{1, 0, 0, 0, 1, 0, 0, 0}, "1::1:0:0:0"},
      {{1, 0, 1, 0, 1, 0, 1, 0}, "1:0:1:0:1:0:1:0"},
      {{0, 0, 0, 0, 0, 0xffff, 0x102, 0x304}, "::ffff:102:304"},
      {{1, 2, 3, 4, 5, 6, 0, 0}, "1:2:3:4:5:6::"},
  };
  for (const Case& c : cases) {
    uint8_t bytes[16];
    for (int i = 0; i < 8; ++i) {
      bytes[2 * i] = static_cast<uint8_t>(c.groups[i] >> 8);
      bytes[2 * i + 1] = static_cast<uint8_t>(c.groups[i]);
    }
    EXPECT_EQ(IPAddress(bytes, 16).ToString(), c.text);
  }
}

TEST(IPAddressTest, LiteralsHostnamesAndPrefixes) {
  IPAddress a;
  EXPECT_TRUE(a.AssignFromIPLiteral(base::StringPiece("127.1")));
  EXPECT_EQ(a.ToString(), "127.0.0.1");
  EXPECT_FALSE(a.AssignFromIPLiteral(base::StringPiece("[::1]")));
  EXPECT_EQ(a.ToString(), "127.0.0.1") << "kept on failure";
  EXPECT_FALSE(a.AssignFromIPLiteral(base::StringPiece("fe80::1%en0")));
  EXPECT_TRUE(a.AssignFromIPLiteral(base::StringPiece("::1")));
  EXPECT_EQ(a, IPAddress::IPv6Localhost());

  struct HostCase {
    const char* host;
    bool ok;
  };
  // In a URL host the rule is reversed: IPv6 needs brackets, and brackets around IPv4 are refused.
  const HostCase hosts[] = {
      {"[::1]", true}, {"1.2.3.4", true}, {"::1", false}, {"[1.2.3.4]", false}, {"host", false}};
  for (const HostCase& h : hosts) {
    IPAddress out;
    EXPECT_EQ(ParseURLHostnameToAddress(base::StringPiece(h.host), &out), h.ok) << h.host;
  }

  IPAddress ten1(10, 0, 0, 1), ten200(10, 0, 0, 200), ten_1_1(10, 0, 1, 1);
  EXPECT_TRUE(IPAddressMatchesPrefix(ten1, ten200, 24));
  EXPECT_FALSE(IPAddressMatchesPrefix(ten_1_1, ten1, 24));
  IPAddress mapped_prefix;
  ASSERT_TRUE(mapped_prefix.AssignFromIPLiteral(base::StringPiece("::ffff:10.0.0.0")));
  // The IPv4-mapped form puts 96 fixed bits before the address, so an IPv4 /24 corresponds to 96 +
  // 24 = 120 here.
  EXPECT_TRUE(IPAddressMatchesPrefix(ten1, mapped_prefix, 120));
  EXPECT_TRUE(
      IPAddressMatchesPrefix(ConvertIPv4ToIPv4MappedIPv6(ten1), IPAddress(10, 0, 0, 0), 24));
  EXPECT_FALSE(IPAddressMatchesPrefix(IPAddress(), ten1, 8));
  // The two addresses share the first byte and differ at the top bit of the second, hence 8.
  EXPECT_EQ(CommonPrefixLength(IPAddress(10, 0, 0, 0), IPAddress(10, 128, 0, 0)), 8u);
  EXPECT_EQ(CommonPrefixLength(ten1, ten1), 32u);
  // 240 is 11110000 in binary, so the mask has 8 + 8 + 4 = 20 leading ones.
  EXPECT_EQ(MaskPrefixLength(IPAddress(255, 255, 240, 0)), 20u);
}

TEST(IPAddressTest, ClassesOrderAndBounds) {
  struct Case {
    const char* literal;
    bool reserved;
  };
  const Case cases[] = {{"10.1.2.3", true},   {"100.64.0.1", true},      {"100.128.0.1", false},
                        {"172.31.0.1", true}, {"172.32.0.1", false},     {"8.8.8.8", false},
                        {"224.0.0.1", true},  {"255.255.255.255", true}, {"2001:db8::1", false},
                        {"ff02::1", false},   {"fe80::1", true},         {"::1", true}};
  for (const Case& c : cases) {
    IPAddress a;
    ASSERT_TRUE(a.AssignFromIPLiteral(base::StringPiece(c.literal))) << c.literal;
    EXPECT_EQ(a.IsReserved(), c.reserved) << c.literal;
  }
  // The largest IPv4 address must still sort below the smallest IPv6 one, so the family outweighs
  // the value.
  EXPECT_LT(IPAddress(255, 255, 255, 255), IPAddress::IPv6AllZeros());
  EXPECT_TRUE(IPAddress::IPv4AllZeros().IsZero());
  EXPECT_FALSE(IPAddress().IsZero());
  EXPECT_EQ(IPAddressToStringWithPort(IPAddress::IPv6Localhost(), 8080), "[::1]:8080");
  EXPECT_EQ(IPAddressToStringWithPort(IPAddress(1, 2, 3, 4), 0), "1.2.3.4:0");
  EXPECT_EQ(IPAddressToStringWithPort(IPAddress(), 80), "");
  // More than 16 bytes are refused, never written past the storage.
  uint8_t many[20] = {};
  IPAddressBytes bytes;
  EXPECT_FALSE(bytes.Assign(many, 20));
  EXPECT_EQ(bytes.size(), 0u);
  EXPECT_EQ(IPAddress(1, 2, 3, 4).bytes()[7], 0);
}

// Byte-count limits of the raw forms: up to 16 bytes are kept as given, more
// give the empty address (with the failed check logged), never a cut one.
TEST(IPAddressTest, MoreThanSixteenBytesGiveTheEmptyAddress) {
  struct Case {
    size_t length;
    bool kept;
    bool valid;
  };
  // Being kept and being valid differ: 3 or 15 bytes are stored as given, but just 4 and 16 make a
  // valid address.
  const Case cases[] = {{0, true, false},   {3, true, false},   {4, true, true},
                        {15, true, false},  {16, true, true},   {17, false, false},
                        {20, false, false}, {255, false, false}};
  uint8_t source[255];
  // Values run from 1 to 255 without wrapping, so no source byte is zero and a copy cannot be
  // mistaken for the all-zero address.
  for (size_t i = 0; i < sizeof(source); ++i) source[i] = static_cast<uint8_t>(i + 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    // The capture has to exist before the two addresses are built, because the failed checks it is
    // asked about are logged while they are made.
    crypto_test::LogCapture log;
    IPAddress from_bytes(source, c.length);
    IPAddress zeros = IPAddress::AllZeros(c.length);
    if (c.kept) {
      EXPECT_EQ(from_bytes.size(), c.length);
      EXPECT_EQ(from_bytes.CopyBytesToVector(), std::vector<uint8_t>(source, source + c.length));
      EXPECT_EQ(zeros.size(), c.length);
      EXPECT_EQ(zeros.IsZero(), c.length > 0);
      EXPECT_TRUE(crypto_test::LogCapture::Lines().empty());
    } else {
      EXPECT_TRUE(from_bytes.empty());
      EXPECT_TRUE(zeros.empty());
      EXPECT_FALSE(zeros.IsZero());
      EXPECT_EQ(from_bytes, IPAddress());
      EXPECT_EQ(from_bytes.ToString(), "");
      EXPECT_EQ(IPAddressToStringWithPort(zeros, 443), "");
      EXPECT_TRUE(log.Contains("Check failed: 16u >= address_len"));
      EXPECT_TRUE(log.Contains("Check failed: num_zero_bytes <= 16u"));
    }
    EXPECT_EQ(from_bytes.IsValid(), c.valid);
    EXPECT_EQ(zeros.IsValid(), c.valid);
  }
}

}  // namespace
}  // namespace net

namespace url {
namespace {

TEST(UrlCanonIpTest, CanonicalizeAndIntegerText) {
  struct Case {
    const char* host;
    CanonHostInfo::Family family;
    const char* text;
  };
  const Case cases[] = {
      {"0x7f.1", CanonHostInfo::IPV4, "127.0.0.1"},
      {"[2001:DB8::1]", CanonHostInfo::IPV6, "[2001:db8::1]"},
      {"1.2.3.256", CanonHostInfo::BROKEN, ""},
      {"[1::2::3]", CanonHostInfo::BROKEN, ""},
      {"example", CanonHostInfo::NEUTRAL, ""},
  };
  for (const Case& c : cases) {
    // The leading x shows that text is appended and that a BROKEN or NEUTRAL host adds nothing. It
    // also makes out_host begin at 1, its index in the whole output.
    std::string out = "x";
    CanonHostInfo info;
    std::string host = c.host;
    CanonicalizeIPAddress(host.data(), Component(0, static_cast<int>(host.size())), &out, &info);
    EXPECT_EQ(info.family, c.family) << c.host;
    EXPECT_EQ(out, std::string("x") + c.text) << c.host;
    if (*c.text) {
      EXPECT_EQ(info.out_host.begin, 1);
      EXPECT_EQ(info.out_host.len, static_cast<int>(strlen(c.text)));
    }
  }
  char buf[12];
  EXPECT_EQ(_itoa_s(-42, buf, sizeof(buf), 10), 0);
  EXPECT_STREQ(buf, "-42");
  EXPECT_EQ(_itoa_s(255, buf, sizeof(buf), 16), 0);
  EXPECT_STREQ(buf, "ff");
  EXPECT_EQ(_itoa_s(5, buf, sizeof(buf), 8), 22);
  EXPECT_EQ(_itoa_s(123456, buf, 4, 10), 22) << "no room for the terminator";
  char16_t wbuf[8];
  EXPECT_EQ(_itow_s(77, wbuf, 8, 10), 0);
  EXPECT_EQ(std::u16string(wbuf), u"77");
  EXPECT_EQ(_itow_s(77, wbuf, 8, 16), 22);
}

}  // namespace
}  // namespace url

namespace url {
namespace {

TEST(StdStringCanonOutputTest, AppendsGrowsAndCompletes) {
  std::string s = "ab";
  StdStringCanonOutput out(&s);
  EXPECT_EQ(out.length(), 2);
  for (int i = 0; i < 100; ++i) out.push_back('x');
  EXPECT_EQ(out.length(), 102);
  EXPECT_GE(out.capacity(), 102);
  // Until this call the string is stretched to the buffer's full capacity; now it is cut back to
  // the 102 characters written.
  out.Complete();
  EXPECT_EQ(s, "ab" + std::string(100, 'x'));
  std::string text;
  StdStringCanonOutput grow(&text);
  // The starting capacity of an empty string depends on the standard library, so it is read rather
  // than assumed.
  const int start = grow.capacity();
  // Writing start + 1 characters forces exactly one growth.
  for (int i = 0; i <= start; ++i) grow.push_back('q');
  EXPECT_EQ(grow.capacity(), start == 0 ? 32 : 2 * start) << "a full buffer doubles";
  grow.Complete();
  EXPECT_EQ(text, std::string(static_cast<size_t>(start) + 1, 'q'));
}

}  // namespace
}  // namespace url
