// Raw IPv4 and IPv6 addresses.
#ifndef QUIC_NET_IP_ADDRESS_H_
#define QUIC_NET_IP_ADDRESS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "quic/base/string_piece.h"

namespace net {

// Up to 16 address bytes in network order; 4 for IPv4, 16 for IPv6, any other
// size is an unset address. Nothing is ever read or written past 16 bytes.
class IPAddressBytes {
 public:
  IPAddressBytes() : bytes_{}, size_(0) {}
  IPAddressBytes(const uint8_t* data, size_t data_len);

  // Copies at most 16 bytes; a longer input is refused and leaves it unchanged.
  bool Assign(const uint8_t* data, size_t data_len);
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const uint8_t* data() const { return bytes_; }
  const uint8_t* begin() const { return bytes_; }
  const uint8_t* end() const { return bytes_ + size_; }
  // Refused (false) when the address is already 16 bytes long.
  bool push_back(uint8_t val);
  // Reads past the size are refused and give 0.
  uint8_t operator[](size_t pos) const;

  bool operator<(const IPAddressBytes& other) const;
  bool operator==(const IPAddressBytes& other) const;
  bool operator!=(const IPAddressBytes& other) const { return !(*this == other); }

 private:
  uint8_t bytes_[16];
  uint8_t size_;
};

class IPAddress {
 public:
  static constexpr size_t kIPv4AddressSize = 4;
  static constexpr size_t kIPv6AddressSize = 16;

  IPAddress() = default;
  explicit IPAddress(const IPAddressBytes& address);
  // More than 16 bytes give the empty (invalid) address.
  IPAddress(const uint8_t* address, size_t address_len);
  IPAddress(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3);
  IPAddress(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4, uint8_t b5, uint8_t b6,
            uint8_t b7, uint8_t b8, uint8_t b9, uint8_t b10, uint8_t b11, uint8_t b12, uint8_t b13,
            uint8_t b14, uint8_t b15);

  bool IsIPv4() const { return ip_address_.size() == kIPv4AddressSize; }
  bool IsIPv6() const { return ip_address_.size() == kIPv6AddressSize; }
  bool IsValid() const { return IsIPv4() || IsIPv6(); }
  bool IsReserved() const;
  bool IsZero() const;
  bool IsIPv4MappedIPv6() const;
  bool empty() const { return ip_address_.empty(); }
  size_t size() const { return ip_address_.size(); }
  const IPAddressBytes& bytes() const { return ip_address_; }

  // Replaces the address only when the literal parses.
  bool AssignFromIPLiteral(base::StringPiece ip_literal);
  std::vector<uint8_t> CopyBytesToVector() const;
  std::string ToString() const;

  static IPAddress IPv4Localhost();
  static IPAddress IPv6Localhost();
  // More than 16 bytes give the empty (invalid) address.
  static IPAddress AllZeros(size_t num_zero_bytes);
  static IPAddress IPv4AllZeros();
  static IPAddress IPv6AllZeros();

  bool operator==(const IPAddress& that) const { return ip_address_ == that.ip_address_; }
  bool operator!=(const IPAddress& that) const { return ip_address_ != that.ip_address_; }
  bool operator<(const IPAddress& that) const { return ip_address_ < that.ip_address_; }

 private:
  IPAddressBytes ip_address_;
};

enum AddressFamily {
  ADDRESS_FAMILY_UNSPECIFIED = 0,
  ADDRESS_FAMILY_IPV4 = 1,
  ADDRESS_FAMILY_IPV6 = 2
};

std::string IPAddressToStringWithPort(const IPAddress& address, uint16_t port);
std::string IPAddressToPackedString(const IPAddress& address);
IPAddress ConvertIPv4ToIPv4MappedIPv6(const IPAddress& address);
IPAddress ConvertIPv4MappedIPv6ToIPv4(const IPAddress& address);
bool IPAddressMatchesPrefix(const IPAddress& ip_address, const IPAddress& ip_prefix,
                            size_t prefix_length_in_bits);
bool ParseURLHostnameToAddress(base::StringPiece hostname, IPAddress* ip_address);
size_t CommonPrefixLength(const IPAddress& a1, const IPAddress& a2);
size_t MaskPrefixLength(const IPAddress& mask);
AddressFamily GetAddressFamily(const IPAddress& address);
int ConvertAddressFamily(AddressFamily address_family);

}  // namespace net

#endif  // QUIC_NET_IP_ADDRESS_H_
