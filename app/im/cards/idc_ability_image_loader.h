#pragma once
// Radii of card elements, which arrive as raw texts.
#include <array>
#include <optional>
#include <string>
#include <utility>

#include "app/im/cards/dc_style.h"

class IDCAbilityImageLoader {
 public:
  // Top left, top right, bottom right, bottom left.
  using Radii = std::array<double, 4>;
  // Exactly four comma-separated numbers give those radii (a part that is no
  // number gives 0); anything else gives the default.
  static Radii parseBorderRadius(const std::optional<std::string>& text);
  // Top left, top right, bottom left, bottom right; the same reading.
  static Radii parseCornerRadius(const std::optional<std::string>& text);
  // Vertical offset and colour texts; "0" and "#FFFFFF" for empty text. A
  // text without "," is the offset alone, with the default colour.
  static std::pair<std::string, std::string> parseBoxShadow(const std::optional<std::string>& text);
};
