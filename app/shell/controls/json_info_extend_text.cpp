#include "app/shell/controls/json_info_extend_text.h"

#include <cstdint>

#include "platform/bounded_json/bounded_json.h"

namespace {
constexpr std::string_view kZeroWidthSpace = "\xE2\x80\x8B";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence at `i`, or 0 when the bytes there are not one.
std::size_t sequenceLength(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
  const std::uint8_t b0 = byte(i);
  std::size_t len;
  std::uint32_t cp;
  if (b0 < 0x80) return 1;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    cp = b0 & 0x07;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // No overlong forms, surrogates or values past U+10FFFF.
  static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}
}  // namespace

std::string StringExtension::breakString(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 4);
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = sequenceLength(text, i);
    if (len == 0) {
      out += kReplacement;
      i += 1;
    } else {
      out.append(text.substr(i, len));
      i += len;
    }
    out += kZeroWidthSpace;
  }
  return out;
}

std::string StringExtension::unbreakString(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text.substr(i, kZeroWidthSpace.size()) == kZeroWidthSpace) {
      i += kZeroWidthSpace.size();
    } else {
      out += text[i];
      ++i;
    }
  }
  return out;
}

std::size_t utf16Length(std::string_view text) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = sequenceLength(text, i);
    if (len == 0) {
      units += 1;  // becomes one U+FFFD
      i += 1;
    } else {
      units += len == 4 ? 2 : 1;
      i += len;
    }
  }
  return units;
}

std::string jsonInfoText(const nlohmann::ordered_json& info) {
  // Invalid UTF-8 in a value becomes U+FFFD rather than failing the copy.
  const std::string json = bounded_json::dump(info);
  return "I" + std::to_string(utf16Length(json)) + json;
}
