// The transport's IP address value.
#ifndef QUIC_NET_QUIC_IP_ADDRESS_H_
#define QUIC_NET_QUIC_IP_ADDRESS_H_

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

#include "quic/net/ip_address.h"

namespace net {

// These numbers are the transport's own and differ from AddressFamily, where unspecified is 0.
// Convert through address_family() or AddressFamilyToInt() instead of casting.
enum class IpAddressFamily { IP_V4 = 0, IP_V6 = 1, IP_UNSPEC = 2 };

// A small value type whose default state is unset; check IsInitialized before relying on the
// family.
class QuicIpAddress {
 public:
  static constexpr size_t kIPv4AddressSize = 4;
  static constexpr size_t kIPv6AddressSize = 16;

  static QuicIpAddress Loopback4();
  static QuicIpAddress Loopback6();
  static QuicIpAddress Any4();
  static QuicIpAddress Any6();

  QuicIpAddress() = default;
  explicit QuicIpAddress(const IPAddress& address) : ip_address_(address) {}

  bool IsInitialized() const { return ip_address_.IsValid(); }
  IpAddressFamily address_family() const;
  int AddressFamilyToInt() const;
  // Gives 4 or 16 raw bytes for a set address, the form FromPackedString reads back.
  std::string ToPackedString() const { return IPAddressToPackedString(ip_address_); }
  std::string ToString() const;
  QuicIpAddress Normalized() const;
  QuicIpAddress DualStacked() const;
  bool FromPackedString(const char* data, size_t length);
  bool FromString(std::string str);
  bool IsIPv4() const { return ip_address_.IsIPv4(); }
  bool IsIPv6() const { return ip_address_.IsIPv6(); }
  bool InSameSubnet(const QuicIpAddress& other, int subnet_length) const;
  const IPAddress& ip_address() const { return ip_address_; }

  friend bool operator==(const QuicIpAddress& a, const QuicIpAddress& b) {
    return a.ip_address_ == b.ip_address_;
  }
  friend bool operator!=(const QuicIpAddress& a, const QuicIpAddress& b) { return !(a == b); }

 private:
  IPAddress ip_address_;
};

std::ostream& operator<<(std::ostream& os, const QuicIpAddress& address);

}  // namespace net

#endif  // QUIC_NET_QUIC_IP_ADDRESS_H_
