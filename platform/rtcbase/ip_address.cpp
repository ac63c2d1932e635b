#include "platform/rtcbase/ip_address.h"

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

}  // namespace rtc
