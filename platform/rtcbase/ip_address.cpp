#include "platform/rtcbase/ip_address.h"

#include <algorithm>
#include <cstdio>

#include <arpa/inet.h>

#include <cstring>

namespace rtc {

IPAddress::IPAddress() : family_(AF_UNSPEC) { std::memset(&u_, 0, sizeof(u_)); }

IPAddress::IPAddress(const in_addr& ip4) : family_(AF_INET) {
  std::memset(&u_, 0, sizeof(u_));
  u_.ip4 = ip4;
}

IPAddress::IPAddress(const in6_addr& ip6) : family_(AF_INET6) { u_.ip6 = ip6; }

IPAddress::IPAddress(uint32_t ip4HostOrder) : family_(AF_INET) {
  std::memset(&u_, 0, sizeof(u_));
  u_.ip4.s_addr = htonl(ip4HostOrder);
}

uint32_t IPAddress::v4AddressAsHostOrderInteger() const {
  return family_ == AF_INET ? ntohl(u_.ip4.s_addr) : 0;
}

std::string IPAddress::ToString() const {
  char buffer[INET6_ADDRSTRLEN] = {};
  if (family_ != AF_INET && family_ != AF_INET6) return {};
  if (!inet_ntop(family_, &u_, buffer, sizeof(buffer))) return {};
  return buffer;
}

bool IPAddress::operator==(const IPAddress& other) const {
  if (family_ != other.family_) return false;
  if (family_ == AF_INET) return u_.ip4.s_addr == other.u_.ip4.s_addr;
  if (family_ == AF_INET6) return std::memcmp(&u_.ip6, &other.u_.ip6, sizeof(in6_addr)) == 0;
  return true;
}

bool IPAddress::operator<(const IPAddress& other) const {
  if (family_ != other.family_) {
    // None sorts first, then IPv4, then IPv6.
    auto rank = [](int family) { return family == AF_UNSPEC ? 0 : family == AF_INET ? 1 : 2; };
    return rank(family_) < rank(other.family_);
  }
  if (family_ == AF_INET) return v4AddressAsHostOrderInteger() < other.v4AddressAsHostOrderInteger();
  if (family_ == AF_INET6) return std::memcmp(&u_.ip6, &other.u_.ip6, sizeof(in6_addr)) < 0;
  return false;
}

bool IPFromString(const std::string& text, IPAddress* out) {
  in_addr ip4;
  if (inet_pton(AF_INET, text.c_str(), &ip4) == 1) {
    *out = IPAddress(ip4);
    return true;
  }
  in6_addr ip6;
  if (inet_pton(AF_INET6, text.c_str(), &ip6) == 1) {
    *out = IPAddress(ip6);
    return true;
  }
  return false;
}

bool IPIsLoopback(const IPAddress& ip) {
  if (ip.family() == AF_INET) return (ip.v4AddressAsHostOrderInteger() >> 24) == 127;
  if (ip.family() == AF_INET6) return IN6_IS_ADDR_LOOPBACK(&ip.ipv6_address());
  return false;
}

bool IPIsAny(const IPAddress& ip) {
  if (ip.family() == AF_INET) return ip.v4AddressAsHostOrderInteger() == 0;
  if (ip.family() == AF_INET6) return IN6_IS_ADDR_UNSPECIFIED(&ip.ipv6_address());
  return false;
}

std::string InterfaceAddress::ToString() const {
  std::string text = IPAddress::ToString();
  if (family() == AF_INET6) {
    char flags[16];
    snprintf(flags, sizeof flags, "|flags:0x%x", ipv6_flags_);
    text += flags;
  }
  return text;
}

IPAddress TruncateIP(const IPAddress& ip, int length) {
  if (length < 0) return IPAddress();
  if (ip.family() == AF_INET) {
    if (length >= 32) return ip;
    if (length == 0) return IPAddress(in_addr{0});
    const uint32_t mask = ~uint32_t{0} << (32 - length);
    return IPAddress(ip.v4AddressAsHostOrderInteger() & mask);
  }
  if (ip.family() == AF_INET6) {
    if (length >= 128) return ip;
    in6_addr out = ip.ipv6_address();
    for (int byte = 0; byte < 16; ++byte) {
      const int keep = std::clamp(length - byte * 8, 0, 8);
      out.s6_addr[byte] &= static_cast<uint8_t>(0xFF00 >> keep);
    }
    return IPAddress(out);
  }
  return IPAddress();
}

int IPAddressPrecedence(const IPAddress& ip) {
  if (ip.family() == AF_INET) return 30;
  if (ip.family() != AF_INET6) return 0;
  const uint8_t* b = ip.ipv6_address().s6_addr;
  const auto zeros = [&](int from, int to) {
    for (int i = from; i < to; ++i) {
      if (b[i] != 0) return false;
    }
    return true;
  };
  if (IN6_IS_ADDR_LOOPBACK(&ip.ipv6_address())) return 50;
  if (zeros(0, 10) && b[10] == 0xFF && b[11] == 0xFF) return 35;  // IPv4-mapped
  if (b[0] == 0x20 && b[1] == 0x02) return 30;                    // 6to4
  if (b[0] == 0x20 && b[1] == 0x01 && b[2] == 0 && b[3] == 0) return 5;  // Teredo
  if ((b[0] & 0xFE) == 0xFC) return 3;                             // unique local
  if (zeros(0, 12)) return 1;                                      // IPv4-compatible
  if (b[0] == 0xFE && (b[1] & 0xC0) == 0xC0) return 1;             // site-local
  if (b[0] == 0x3F && b[1] == 0xFE) return 1;                      // 6bone
  return 40;
}

}  // namespace rtc
