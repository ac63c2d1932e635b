#pragma once
// An IPv4 or IPv6 address, or none (AF_UNSPEC). Ordered by family, then by address bytes, so
// that addresses can key maps and sets.
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <string>

namespace rtc {

class IPAddress {
 public:
  IPAddress();
  explicit IPAddress(const in_addr& ip4);
  explicit IPAddress(const in6_addr& ip6);
  // From a host-order IPv4 value (0x7F000001 is 127.0.0.1).
  explicit IPAddress(uint32_t ip4HostOrder);

  int family() const { return family_; }
  const in_addr& ipv4_address() const { return u_.ip4; }
  const in6_addr& ipv6_address() const { return u_.ip6; }
  // The IPv4 value in host order; 0 for other families.
  uint32_t v4AddressAsHostOrderInteger() const;
  // True for AF_UNSPEC.
  bool IsNil() const { return family_ == AF_UNSPEC; }
  // Dotted quad or RFC 5952 text; empty for none.
  std::string ToString() const;

  bool operator==(const IPAddress& other) const;
  bool operator!=(const IPAddress& other) const { return !(*this == other); }
  bool operator<(const IPAddress& other) const;

 private:
  int family_;
  union {
    in_addr ip4;
    in6_addr ip6;
  } u_;
};

// Parses a numeric IPv4 or IPv6 text (no brackets, no port); false and `out` untouched when it
// is neither.
bool IPFromString(const std::string& text, IPAddress* out);
bool IPIsLoopback(const IPAddress& ip);

}  // namespace rtc
