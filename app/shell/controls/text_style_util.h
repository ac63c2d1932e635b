#pragma once
// The app's base text styles, from which every text of the shared views takes
// its style.
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QString>
#include <optional>

#include "app/shell/controls/text_style.h"

// Lines drawn with a text; several may be combined.
enum class TextDecoration { none = 0, underline = 1, overline = 2, lineThrough = 4 };

class TextStyleUtil {
 public:
  // What a copy changes; unset values stay as in the base.
  struct Changes {
    std::optional<QColor> color;
    std::optional<QColor> backgroundColor;
    std::optional<double> fontSize;
    std::optional<QFont::Weight> fontWeight;
    std::optional<QFont::Style> fontStyle;
    std::optional<double> letterSpacing;
    std::optional<double> wordSpacing;
    std::optional<TextBaseline> textBaseline;
    std::optional<double> height;
    std::optional<TextLeadingDistribution> leadingDistribution;
    std::optional<QBrush> foreground;
    std::optional<int> decoration;  // TextDecoration flags
    std::optional<QColor> decorationColor;
    std::optional<QString> fontFamily;
    std::optional<TextOverflow> overflow;
  };

  // Both set only the font family ".AppleSystemUIFont"; made on first use.
  static const TextStyle& textStyle();
  static const TextStyle& largeTextStyle();

  // A copy of largeTextStyle when `fontSize` is given and at least 20, else of
  // textStyle, with each given value in place of the base's.
  static TextStyle customCopyWith(const Changes& changes = {});
};
