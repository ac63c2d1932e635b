/*
 * Builds text styles by copying one of two shared bases and overwriting the values a caller gives.
 * The bases are made once and handed out as const references, so changes go into the copy alone.
 */
#include "app/shell/controls/text_style_util.h"

#include <cmath>

namespace {

TextStyle familyOnly() {
  TextStyle style;
  style.font = QFont();
  style.font.setFamily(QStringLiteral(".AppleSystemUIFont"));
  return style;
}

}  // namespace

const TextStyle& TextStyleUtil::textStyle() {
  static const TextStyle style = familyOnly();
  return style;
}

const TextStyle& TextStyleUtil::largeTextStyle() {
  static const TextStyle style = familyOnly();
  return style;
}

TextStyle TextStyleUtil::customCopyWith(const Changes& c) {
  // The base is chosen by the size before rounding: 19.6 takes textStyle(), though its font is
  // then set to 20 pixels.
  TextStyle style = c.fontSize && *c.fontSize >= 20 ? largeTextStyle() : textStyle();
  QFont& font = style.font;
  if (c.color) style.color = *c.color;
  if (c.backgroundColor) style.backgroundColor = *c.backgroundColor;
  // Qt sizes fonts in whole pixels.
  if (c.fontSize) font.setPixelSize(std::max(1, static_cast<int>(std::lround(*c.fontSize))));
  if (c.fontWeight) font.setWeight(*c.fontWeight);
  if (c.fontStyle) font.setStyle(*c.fontStyle);
  if (c.letterSpacing) font.setLetterSpacing(QFont::AbsoluteSpacing, *c.letterSpacing);
  if (c.wordSpacing) font.setWordSpacing(*c.wordSpacing);
  if (c.textBaseline) style.textBaseline = *c.textBaseline;
  if (c.height) style.height = *c.height;
  if (c.leadingDistribution) style.leadingDistribution = *c.leadingDistribution;
  if (c.foreground) style.foreground = *c.foreground;
  // A given value sets all three lines: 5 turns underline and strike-out on and overline off, and
  // 0 clears them all. Unset leaves the base's lines.
  if (c.decoration) {
    const int d = *c.decoration;
    font.setUnderline(d & static_cast<int>(TextDecoration::underline));
    font.setOverline(d & static_cast<int>(TextDecoration::overline));
    font.setStrikeOut(d & static_cast<int>(TextDecoration::lineThrough));
  }
  if (c.decorationColor) style.decorationColor = *c.decorationColor;
  if (c.fontFamily) font.setFamily(*c.fontFamily);
  if (c.overflow) style.overflow = *c.overflow;
  return style;
}
