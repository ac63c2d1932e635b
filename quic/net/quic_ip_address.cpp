/*
 * Wraps IPAddress for the transport, passing parsing, mapping and subnet tests on to it and adding
 * its own family enum. An address of neither valid size is treated as uninitialized throughout.
 */
#include "quic/net/quic_ip_address.h"

#include <sys/socket.h>

#include "quic/base/logging.h"

namespace net {

QuicIpAddress QuicIpAddress::Loopback4() { return QuicIpAddress(IPAddress::IPv4Localhost()); }
QuicIpAddress QuicIpAddress::Loopback6() { return QuicIpAddress(IPAddress::IPv6Localhost()); }
QuicIpAddress QuicIpAddress::Any4() { return QuicIpAddress(IPAddress::IPv4AllZeros()); }
QuicIpAddress QuicIpAddress::Any6() { return QuicIpAddress(IPAddress::IPv6AllZeros()); }

IpAddressFamily QuicIpAddress::address_family() const {
  if (ip_address_.IsIPv4()) return IpAddressFamily::IP_V4;
  if (ip_address_.IsIPv6()) return IpAddressFamily::IP_V6;
  return IpAddressFamily::IP_UNSPEC;
}

int QuicIpAddress::AddressFamilyToInt() const {
  switch (address_family()) {
    case IpAddressFamily::IP_V4:
      return AF_INET;
    case IpAddressFamily::IP_V6:
      return AF_INET6;
    default:
      QUIC_NOTREACHED() << "Bad IP address";
      return 0;
  }
}

std::string QuicIpAddress::ToString() const {
  if (!IsInitialized()) return "Uninitialized address";
  return ip_address_.ToString();
}

QuicIpAddress QuicIpAddress::Normalized() const {
  if (ip_address_.IsIPv4MappedIPv6())
    return QuicIpAddress(ConvertIPv4MappedIPv6ToIPv4(ip_address_));
  return *this;
}

// The reverse of Normalized for IPv4; IPv6 and unset addresses pass through.
QuicIpAddress QuicIpAddress::DualStacked() const {
  if (ip_address_.IsIPv4()) return QuicIpAddress(ConvertIPv4ToIPv4MappedIPv6(ip_address_));
  return *this;
}

bool QuicIpAddress::FromPackedString(const char* data, size_t length) {
  // Only the two real sizes are let through, since IPAddress itself would also store other short
  // lengths.
  if (length != kIPv4AddressSize && length != kIPv6AddressSize) {
    QUIC_LOG(FATAL) << "Invalid packed IP address of length " << length;
    return false;
  }
  ip_address_ = IPAddress(reinterpret_cast<const uint8_t*>(data), length);
  return true;
}

// Takes a bare literal such as "::1"; brackets are added further down.
bool QuicIpAddress::FromString(std::string str) {
  return ip_address_.AssignFromIPLiteral(base::StringPiece(str));
}

bool QuicIpAddress::InSameSubnet(const QuicIpAddress& other, int subnet_length) const {
  // Must precede the cast, which would turn -1 into a huge size_t.
  if (subnet_length < 0) return false;
  // The other address supplies the prefix, so the length counts bits in its family.
  return IPAddressMatchesPrefix(ip_address_, other.ip_address_, static_cast<size_t>(subnet_length));
}

std::ostream& operator<<(std::ostream& os, const QuicIpAddress& address) {
  return os << address.ToString();
}

}  // namespace net
