/*
 * Prepares text for selectable display and for the clipboard: it weaves U+200B through a string
 * and takes it out again, and prefixes compact JSON with its UTF-16 length. breakString and
 * utf16Length both walk the text with sequenceAt, where a length of 0 means one bad byte to step
 * over.
 */
#include "app/shell/controls/json_info_extend_text.h"

#include <cstdint>

#include "app/services/utf8_sequence.h"
#include "platform/bounded_json/bounded_json.h"

namespace {
constexpr std::string_view kZeroWidthSpace = "\xE2\x80\x8B";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
}  // namespace

std::string StringExtension::breakString(std::string_view text) {
  std::string out;
  // ASCII grows fourfold, one byte plus three for U+200B; an invalid byte yields six, so the
  // string may still reallocate.
  out.reserve(text.size() * 4);
  for (std::size_t i = 0; i < text.size();) {
    std::uint32_t cp = 0;
    const std::size_t len = utf8::sequenceAt(text, i, cp);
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
    std::uint32_t cp = 0;
    const std::size_t len = utf8::sequenceAt(text, i, cp);
    if (len == 0) {
      units += 1;  // becomes one U+FFFD
      i += 1;
    } else {
      // Four UTF-8 bytes mean a code point above U+FFFF, a surrogate pair in UTF-16.
      units += len == 4 ? 2 : 1;
      i += len;
    }
  }
  return units;
}

std::string jsonInfoText(const nlohmann::ordered_json& info) {
  // Invalid UTF-8 in a value becomes U+FFFD rather than failing the copy.
  const std::string json = bounded_json::dump(info);
  // {"a":1} has 7 units and becomes I7{"a":1}.
  return "I" + std::to_string(utf16Length(json)) + json;
}
