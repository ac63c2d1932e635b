#pragma once
// Styled text turned into selectable text spans that carry their formatting
// as attributes, so that a selection across them can become rich content again:
// "b" for bold, "i" for italic, "urlType"/"url" for links, "t" for the colour.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/im/richtext/rich_text.h"
#include "app/shell/controls/selectable_text_span.h"

// A piece of styled text: its own text, or children, or both.
struct RawTextSpan {
  std::optional<std::string> text;
  std::optional<DCTextStyle> style;
  std::vector<RawTextSpan> children;
  // "url:" and the address for a link.
  std::optional<std::string> semanticsLabel;
  std::function<void()> onTap;
  bool clickCursor = false;
  // The text (I-beam) cursor; the click cursor wins over it.
  bool textCursor = false;
};

// Each text of the tree becomes a selectable text span: its text gets a
// zero-width space after each character, its info map describes its
// formatting, and its format carries the style it is shown in
// (`textStyleOf` reads it back).
class _CustomRawTextSpanBuilder {
 public:
  _CustomRawTextSpanBuilder(RawTextSpan textSpan, nlohmann::ordered_json baseAttributes);
  // The spans of the whole tree, in order.
  std::vector<SelectableTextSpan> build(const DCTextStyle& defaultStyle) const;
  // One piece's attributes for its style (or the default).
  nlohmann::ordered_json attributesOf(const RawTextSpan& span, const DCTextStyle& style) const;

 private:
  void _convertNormalToSelectable(const RawTextSpan& span, const DCTextStyle& defaultStyle,
                                  std::vector<SelectableTextSpan>& out) const;
  void convert(const RawTextSpan& span, const DCTextStyle& defaultStyle,
               const DCTextStyle& inherited, std::vector<SelectableTextSpan>& out) const;
  RawTextSpan textSpan_;
  nlohmann::ordered_json baseAttributes_;
};
