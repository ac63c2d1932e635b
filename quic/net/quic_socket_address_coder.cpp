/*
 * Turns a socket address into its handshake bytes and back. Encode and Decode must agree on tags,
 * field order and byte order.
 */
#include "quic/net/quic_socket_address_coder.h"

#include <cstring>

namespace net {
namespace {
// Fixed wire values, not the platform's address family numbers.
constexpr uint16_t kIPv4 = 2;
constexpr uint16_t kIPv6 = 10;
}  // namespace

std::string QuicSocketAddressCoder::Encode() const {
  std::string serialized;
  uint16_t address_family;
  switch (address_.host().address_family()) {
    case IpAddressFamily::IP_V4:
      address_family = kIPv4;
      break;
    case IpAddressFamily::IP_V6:
      address_family = kIPv6;
      break;
    default:
      // An unset address encodes as an empty string, which Decode refuses.
      return serialized;
  }
  serialized.push_back(static_cast<char>(address_family & 0xff));
  serialized.push_back(static_cast<char>(address_family >> 8));
  serialized.append(address_.host().ToPackedString());
  uint16_t port = address_.port();
  serialized.push_back(static_cast<char>(port & 0xff));
  serialized.push_back(static_cast<char>(port >> 8));
  return serialized;
}

bool QuicSocketAddressCoder::Decode(const char* data, size_t length) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(data);
  // Both tag bytes must be present before they are read.
  if (length < 2) return false;
  uint16_t address_family = static_cast<uint16_t>(p[0] | (p[1] << 8));
  size_t ip_length;
  switch (address_family) {
    case kIPv4:
      ip_length = QuicIpAddress::kIPv4AddressSize;
      break;
    case kIPv6:
      ip_length = QuicIpAddress::kIPv6AddressSize;
      break;
    default:
      return false;
  }
  if (length < 2 + ip_length) return false;
  // Rejects trailing bytes as well as a short port: 2 + 4 + 2 = 8 for IPv4, 2 + 16 + 2 = 20 for
  // IPv6.
  if (length != 2 + ip_length + 2) return false;
  QuicIpAddress ip;
  if (!ip.FromPackedString(data + 2, ip_length)) return false;
  // The low byte comes first: 0xBB, 0x01 gives 443.
  uint16_t port = static_cast<uint16_t>(p[2 + ip_length] | (p[3 + ip_length] << 8));
  // Assigned last, so every earlier return keeps the old address.
  address_ = QuicSocketAddress(ip, port);
  return true;
}

}  // namespace net
