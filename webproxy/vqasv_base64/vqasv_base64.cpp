#include "webproxy/vqasv_base64/vqasv_base64.h"

#include <array>

namespace webproxy {
namespace {

constexpr uint8_t kInvalid = 99;
constexpr uint8_t kPad = '=';

constexpr std::array<uint8_t, 256> makeTable() {
  std::array<uint8_t, 256> t{};
  for (auto& v : t) v = kInvalid;
  constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (uint8_t i = 0; i < 64; ++i) t[static_cast<uint8_t>(kAlphabet[i])] = i;
  return t;
}

constexpr std::array<uint8_t, 256> kTable = makeTable();

}  // namespace

const uint8_t kSVBase64DecodeChars[256] = {
#define ROW(i) kTable[i], kTable[i + 1], kTable[i + 2], kTable[i + 3], kTable[i + 4], \
               kTable[i + 5], kTable[i + 6], kTable[i + 7]
    ROW(0),   ROW(8),   ROW(16),  ROW(24),  ROW(32),  ROW(40),  ROW(48),  ROW(56),
    ROW(64),  ROW(72),  ROW(80),  ROW(88),  ROW(96),  ROW(104), ROW(112), ROW(120),
    ROW(128), ROW(136), ROW(144), ROW(152), ROW(160), ROW(168), ROW(176), ROW(184),
    ROW(192), ROW(200), ROW(208), ROW(216), ROW(224), ROW(232), ROW(240), ROW(248),
#undef ROW
};

bool IsSVSpace(uint8_t c) { return (c >= 9 && c <= 13) || c == 32 || c == 160 || c == 255; }

size_t VQASVBase64::baseDecodeSrcLenDestBytesDestLenCharsetRequirePadding(const uint8_t* src, size_t srcLen, uint8_t* dest, size_t destLen,
                               const uint8_t charset[256], bool requirePadding) {
  if (!src || srcLen == 0 || !dest || destLen == 0 || !charset) return 0;
  size_t i = 0;
  size_t out = 0;
  int state = 0;
  // Bits of the byte being assembled. They stay here rather than in dest, so
  // the check for leftover bits reads only what was decoded.
  uint8_t partial = 0;
  bool sawPad = false;
  while (i < srcLen && src[i] != 0) {
    uint8_t c = src[i++];
    if (IsSVSpace(c)) continue;
    if (c == kPad) {
      sawPad = true;
      break;
    }
    uint8_t v = charset[c];
    if (v == kInvalid || v > 63) return 0;
    switch (state) {
      case 0:
        partial = static_cast<uint8_t>(v << 2);
        state = 1;
        break;
      case 1:
        if (out >= destLen) return 0;
        dest[out++] = static_cast<uint8_t>(partial | (v >> 4));
        partial = static_cast<uint8_t>((v & 0x0F) << 4);
        state = 2;
        break;
      case 2:
        if (out >= destLen) return 0;
        dest[out++] = static_cast<uint8_t>(partial | (v >> 2));
        partial = static_cast<uint8_t>((v & 0x03) << 6);
        state = 3;
        break;
      default:
        if (out >= destLen) return 0;
        dest[out++] = static_cast<uint8_t>(partial | v);
        partial = 0;
        state = 0;
        break;
    }
  }
  auto atEnd = [&] { return i >= srcLen || src[i] == 0; };
  if (sawPad) {
    if (state == 0 || state == 1) return 0;
    if (atEnd()) {
      if (state == 2) return 0;
    } else {
      if (state == 2) {
        while (!atEnd() && IsSVSpace(src[i])) ++i;
        if (atEnd() || src[i] != kPad) return 0;
        ++i;
      }
      while (!atEnd()) {
        if (!IsSVSpace(src[i])) return 0;
        ++i;
      }
    }
  } else {
    if (requirePadding ? state != 0 : state == 1) return 0;
  }
  // Leftover bits count only where their byte would land inside the destination.
  if (partial != 0 && out < destLen) return 0;
  return out;
}

std::optional<std::string> VQASVBase64::baseDecodeLengthCharsetRequirePadding(const uint8_t* src, size_t length,
                                                   const uint8_t charset[256], bool requirePadding) {
  std::string buffer((length + 3) / 4 * 3, '\0');
  if (buffer.empty()) return std::nullopt;
  size_t n = baseDecodeSrcLenDestBytesDestLenCharsetRequirePadding(src, length, reinterpret_cast<uint8_t*>(buffer.data()), buffer.size(),
                        charset, requirePadding);
  if (n == 0) return std::nullopt;
  buffer.resize(n);
  return buffer;
}

std::optional<std::string> VQASVBase64::decodeData(std::string_view bytes) {
  return baseDecodeLengthCharsetRequirePadding(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                    kSVBase64DecodeChars, true);
}

std::optional<std::string> VQASVBase64::decodeString(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) > 0x7F) return std::nullopt;
  return decodeData(text);
}

}  // namespace webproxy
