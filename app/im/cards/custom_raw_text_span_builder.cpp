/*
 * Flattens a tree of raw text spans into a list of selectable pieces in reading order, each with a
 * display format and a JSON description. build() starts the recursion at the root, and convert()
 * emits a span's own text before its children's. A span without text emits nothing but still hands
 * its style down.
 */
#include "app/im/cards/custom_raw_text_span_builder.h"

#include <QTextCharFormat>
#include <cstdio>

namespace {

using json = nlohmann::ordered_json;

std::string rgbHex(uint32_t argb) {
  // Six digits and the terminator fit; the alpha byte is masked off, so 0xFF3275FA gives "3275fa".
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%06x", argb & 0xFFFFFF);
  return buffer;
}

}  // namespace

_CustomRawTextSpanBuilder::_CustomRawTextSpanBuilder(RawTextSpan textSpan, json baseAttributes)
    : textSpan_(std::move(textSpan)), baseAttributes_(std::move(baseAttributes)) {
  // Writing a string key into a JSON array or scalar throws, so anything but an object is
  // replaced.
  if (!baseAttributes_.is_object()) baseAttributes_ = json::object();
}

json _CustomRawTextSpanBuilder::attributesOf(const RawTextSpan& span,
                                             const DCTextStyle& style) const {
  // Base attributes are only added to or overwritten: a "b" in the base survives on a span of
  // normal weight.
  json a = baseAttributes_;
  if (style.weight > 400) a["b"] = 1;
  if (style.italic) a["i"] = 1;
  const std::string prefix = "url:";
  if (span.semanticsLabel && span.semanticsLabel->rfind(prefix, 0) == 0) {
    const std::string rest = span.semanticsLabel->substr(prefix.size());
    // Label "url:abc" on text "abc" gives type 1 with no "url"; on text "xyz" it gives type 2 and
    // "url" "abc". Neither gets the colour "t".
    if (rest == span.text.value_or("")) {
      a["urlType"] = 1;
    } else {
      a["urlType"] = 2;
      a["url"] = rest;
    }
  } else {
    a["t"] = rgbHex(style.color);
  }
  return a;
}

void _CustomRawTextSpanBuilder::_convertNormalToSelectable(
    const RawTextSpan& span, const DCTextStyle& defaultStyle,
    std::vector<SelectableTextSpan>& out) const {
  convert(span, defaultStyle, defaultStyle, out);
}

void _CustomRawTextSpanBuilder::convert(const RawTextSpan& span, const DCTextStyle& defaultStyle,
                                        const DCTextStyle& inherited,
                                        std::vector<SelectableTextSpan>& out) const {
  // Shown in the style it inherits; described by its own style or the default.
  const DCTextStyle shown = span.style.value_or(inherited);
  if (span.text) {
    SelectableTextSpan piece(span.text, attributesOf(span, span.style.value_or(defaultStyle)));
    piece.style = charFormatOf(shown);
    piece.semanticsLabel = span.semanticsLabel;
    piece.onTap = span.onTap;
    // The click cursor wins when both flags are set.
    if (span.clickCursor) {
      piece.mouseCursor = Qt::PointingHandCursor;
    } else if (span.textCursor) {
      piece.mouseCursor = Qt::IBeamCursor;
    }
    out.push_back(std::move(piece));
  }
  // Children inherit `shown`, but the default stays the same: an unstyled child of a bold span
  // looks bold without gaining "b" from it.
  for (const auto& child : span.children) convert(child, defaultStyle, shown, out);
}

std::vector<SelectableTextSpan> _CustomRawTextSpanBuilder::build(
    const DCTextStyle& defaultStyle) const {
  std::vector<SelectableTextSpan> out;
  _convertNormalToSelectable(textSpan_, defaultStyle, out);
  return out;
}
