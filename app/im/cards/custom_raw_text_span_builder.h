#pragma once
// Styled text turned into selectable pieces that carry their formatting as
// attributes, so that a selection across them can become rich content again:
// "b" for bold, "i" for italic, "urlType"/"url" for links, "t" for the colour.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/im/richtext/rich_text.h"

// A piece of styled text: its own text, or children, or both.
struct RawTextSpan {
  std::optional<std::string> text;
  std::optional<DCTextStyle> style;
  std::vector<RawTextSpan> children;
  // "url:" and the address for a link.
  std::optional<std::string> semanticsLabel;
  std::function<void()> onTap;
  bool clickCursor = false;
};

// A piece that can be selected: its text has a zero-width space after each
// character, and its attributes describe its formatting.
struct SelectableTextPiece {
  std::string text;
  DCTextStyle style;
  nlohmann::ordered_json attributes;
  std::optional<std::string> semanticsLabel;
  std::function<void()> onTap;
  bool clickCursor = false;
};

class _CustomRawTextSpanBuilder {
 public:
  _CustomRawTextSpanBuilder(RawTextSpan textSpan, nlohmann::ordered_json baseAttributes);
  // The pieces of the whole tree, in order.
  std::vector<SelectableTextPiece> build(const DCTextStyle& defaultStyle) const;
  // One piece's attributes for its style (or the default).
  nlohmann::ordered_json attributesOf(const RawTextSpan& span, const DCTextStyle& style) const;

 private:
  void _convertNormalToSelectable(const RawTextSpan& span, const DCTextStyle& defaultStyle,
                                  std::vector<SelectableTextPiece>& out) const;
  void convert(const RawTextSpan& span, const DCTextStyle& defaultStyle,
               const DCTextStyle& inherited, std::vector<SelectableTextPiece>& out) const;
  RawTextSpan textSpan_;
  nlohmann::ordered_json baseAttributes_;
};

// After each character a zero-width space (U+200B).
std::string withZeroWidthSpaces(const std::string& text);
