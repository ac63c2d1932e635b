// Feeds arbitrary bytes to the string reader as the body of one string and
// checks its verdict against a second reading: decode each code point from
// its lead byte, encode it again in the shortest form, and call the text valid
// only when that gives back the same bytes and no code point is a surrogate or
// lies past U+10FFFF.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/channels/standard_codec.h"

namespace {

void appendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xc0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xe0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  }
}

bool isUtf8(const uint8_t* p, size_t n) {
  std::string again;
  size_t i = 0;
  while (i < n) {
    int extra = p[i] < 0x80       ? 0
                : p[i] >> 5 == 6  ? 1
                : p[i] >> 4 == 14 ? 2
                : p[i] >> 3 == 30 ? 3
                                  : -1;
    if (extra < 0 || i + extra >= n) return false;
    uint32_t cp = extra == 0 ? p[i] : p[i] & (0x3f >> extra);
    for (int k = 1; k <= extra; ++k) {
      if (p[i + k] >> 6 != 2) return false;
      cp = cp << 6 | (p[i + k] & 0x3f);
    }
    if ((cp >= 0xd800 && cp <= 0xdfff) || cp > 0x10ffff) return false;
    appendUtf8(again, cp);
    i += extra + 1;
  }
  return again.size() == n && again.compare(0, n, reinterpret_cast<const char*>(p), n) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace channels;
  if (size > 0xffff) return 0;
  std::vector<uint8_t> message{standard_type::kString};
  ByteStreamWriter writer(&message);
  writer.writeSize(size);
  writer.writeBytes(data, size);
  bool accepted = true;
  try {
    EncodableValue value = StandardMessageCodec().decode(message);
    const auto& text = value.as<std::string>();
    if (text.size() != size || text.compare(0, size, reinterpret_cast<const char*>(data), size))
      __builtin_trap();
  } catch (const DecodeError&) {
    accepted = false;
  }
  if (accepted != isUtf8(data, size)) __builtin_trap();
  return 0;
}
