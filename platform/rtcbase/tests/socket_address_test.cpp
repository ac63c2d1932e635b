/*
 * Checks how socket addresses are parsed, printed and ordered, and how log lines reach their
 * sinks. The two parsing tests put tables through the same checks, one for FromString and one for
 * the stricter FromIPPortString, so a text listed in both shows the difference. The logging test
 * registers two sinks with different minimum severities and compares what they received.
 */
#include "platform/rtcbase/socket_address.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/rtcbase/logging.h"

namespace rtc {
namespace {

// One row of a parsing table. uriHost is the host as written in a URI, so IPv6 is expected in
// brackets even when the text has none. A refused text expects an empty host, port 0 and
// AF_UNSPEC.
struct ParseCase {
  const char* text;
  bool ok;
  const char* uriHost;
  int port;
  int family;
};

TEST(SocketAddressTest, FromStringAndBack) {
  // Several colons without brackets mean a bare IPv6 address, so fd12::1 is all host and its port
  // is 0. A host name is accepted but has no family yet. The highest port is 65535, and a colon
  // with no digits after it is refused.
  const ParseCase cases[] = {
      {"203.0.113.5:443", true, "203.0.113.5", 443, AF_INET},
      {"[2001:db8::1]:8080", true, "[2001:db8::1]", 8080, AF_INET6},
      {"[::1]", true, "[::1]", 0, AF_INET6},
      {"fd12::1", true, "[fd12::1]", 0, AF_INET6},
      {"localhost:80", true, "localhost", 80, AF_UNSPEC},
      {"10.0.0.2", true, "10.0.0.2", 0, AF_INET},
      {"1.2.3.4:65535", true, "1.2.3.4", 65535, AF_INET},
      {"1.2.3.4:65536", false, "", 0, AF_UNSPEC},
      {"1.2.3.4:-1", false, "", 0, AF_UNSPEC},
      {"1.2.3.4:80x", false, "", 0, AF_UNSPEC},
      {"1.2.3.4:", false, "", 0, AF_UNSPEC},
      {"[::1:443", false, "", 0, AF_UNSPEC},
      {"[::1]x443", false, "", 0, AF_UNSPEC},
      {":443", false, "", 0, AF_UNSPEC},
      {"", false, "", 0, AF_UNSPEC},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts from a filled address, so that a refused text is seen to clear it and not to leave
    // the old value behind.
    SocketAddress address("9.9.9.9", 9);
    EXPECT_EQ(address.FromString(c.text), c.ok);
    EXPECT_EQ(address.HostAsURIString(), c.uriHost);
    EXPECT_EQ(address.port(), c.port);
    EXPECT_EQ(address.family(), c.family);
    if (!c.ok) EXPECT_TRUE(address.IsNil());
  }
}

TEST(SocketAddressTest, AReachableAddressIsANumericIpAndAPort) {
  // The texts [::1], fd12::1 and localhost:80 pass FromString but fail here, since both a numeric
  // address and a port other than 0 are required.
  const ParseCase cases[] = {
      {"203.0.113.5:443", true, "203.0.113.5", 443, AF_INET},
      {"[2001:db8::1]:8080", true, "[2001:db8::1]", 8080, AF_INET6},
      {"1.2.3.4:65535", true, "1.2.3.4", 65535, AF_INET},
      {"1.2.3.4", false, "", 0, AF_UNSPEC},
      {"garbage", false, "", 0, AF_UNSPEC},
      {"localhost:80", false, "", 0, AF_UNSPEC},
      {"1.2.3.4:0", false, "", 0, AF_UNSPEC},
      {"[::1]", false, "", 0, AF_UNSPEC},
      {"fd12::1", false, "", 0, AF_UNSPEC},
      {"1.2.3.4:65536", false, "", 0, AF_UNSPEC},
      {"", false, "", 0, AF_UNSPEC},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.text);
    SocketAddress address("9.9.9.9", 9);
    EXPECT_EQ(address.FromIPPortString(c.text), c.ok);
    EXPECT_EQ(address.HostAsURIString(), c.uriHost);
    EXPECT_EQ(address.port(), c.port);
    EXPECT_EQ(address.family(), c.family);
    if (!c.ok) EXPECT_TRUE(address.IsNil());
  }
}

TEST(SocketAddressTest, ToStringBracketsIpv6) {
  EXPECT_EQ(SocketAddress("::1", 443).ToString(), "[::1]:443");
  EXPECT_EQ(SocketAddress("192.168.1.5", 4000).ToString(), "192.168.1.5:4000");
  EXPECT_TRUE(SocketAddress().IsNil());
  // An empty host with a port is not nil, so the port counts too.
  EXPECT_FALSE(SocketAddress("", 1).IsNil());
}

TEST(SocketAddressTest, OrdersByAddressThenPort) {
  // Inserted out of order, so that the set's own order shows: IPv4 before IPv6, then by address,
  // then by port.
  std::set<SocketAddress> ordered = {SocketAddress("10.0.0.2", 1), SocketAddress("10.0.0.1", 9),
                                     SocketAddress("10.0.0.1", 2), SocketAddress("::1", 1)};
  std::vector<std::string> texts;
  for (const auto& a : ordered) texts.push_back(a.ToString());
  EXPECT_EQ(texts, (std::vector<std::string>{"10.0.0.1:2", "10.0.0.1:9", "10.0.0.2:1",
                                             "[::1]:1"}));
  EXPECT_EQ(SocketAddress("10.0.0.1", 2), SocketAddress("10.0.0.1", 2));
  EXPECT_NE(SocketAddress("10.0.0.1", 2), SocketAddress("10.0.0.1", 3));
}

class Collect : public LogSink {
 public:
  // The severity goes in front as its number, so a warning with the text w2 is kept as "2 w2".
  void OnLogMessage(const std::string& message, LoggingSeverity severity) override {
    lines.push_back(std::to_string(severity) + " " + message);
  }
  std::vector<std::string> lines;
};

TEST(LoggingTest, SinksGetLinesFromTheirMinimum) {
  Collect all;
  Collect warnings;
  LogMessage::AddLogToStream(&all, LS_VERBOSE);
  LogMessage::AddLogToStream(&warnings, LS_WARNING);
  RTC_LOG(LS_VERBOSE) << "v" << 1;
  RTC_LOG(LS_WARNING) << "w" << 2;
  RTC_LOG(LS_ERROR) << "e";
  // The sinks are locals and have to be removed before they are destroyed. The line logged between
  // the two removals reaches the second sink alone.
  LogMessage::RemoveLogToStream(&all);
  RTC_LOG(LS_ERROR) << "after";
  LogMessage::RemoveLogToStream(&warnings);
  EXPECT_EQ(all.lines, (std::vector<std::string>{"0 v1", "2 w2", "3 e"}));
  EXPECT_EQ(warnings.lines, (std::vector<std::string>{"2 w2", "3 e", "3 after"}));
  // With no sink left, even the error level counts as disabled.
  EXPECT_FALSE(LogMessage::IsEnabled(LS_ERROR));
}

}  // namespace
}  // namespace rtc
