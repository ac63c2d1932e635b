/*
 * Turns IPv4 and IPv6 literals into network-order bytes and prints such bytes as canonical text.
 * The parsing is done in templates over the character type, to which the public char and char16_t
 * overloads forward. Canonicalising tries IPv4 first, then bracketed IPv6, and finally decides
 * whether the host is a plain name or a broken address. The IPv6 parser reuses the IPv4 one for a
 * dotted tail. No state is shared: results travel through output parameters, and the two integer
 * formatters at the end stand apart.
 */
#include "quic/net/url_canon_ip.h"

#include <cstdio>
#include <cstring>

namespace url {
namespace {

template <typename Char>
bool IsIPv4Char(Char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == 'x' ||
         c == 'X' || c == '.';
}

template <typename Char>
bool IsHexChar(Char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The caller must have checked c with IsHexChar; for other characters the result has no meaning.
template <typename Char>
int HexValue(Char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// Splits the host on dots into one to four components and marks the unused ones with length -1.
// For 127.1 at index 0 the result is (0, 3), (4, 1) and two absent ones.
template <typename Char>
bool DoFindIPv4Components(const Char* spec, const Component& host, Component components[4]) {
  if (!host.is_nonempty()) return false;
  int cur_component = 0;
  int cur_component_begin = host.begin;
  int end = host.end();
  // i runs up to end itself, so the last component is closed by the same branch as one followed by
  // a dot. The i >= end test has to come first, as spec[end] may not be readable.
  for (int i = host.begin; /* nothing */; i++) {
    if (i >= end || spec[i] == '.') {
      int component_len = i - cur_component_begin;
      components[cur_component] = Component(cur_component_begin, component_len);
      cur_component_begin = i + 1;
      cur_component++;
      // An empty component is accepted just at the very end and after at least one other. This
      // lets a trailing dot pass, while 1..2 and a lone dot fail.
      if (component_len == 0 && (i < end || cur_component == 1)) return false;
      if (i >= end) break;
      if (cur_component == 4) {
        // Only a single trailing dot may follow the fourth component.
        if (spec[i] == '.' && i + 1 == end) break;
        return false;
      }
    } else if (static_cast<unsigned>(spec[i]) >= 0x80 || !IsIPv4Char(spec[i])) {
      return false;
    }
  }
  while (cur_component < 4) components[cur_component++] = Component();
  return true;
}

// Result: 0 valid number, 1 too large, -1 bad characters (not an address).
template <typename Char>
int IPv4ComponentToNumber(const Char* spec, const Component& component, uint64_t* number) {
  int base;
  int base_prefix_len = 0;
  if (spec[component.begin] == '0') {
    if (component.len == 1) {
      base = 10;
    } else if (spec[component.begin + 1] == 'X' || spec[component.begin + 1] == 'x') {
      base = 16;
      base_prefix_len = 2;
    } else {
      base = 8;
      base_prefix_len = 1;
    }
  } else {
    base = 10;
  }
  int dest_i = 0;
  char buf[17];
  for (int i = component.begin + base_prefix_len; i < component.end(); i++) {
    Char input = spec[i];
    // Skipped zeros take no buffer space, so the 16-digit limit counts significant digits. A
    // component of zeros alone, or a bare 0x, leaves dest_i at 0 and yields 0.
    if (dest_i == 0 && input == '0') continue;  // leading zeros
    bool ok = base == 16  ? IsHexChar(input)
              : base == 8 ? (input >= '0' && input <= '7')
                          : (input >= '0' && input <= '9');
    if (!ok) return -1;
    // Digits past 16 are counted but not stored. The scan goes on because a bad character further
    // along must still give -1 rather than 1.
    if (dest_i < 16) buf[dest_i] = static_cast<char>(input);
    dest_i++;
  }
  if (dest_i > 16) {
    *number = UINT64_MAX;  // certainly too large
    return 1;
  }
  // Sixteen digits fit in 64 bits in each base, hex filling them exactly, so this loop cannot
  // overflow.
  uint64_t value = 0;
  for (int i = 0; i < dest_i; ++i) {
    value = value * static_cast<uint64_t>(base) +
            static_cast<uint64_t>(base == 16 ? HexValue(buf[i]) : buf[i] - '0');
  }
  *number = value;
  return value > 0xFFFFFFFFULL ? 1 : 0;
}

template <typename Char>
IPv4Result DoIPv4AddressToNumber(const Char* spec, const Component& host, unsigned char address[4],
                                 int* num_ipv4_components) {
  Component components[4];
  if (!DoFindIPv4Components(spec, host, components)) return NEUTRAL;
  uint64_t component_values[4];
  int existing_components = 0;
  bool too_large = false;
  for (int i = 0; i < 4; i++) {
    // Skips absent components and the empty one left by a trailing dot. Those come last, so the
    // stored values stay packed from index 0.
    if (components[i].len <= 0) continue;
    int r = IPv4ComponentToNumber(spec, components[i], &component_values[existing_components]);
    if (r < 0) return NEUTRAL;
    if (r > 0) too_large = true;
    existing_components++;
  }
  // Tested after the loop so that a later malformed component can still make the host NEUTRAL, as
  // in 4294967296.08.
  if (too_large) return BROKEN;
  for (int i = 0; i < existing_components - 1; i++) {
    if (component_values[i] > 255) return BROKEN;
    address[i] = static_cast<unsigned char>(component_values[i]);
  }
  uint64_t last_value = component_values[existing_components - 1];
  // Writes the last value, lowest byte first, into the places the earlier ones left. For 127.1,
  // address[0] is already 127 and the value 1 gives the bytes 0, 0, 1.
  for (int i = 3; i >= existing_components - 1; i--) {
    address[i] = static_cast<unsigned char>(last_value);
    last_value >>= 8;
  }
  if (last_value != 0) return BROKEN;
  *num_ipv4_components = existing_components;
  return IPV4;
}

template <typename Char>
bool DoIPv6AddressToNumber(const Char* spec, const Component& host, unsigned char address[16]) {
  if (host.len < 3 || spec[host.begin] != '[' || spec[host.end() - 1] != ']') return false;
  int begin = host.begin + 1;
  int end = host.end() - 1;
  uint16_t groups[8];
  int num_groups = 0;
  int contraction_at = -1;
  int ipv4_begin = -1;
  int i = begin;
  // A colon at the start is legal just as part of ::, whose position is kept as the number of
  // groups before it.
  if (end - begin >= 2 && spec[i] == ':' && spec[i + 1] == ':') {
    contraction_at = 0;
    i += 2;
  } else if (i < end && spec[i] == ':') {
    return false;
  }
  while (i < end) {
    int group_begin = i;
    int digits = 0;
    uint32_t value = 0;
    while (i < end && IsHexChar(spec[i])) {
      // A long run shifts its first digits out of value, but they are still counted, and more than
      // 4 digits are refused below.
      value = (value << 4) | static_cast<uint32_t>(HexValue(spec[i]));
      ++digits;
      ++i;
    }
    if (i < end && spec[i] != ':') {
      if (static_cast<unsigned>(spec[i]) < 0x80 && IsIPv4Char(spec[i])) {
        ipv4_begin = group_begin;
        break;
      }
      return false;
    }
    if (digits == 0 || digits > 4) return false;
    if (num_groups == 8) return false;
    groups[num_groups++] = static_cast<uint16_t>(value);
    if (i == end) break;
    // At a ':'.
    ++i;
    if (i < end && spec[i] == ':') {
      if (contraction_at >= 0) return false;
      contraction_at = num_groups;
      ++i;
    } else if (i == end) {
      return false;  // a single trailing ':'
    }
  }
  unsigned char ipv4[4];
  int ipv4_len = 0;
  if (ipv4_begin >= 0) {
    int num_components;
    if (DoIPv4AddressToNumber(spec, Component(ipv4_begin, end - ipv4_begin), ipv4,
                              &num_components) != IPV4) {
      return false;
    }
    ipv4_len = 4;
  }
  int bytes = num_groups * 2 + ipv4_len;
  int contraction_bytes = 0;
  if (contraction_at >= 0) {
    contraction_bytes = 16 - bytes;
    if (contraction_bytes < 2) return false;
  }
  if (bytes + contraction_bytes != 16) return false;
  int out = 0;
  for (int g = 0; g < num_groups; ++g) {
    if (g == contraction_at) {
      for (int z = 0; z < contraction_bytes; ++z) address[out++] = 0;
    }
    address[out++] = static_cast<unsigned char>(groups[g] >> 8);
    address[out++] = static_cast<unsigned char>(groups[g]);
  }
  // The loop above cannot reach a :: that follows the last group. This also covers an address
  // without groups and a :: directly before the dotted tail.
  if (contraction_at == num_groups) {
    for (int z = 0; z < contraction_bytes; ++z) address[out++] = 0;
  }
  for (int k = 0; k < ipv4_len; ++k) address[out++] = ipv4[k];
  return out == 16;
}

template <typename Char>
void DoCanonicalizeIPAddress(const Char* spec, const Component& host, std::string* output,
                             CanonHostInfo* host_info) {
  unsigned char v4[4];
  int num = 0;
  IPv4Result r = DoIPv4AddressToNumber(spec, host, v4, &num);
  if (r == BROKEN) {
    host_info->family = CanonHostInfo::BROKEN;
    return;
  }
  if (r == IPV4) {
    host_info->family = CanonHostInfo::IPV4;
    host_info->num_ipv4_components = num;
    std::memcpy(host_info->address, v4, 4);
    int begin = static_cast<int>(output->size());
    AppendIPv4Address(v4, output);
    host_info->out_host = Component(begin, static_cast<int>(output->size()) - begin);
    return;
  }
  // The parser writes the bytes after its checks have passed, so a failed attempt leaves
  // host_info->address unchanged.
  if (DoIPv6AddressToNumber(spec, host, host_info->address)) {
    int begin = static_cast<int>(output->size());
    output->push_back('[');
    AppendIPv6Address(host_info->address, output);
    output->push_back(']');
    host_info->family = CanonHostInfo::IPV6;
    host_info->out_host = Component(begin, static_cast<int>(output->size()) - begin);
    return;
  }
  host_info->family = CanonHostInfo::NEUTRAL;
  // A colon or bracket marks a failed IPv6 literal, so [1::2::3] is BROKEN while example stays
  // NEUTRAL.
  for (int i = host.begin; i < host.end(); ++i) {
    if (spec[i] == ':' || spec[i] == '[' || spec[i] == ']') {
      host_info->family = CanonHostInfo::BROKEN;
      break;
    }
  }
}

}  // namespace

bool FindIPv4Components(const char* spec, const Component& host, Component components[4]) {
  return DoFindIPv4Components(spec, host, components);
}
bool FindIPv4Components(const char16_t* spec, const Component& host, Component components[4]) {
  return DoFindIPv4Components(spec, host, components);
}
IPv4Result IPv4AddressToNumber(const char* spec, const Component& host, unsigned char address[4],
                               int* num_ipv4_components) {
  return DoIPv4AddressToNumber(spec, host, address, num_ipv4_components);
}
IPv4Result IPv4AddressToNumber(const char16_t* spec, const Component& host,
                               unsigned char address[4], int* num_ipv4_components) {
  return DoIPv4AddressToNumber(spec, host, address, num_ipv4_components);
}
bool IPv6AddressToNumber(const char* spec, const Component& host, unsigned char address[16]) {
  return DoIPv6AddressToNumber(spec, host, address);
}
bool IPv6AddressToNumber(const char16_t* spec, const Component& host, unsigned char address[16]) {
  return DoIPv6AddressToNumber(spec, host, address);
}
void CanonicalizeIPAddress(const char* spec, const Component& host, std::string* output,
                           CanonHostInfo* host_info) {
  DoCanonicalizeIPAddress(spec, host, output, host_info);
}
void CanonicalizeIPAddress(const char16_t* spec, const Component& host, std::string* output,
                           CanonHostInfo* host_info) {
  DoCanonicalizeIPAddress(spec, host, output, host_info);
}

void AppendIPv4Address(const unsigned char address[4], std::string* output) {
  for (int i = 0; i < 4; i++) {
    output->append(std::to_string(address[i]));
    if (i != 3) output->push_back('.');
  }
}

void AppendIPv6Address(const unsigned char address[16], std::string* output) {
  // The longest run of two or more zero groups becomes "::", the first on a tie.
  int best_begin = -1, best_len = 0;
  for (int i = 0; i < 8;) {
    if (address[2 * i] == 0 && address[2 * i + 1] == 0) {
      int j = i;
      while (j < 8 && address[2 * j] == 0 && address[2 * j + 1] == 0) ++j;
      if (j - i >= 2 && j - i > best_len) {
        best_begin = i;
        best_len = j - i;
      }
      i = j;
    } else {
      ++i;
    }
  }
  for (int i = 0; i < 8; ++i) {
    if (i == best_begin) {
      // In the middle, the group before has already added its colon, so one more makes ::. At the
      // front there is none, so both are written.
      output->append(i == 0 ? "::" : ":");
      i += best_len - 1;
      continue;
    }
    char buf[8];
    std::snprintf(buf, sizeof(buf), "%x", (address[2 * i] << 8) | address[2 * i + 1]);
    output->append(buf);
    if (i != 7) output->push_back(':');
  }
}

int _itoa_s(int value, char* buffer, size_t size_in_chars, int radix) {
  const char* format;
  if (radix == 10)
    format = "%d";
  else if (radix == 16)
    format = "%x";
  else
    return 22;
  int written = std::snprintf(buffer, size_in_chars, format, value);
  // snprintf returns the length the full text needs without its terminator, so a result equal to
  // the size means it was cut: 123456 with a size of 4 gives 22.
  if (written < 0 || static_cast<size_t>(written) >= size_in_chars) return 22;
  return 0;
}

int _itow_s(int value, char16_t* buffer, size_t size_in_chars, int radix) {
  if (radix != 10) return 22;
  char temp[13];
  int written = std::snprintf(temp, sizeof(temp), "%d", value);
  // Checked before the copy, so a failure leaves buffer untouched.
  if (written < 0 || static_cast<size_t>(written) >= size_in_chars) return 22;
  for (int i = 0; i < written; i++) buffer[i] = static_cast<char16_t>(temp[i]);
  buffer[written] = '\0';
  return 0;
}

}  // namespace url
