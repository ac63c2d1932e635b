/*
 * Stores, parses, prints and compares raw IP addresses, where the byte count alone tells the
 * family: 4 for IPv4, 16 for IPv6. IPAddress builds on the bounded byte array IPAddressBytes, and
 * the free functions work on the bytes it exposes. Reserved ranges, mapped addresses and subnet
 * matches all come down to one bitwise prefix check. Text goes through the URL canonicalization
 * helpers in both directions. Input that does not fit a function's family or size needs gives an
 * empty address, false or zero.
 */
#include "quic/net/ip_address.h"

#include <sys/socket.h>

#include <algorithm>
#include <cstring>

#include "quic/base/logging.h"
#include "quic/base/string_printf.h"
#include "quic/net/url_canon_ip.h"

namespace net {
namespace {

// The 12 bytes (96 bits) that come before the IPv4 address in ::ffff:a.b.c.d.
const uint8_t kIPv4MappedPrefix[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};

// Compares whole bytes first, then the leading bits of the next byte. The prefix is a raw pointer
// with no length, so the caller must make sure it holds every byte that the bit count touches.
bool IPAddressPrefixCheck(const IPAddressBytes& ip_address, const uint8_t* ip_prefix,
                          size_t prefix_length_in_bits) {
  size_t num_entire_bytes_in_prefix = prefix_length_in_bits / 8;
  for (size_t i = 0; i < num_entire_bytes_in_prefix; ++i) {
    if (ip_address[i] != ip_prefix[i]) return false;
  }
  size_t remaining_bits = prefix_length_in_bits % 8;
  if (remaining_bits != 0) {
    uint8_t mask = static_cast<uint8_t>(0xFF << (8 - remaining_bits));
    size_t i = num_entire_bytes_in_prefix;
    if ((ip_address[i] & mask) != (ip_prefix[i] & mask)) return false;
  }
  return true;
}

struct ReservedRange {
  uint8_t address[4];
  size_t prefix_length_in_bits;
};

bool IsReservedIPv4(const IPAddressBytes& ip_address) {
  static const ReservedRange kReservedIPv4Ranges[] = {
      {{0, 0, 0, 0}, 8},     {{10, 0, 0, 0}, 8},      {{100, 64, 0, 0}, 10},
      {{127, 0, 0, 0}, 8},   {{169, 254, 0, 0}, 16},  {{172, 16, 0, 0}, 12},
      {{192, 0, 2, 0}, 24},  {{192, 88, 99, 0}, 24},  {{192, 168, 0, 0}, 16},
      {{198, 18, 0, 0}, 15}, {{198, 51, 100, 0}, 24}, {{203, 0, 113, 0}, 24},
      {{224, 0, 0, 0}, 3}};
  for (const auto& range : kReservedIPv4Ranges) {
    if (IPAddressPrefixCheck(ip_address, range.address, range.prefix_length_in_bits)) return true;
  }
  return false;
}

// Works the other way round from the IPv4 test: whatever lies outside the listed ranges is
// reserved. That includes ::1 and IPv4-mapped addresses, whose first byte is 0.
bool IsReservedIPv6(const IPAddressBytes& ip_address) {
  // Global unicast 2000::/3 and multicast ff00::/8 are the public ranges.
  const uint8_t kPublicIPv6Ranges[][2] = {{0x20, 3}, {0xFF, 8}};
  // Each row is one prefix byte and its length in bits. Lengths must stay at 8 or less, or the
  // check would read the length as address data.
  for (const auto& range : kPublicIPv6Ranges) {
    if (IPAddressPrefixCheck(ip_address, &range[0], range[1])) return false;
  }
  return true;
}

}  // namespace

IPAddressBytes::IPAddressBytes(const uint8_t* data, size_t data_len) : bytes_{}, size_(0) {
  Assign(data, data_len);
}

bool IPAddressBytes::Assign(const uint8_t* data, size_t data_len) {
  if (data_len > sizeof(bytes_)) {
    QUIC_CHECK_GE(16u, data_len);
    return false;
  }
  size_ = static_cast<uint8_t>(data_len);
  // A zero length may come with a null pointer, which memcpy must not be given.
  if (data_len) std::memcpy(bytes_, data, data_len);
  return true;
}

bool IPAddressBytes::push_back(uint8_t val) {
  if (size_ >= sizeof(bytes_)) {
    QUIC_CHECK_GT(16, size_);
    return false;
  }
  bytes_[size_++] = val;
  return true;
}

uint8_t IPAddressBytes::operator[](size_t pos) const {
  if (pos >= size_) {
    QUIC_CHECK_LT(pos, size_);
    return 0;
  }
  return bytes_[pos];
}

// Shorter addresses sort first, so every IPv4 address comes before every IPv6 one; bytes decide
// only between equal sizes.
bool IPAddressBytes::operator<(const IPAddressBytes& other) const {
  if (size_ == other.size_)
    return std::lexicographical_compare(begin(), end(), other.begin(), other.end());
  return size_ < other.size_;
}

bool IPAddressBytes::operator==(const IPAddressBytes& other) const {
  // The size test must come first, because std::equal takes its length from this address alone.
  return size_ == other.size_ && std::equal(begin(), end(), other.begin());
}

IPAddress::IPAddress(const IPAddressBytes& address) : ip_address_(address) {}

IPAddress::IPAddress(const uint8_t* address, size_t address_len) {
  // A longer input is no address at all: cutting it would make a different, valid-looking one.
  if (address_len > kIPv6AddressSize) {
    QUIC_CHECK_GE(16u, address_len);
    return;
  }
  for (size_t i = 0; i < address_len; ++i) ip_address_.push_back(address[i]);
}

IPAddress::IPAddress(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
  for (uint8_t b : {b0, b1, b2, b3}) ip_address_.push_back(b);
}

IPAddress::IPAddress(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4, uint8_t b5,
                     uint8_t b6, uint8_t b7, uint8_t b8, uint8_t b9, uint8_t b10, uint8_t b11,
                     uint8_t b12, uint8_t b13, uint8_t b14, uint8_t b15) {
  for (uint8_t b : {b0, b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12, b13, b14, b15})
    ip_address_.push_back(b);
}

// An unset address is not reserved, so a false result does not prove that the address is valid.
bool IPAddress::IsReserved() const {
  if (IsIPv4()) return IsReservedIPv4(ip_address_);
  if (IsIPv6()) return IsReservedIPv6(ip_address_);
  return false;
}

bool IPAddress::IsZero() const {
  for (uint8_t x : ip_address_) {
    if (x != 0) return false;
  }
  // An empty address passes the loop without a test, yet does not count as zero.
  return !empty();
}

bool IPAddress::IsIPv4MappedIPv6() const {
  return IsIPv6() && IPAddressPrefixCheck(ip_address_, kIPv4MappedPrefix, 96);
}

// A colon selects the IPv6 parser, and anything else is tried as IPv4. Both parse into a local
// buffer, so a failed parse leaves the stored address as it was.
bool IPAddress::AssignFromIPLiteral(base::StringPiece ip_literal) {
  if (ip_literal.find(':') != base::StringPiece::npos) {
    // The IPv6 parser expects the bracketed URL form, so "::1" is handed over as "[::1]".
    std::string host_brackets = "[";
    ip_literal.AppendToString(&host_brackets);
    host_brackets.push_back(']');
    uint8_t bytes[16];
    if (!url::IPv6AddressToNumber(host_brackets.data(),
                                  url::Component(0, static_cast<int>(host_brackets.size())),
                                  bytes)) {
      return false;
    }
    ip_address_.Assign(bytes, 16);
    return true;
  }
  std::string literal = ip_literal.as_string();
  uint8_t bytes[4];
  int num_components;
  if (url::IPv4AddressToNumber(literal.data(), url::Component(0, static_cast<int>(literal.size())),
                               bytes, &num_components) != url::IPV4) {
    return false;
  }
  ip_address_.Assign(bytes, 4);
  return true;
}

std::vector<uint8_t> IPAddress::CopyBytesToVector() const {
  return std::vector<uint8_t>(ip_address_.begin(), ip_address_.end());
}

// Sizes other than 4 and 16 give an empty string, which IPAddressToStringWithPort relies on to
// detect an unset address.
std::string IPAddress::ToString() const {
  std::string str;
  if (IsIPv4())
    url::AppendIPv4Address(ip_address_.data(), &str);
  else if (IsIPv6())
    url::AppendIPv6Address(ip_address_.data(), &str);
  return str;
}

IPAddress IPAddress::IPv4Localhost() { return IPAddress(127, 0, 0, 1); }
IPAddress IPAddress::IPv6Localhost() {
  return IPAddress(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1);
}

IPAddress IPAddress::AllZeros(size_t num_zero_bytes) {
  IPAddress result;
  if (num_zero_bytes > kIPv6AddressSize) {
    QUIC_CHECK_LE(num_zero_bytes, 16u);
    return result;
  }
  for (size_t i = 0; i < num_zero_bytes; ++i) result.ip_address_.push_back(0);
  return result;
}

IPAddress IPAddress::IPv4AllZeros() { return AllZeros(kIPv4AddressSize); }
IPAddress IPAddress::IPv6AllZeros() { return AllZeros(kIPv6AddressSize); }

std::string IPAddressToStringWithPort(const IPAddress& address, uint16_t port) {
  std::string address_str = address.ToString();
  if (address_str.empty()) return address_str;
  // Brackets keep the port apart from the address's own colons, as in [::1]:443.
  if (address.IsIPv6()) return base::StringPrintf("[%s]:%d", address_str.c_str(), port);
  return base::StringPrintf("%s:%d", address_str.c_str(), port);
}

// The result is raw bytes, not text. It can hold null chars, so it is built with an explicit
// length.
std::string IPAddressToPackedString(const IPAddress& address) {
  return std::string(reinterpret_cast<const char*>(address.bytes().data()), address.size());
}

IPAddress ConvertIPv4ToIPv4MappedIPv6(const IPAddress& address) {
  QUIC_DCHECK(address.IsIPv4());
  // Repeats the debug check as a plain branch, so the copy below never takes four bytes from an
  // address of another size.
  if (!address.IsIPv4()) return IPAddress();
  uint8_t bytes[16];
  std::memcpy(bytes, kIPv4MappedPrefix, 12);
  std::memcpy(bytes + 12, address.bytes().data(), 4);
  return IPAddress(bytes, 16);
}

IPAddress ConvertIPv4MappedIPv6ToIPv4(const IPAddress& address) {
  QUIC_DCHECK(address.IsIPv4MappedIPv6());
  if (!address.IsIPv4MappedIPv6()) return IPAddress();
  return IPAddress(address.bytes().data() + 12, 4);
}

// The prefix length counts bits in the family of ip_prefix, so at most 32 for IPv4 and 128 for
// IPv6. This bound also keeps the raw prefix read in range.
bool IPAddressMatchesPrefix(const IPAddress& ip_address, const IPAddress& ip_prefix,
                            size_t prefix_length_in_bits) {
  QUIC_DCHECK(ip_address.IsValid());
  QUIC_DCHECK(ip_prefix.IsValid());
  QUIC_DCHECK_LE(prefix_length_in_bits, ip_prefix.size() * 8);
  if (!ip_address.IsValid() || !ip_prefix.IsValid() ||
      prefix_length_in_bits > ip_prefix.size() * 8) {
    return false;
  }
  // With mixed families the IPv4 side is mapped to IPv6, so the recursive call sees equal sizes
  // and goes no deeper.
  if (ip_address.size() != ip_prefix.size()) {
    if (ip_address.IsIPv4()) {
      return IPAddressMatchesPrefix(ConvertIPv4ToIPv4MappedIPv6(ip_address), ip_prefix,
                                    prefix_length_in_bits);
    }
    return IPAddressMatchesPrefix(ip_address, ConvertIPv4ToIPv4MappedIPv6(ip_prefix),
                                  96 + prefix_length_in_bits);
  }
  return IPAddressPrefixCheck(ip_address.bytes(), ip_prefix.bytes().data(), prefix_length_in_bits);
}

bool ParseURLHostnameToAddress(base::StringPiece hostname, IPAddress* ip_address) {
  if (hostname.size() >= 2 && hostname.front() == '[' && hostname.back() == ']') {
    base::StringPiece ip_literal = hostname.substr(1, hostname.size() - 2);
    return ip_address->AssignFromIPLiteral(ip_literal) && ip_address->IsIPv6();
  }
  return ip_address->AssignFromIPLiteral(hostname) && ip_address->IsIPv4();
}

size_t CommonPrefixLength(const IPAddress& a1, const IPAddress& a2) {
  QUIC_DCHECK_EQ(a1.size(), a2.size());
  if (a1.size() != a2.size()) return 0;
  for (size_t i = 0; i < a1.size(); ++i) {
    unsigned diff = a1.bytes()[i] ^ a2.bytes()[i];
    if (!diff) continue;
    for (unsigned j = 0; j < 8; ++j) {
      if (diff & (1u << (7 - j))) return i * 8 + j;
    }
  }
  return a1.size() * 8;
}

size_t MaskPrefixLength(const IPAddress& mask) {
  std::vector<uint8_t> all_ones(mask.size(), 0xFF);
  return CommonPrefixLength(mask, IPAddress(all_ones.data(), all_ones.size()));
}

AddressFamily GetAddressFamily(const IPAddress& address) {
  if (address.IsIPv4()) return ADDRESS_FAMILY_IPV4;
  if (address.IsIPv6()) return ADDRESS_FAMILY_IPV6;
  return ADDRESS_FAMILY_UNSPECIFIED;
}

int ConvertAddressFamily(AddressFamily address_family) {
  switch (address_family) {
    case ADDRESS_FAMILY_UNSPECIFIED:
      return AF_UNSPEC;
    case ADDRESS_FAMILY_IPV4:
      return AF_INET;
    case ADDRESS_FAMILY_IPV6:
      return AF_INET6;
  }
  QUIC_NOTREACHED();
  return AF_UNSPEC;
}

}  // namespace net
