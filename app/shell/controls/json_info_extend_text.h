#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

// Zero-width spaces that let long runs of selectable text wrap at any character.
struct StringExtension {
  // Every code point followed by one U+200B, so the result ends with one.
  // Invalid UTF-8 bytes come out as U+FFFD.
  static std::string breakString(std::string_view text);
  // The text with every U+200B removed.
  static std::string unbreakString(std::string_view text);
};

// The clipboard form of one selected element: "I", the length of the JSON text
// in UTF-16 code units as decimal digits, then the compact JSON text of `info`
// (keys in their insertion order, non-ASCII written as is).
std::string jsonInfoText(const nlohmann::ordered_json& info);

// Length of UTF-8 `text` in UTF-16 code units.
std::size_t utf16Length(std::string_view text);
