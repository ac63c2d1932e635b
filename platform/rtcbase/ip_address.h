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

// IPv6 address flags of an interface address.
enum IPv6AddressFlag {
  IPV6_ADDRESS_FLAG_NONE = 0x00,
  IPV6_ADDRESS_FLAG_TEMPORARY = 0x01,
  IPV6_ADDRESS_FLAG_DEPRECATED = 0x02,
};

// An address of an interface, with its IPv6 flags (0 for IPv4).
class InterfaceAddress : public IPAddress {
 public:
  InterfaceAddress() = default;
  explicit InterfaceAddress(const IPAddress& ip, int ipv6_flags = IPV6_ADDRESS_FLAG_NONE)
      : IPAddress(ip), ipv6_flags_(ipv6_flags) {}
  int ipv6_flags() const { return ipv6_flags_; }
  bool operator==(const InterfaceAddress& other) const {
    return ipv6_flags_ == other.ipv6_flags_ && static_cast<const IPAddress&>(*this) == other;
  }
  bool operator!=(const InterfaceAddress& other) const { return !(*this == other); }
  // The address text, followed by "|flags:0x" and the flags in hex for IPv6.
  std::string ToString() const;

 private:
  int ipv6_flags_ = IPV6_ADDRESS_FLAG_NONE;
};

// The first `length` bits of `ip`, the rest zero; none for a negative length or no address.
IPAddress TruncateIP(const IPAddress& ip, int length);
// How much an address is preferred as a source (higher first), after the default policy table
// for address selection: IPv4 30; IPv6 loopback 50, ::/0 40, IPv4-mapped 35, 6to4 30,
// Teredo 5, ULA 3, IPv4-compatible, site-local and 6bone 1.
int IPAddressPrecedence(const IPAddress& ip);

// Parses a numeric IPv4 or IPv6 text (no brackets, no port); false and `out` untouched when it
// is neither.
bool IPFromString(const std::string& text, IPAddress* out);
bool IPIsLoopback(const IPAddress& ip);
// 0.0.0.0 or ::.
bool IPIsAny(const IPAddress& ip);

}  // namespace rtc
