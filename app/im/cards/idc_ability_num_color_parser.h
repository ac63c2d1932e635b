#pragma once
// Numbers and colours of card attributes, which arrive as raw texts.
#include <cstdint>
#include <optional>
#include <string>

class IDCAbilityNumColorParser {
 public:
  // "#RRGGBB" (opaque), "#AARRGGBB" or a colour name (any letter case) as 32-bit ARGB;
  // 0 for an absent or empty text and for anything it cannot read.
  static uint32_t parseColorStatic(const std::optional<std::string>& text);
  // The text as a real number; 0 when absent or not a number.
  static double parseDouble(const std::optional<std::string>& text);
};
