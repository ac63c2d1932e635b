#pragma once
// The look of card markdown by business type: the card sheet (ordinary card
// markdown), the messaging sheet derived from it, the rich sheet of bot
// answers and rich text (sized from the card's base font size), the
// element builders of each type and the list markers.
#include <memory>
#include <optional>
#include <string>

#include "app/im/richtext/markdown_builder.h"
#include "app/im/richtext/markdown_style_sheet.h"

class DynamicCardLogic;

// Made on first use and kept for the engine's life.
const MarkdownStyleSheet& dcStyleSheet();
const MarkdownStyleSheet& imStyleSheet();
// Made anew on every call.
MarkdownStyleSheet richStyleSheet(double baseFontSize);

// "robot" and "richtext" (exactly) give the rich sheet; anything else the card sheet.
MarkdownStyleSheet getMarkdownStyleSheetByBizType(const std::string& mdStyle,
                                                  double baseFontSize);
MdElementBuilders getMarkdownElementBuilderByBizType(const std::string& mdStyle,
                                                     DynamicCardLogic* logic);

// The marker of a list item: numbers, letters and numerals for ordered
// lists by depth, filled and hollow circles and squares for unordered ones.
DCViewPtr markdownBulletBuilder(int index, BulletStyle style, const std::optional<MdTextStyle>& text,
                                const std::optional<MdTextStyle>& marker);
DCViewPtr orderWidget(const std::string& label, const std::optional<MdTextStyle>& text);
enum class MarkerShape { circle, square };
DCViewPtr unorderWidget(MarkerShape shape, const std::optional<MdTextStyle>& text,
                        const std::optional<MdTextStyle>& marker, bool hollow);
// Bijective base 26 in "a" to "z", then "."; "" below 1.
std::string _intToLetter(int64_t n);
// Lower-case Roman numerals, then "."; "" below 1.
std::string _intToRoman(int64_t n);
