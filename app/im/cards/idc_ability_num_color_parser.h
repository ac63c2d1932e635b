#pragma once
// Numbers and colours of card attributes, which arrive as raw texts.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

// A colour text that is neither "#RRGGBB", "#AARRGGBB" nor a known name.
class UnknownColorError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// A two-stop linear gradient in unit coordinates of the box it fills.
struct ColorGradient {
  uint32_t from = 0;
  uint32_t to = 0;
  bool horizontal = false;  // left centre to right centre; else top centre to bottom centre
  bool operator==(const ColorGradient&) const = default;
};

enum class GradientAxis { horizontal, vertical };

class IDCAbilityNumColorParser {
 public:
  // "#RRGGBB" (opaque), "#AARRGGBB" or a colour name (any letter case) as 32-bit ARGB;
  // 0 for an absent or empty text and for anything it cannot read.
  static uint32_t parseColorStatic(const std::optional<std::string>& text);
  // The text as a real number; 0 when absent or not a number.
  static double parseDouble(const std::optional<std::string>& text);
  // An optional sign and decimal digits only; 0 for anything else.
  static int64_t parseInt(const std::optional<std::string>& text);
  // True exactly for "true" and "1".
  static bool parseBool(const std::optional<std::string>& text);
  // 14 for an absent or empty text, else parseInt as a real number.
  static double parseTextSize(const std::optional<std::string>& text);
  // The strict reading behind parseColorStatic: throws UnknownColorError.
  static uint32_t parseColor(const std::string& text);
  // The text's colour, else the default's (whose failure is thrown).
  static uint32_t parseColorWithDefault(const std::optional<std::string>& text,
                                        const std::string& defaultText);
  // None for empty text; "a,b" runs a to b along the axis; one colour is a
  // vertical fill of that colour whatever the axis.
  static std::optional<ColorGradient> parseColorDrawable(const std::optional<std::string>& text,
                                                         GradientAxis axis);
};

// White unless the text starts with "#"; six digits get an opaque alpha.
// Digits that do not parse throw UnknownColorError.
uint32_t parseColorFromString(const std::string& text);
