// Parsing and printing of IP address literals.
#ifndef QUIC_NET_URL_CANON_IP_H_
#define QUIC_NET_URL_CANON_IP_H_

#include <cstdint>
#include <string>

namespace url {

// A slice of a longer text, held as start index and length without the text itself. The default
// length of -1 marks an absent part, while 0 is a part that is present but empty; is_nonempty is
// false for both.
struct Component {
  Component() : begin(0), len(-1) {}
  Component(int b, int l) : begin(b), len(l) {}
  int end() const { return begin + len; }
  bool is_nonempty() const { return len > 0; }
  int begin;
  int len;
};

// Filled by CanonicalizeIPAddress. When family is IPV4 or IPV6, out_host gives the place of the
// new text in the output string, including the brackets for IPv6. An IPv4 result uses the first 4
// bytes of address.
struct CanonHostInfo {
  enum Family { NEUTRAL = 0, BROKEN = 1, IPV4 = 2, IPV6 = 3 };
  Family family = NEUTRAL;
  int num_ipv4_components = 0;
  Component out_host;
  unsigned char address[16] = {};
};

// 0 not an IP address, 1 an invalid IP address, 2 IPv4.
enum IPv4Result { NEUTRAL = 0, BROKEN = 1, IPV4 = 2 };

bool FindIPv4Components(const char* spec, const Component& host, Component components[4]);
bool FindIPv4Components(const char16_t* spec, const Component& host, Component components[4]);
// num_ipv4_components is set just on IPV4, and address may be partly written on BROKEN.
IPv4Result IPv4AddressToNumber(const char* spec, const Component& host, unsigned char address[4],
                               int* num_ipv4_components);
IPv4Result IPv4AddressToNumber(const char16_t* spec, const Component& host,
                               unsigned char address[4], int* num_ipv4_components);
// The host component includes the brackets.
bool IPv6AddressToNumber(const char* spec, const Component& host, unsigned char address[16]);
bool IPv6AddressToNumber(const char16_t* spec, const Component& host, unsigned char address[16]);
void CanonicalizeIPAddress(const char* spec, const Component& host, std::string* output,
                           CanonHostInfo* host_info);
void CanonicalizeIPAddress(const char16_t* spec, const Component& host, std::string* output,
                           CanonHostInfo* host_info);
void AppendIPv4Address(const unsigned char address[4], std::string* output);
void AppendIPv6Address(const unsigned char address[16], std::string* output);

// Both formatters return 0 on success and 22 for an unsupported radix or a buffer too small for
// the text and its terminator.
int _itoa_s(int value, char* buffer, size_t size_in_chars, int radix);
int _itow_s(int value, char16_t* buffer, size_t size_in_chars, int radix);

}  // namespace url

#endif  // QUIC_NET_URL_CANON_IP_H_
