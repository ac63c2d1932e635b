#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <optional>

enum class TextBaseline { alphabetic, ideographic };
enum class TextLeadingDistribution { proportional, even };
enum class TextOverflow { clip, fade, ellipsis, visible };

struct TextStyle {
  QFont font;
  QColor color{0, 0, 0};
  // Unset unless a style gives them.
  std::optional<QColor> backgroundColor;
  std::optional<TextBaseline> textBaseline;
  // Line height as a multiple of the font size.
  std::optional<double> height;
  std::optional<TextLeadingDistribution> leadingDistribution;
  // Paints the glyphs in place of `color`.
  std::optional<QBrush> foreground;
  std::optional<QColor> decorationColor;
  std::optional<TextOverflow> overflow;

  TextStyle withColor(const QColor& c) const {
    TextStyle s = *this;
    s.color = c;
    return s;
  }
};
