/*
 * Builds folded rich text together with its expand control. Each content() call first takes the
 * fold state from the draft, then measures whether the text overflows maxLines_, and from both
 * picks the line limit and the control. A tap flips the state, writes the draft and calls
 * notifyChanged(), so the next content() reads back what the tap stored. The flag is true while
 * the text is folded, in *readMore_ as well as in the draft's "read_more".
 */
#include "app/im/richtext/dc_expandable_rich_text.h"

#include <QFontMetricsF>
#include <nlohmann/json.hpp>

#include "app/im/cards/dynamic_engine_logic.h"
#include "platform/bounded_json/bounded_json.h"

namespace {

using json = nlohmann::ordered_json;

DCInlinePiece controlText(const std::string& text, double fontSize, uint32_t color,
                          std::function<void()> tap) {
  DCInlinePiece p;
  p.text = text;
  p.style.fontSize = fontSize;
  p.style.color = color;
  p.onTap = std::move(tap);
  p.clickCursor = true;
  return p;
}

}  // namespace

DCExpandableRichText::DCExpandableRichText(std::optional<std::string> cardId, std::string id,
                                           std::vector<DCInlinePiece> spans, DCTextStyle textStyle,
                                           int foldType, std::string textAlign,
                                           std::string expandText, std::string collapseText,
                                           int maxLines)
    : cardId_(std::move(cardId)),
      id_(std::move(id)),
      spans_(std::move(spans)),
      style_(textStyle),
      foldType_(foldType),
      align_(std::move(textAlign)),
      expandText_(std::move(expandText)),
      collapseText_(std::move(collapseText)),
      maxLines_(maxLines) {}

// A "read_more" that is no boolean throws too, since get<bool>() does not convert other types.
std::optional<bool> DCExpandableRichText::_restoreDraft(const std::string& draft) {
  const json parsed = bounded_json::parseOrThrow<json>(draft);
  if (!parsed.is_object()) throw json::type_error::create(302, "draft is no JSON object", &parsed);
  if (parsed.empty()) return std::nullopt;
  const auto it = parsed.find("read_more");
  if (it == parsed.end()) return std::nullopt;
  return it->get<bool>();
}

std::string DCExpandableRichText::_createDraftData(bool readMore) {
  return bounded_json::dump(json{{"read_more", readMore}});
}

bool DCExpandableRichText::hasExceededMaxLines(const std::vector<DCInlinePiece>& spans,
                                               const DCTextStyle& style, int lines, double width) {
  DCRichText rt;
  rt.style = style;
  rt.pieces = spans;
  rt.maxLines = lines;
  return DCRichTextLayout::measure(rt, width).exceeded;
}

void DCExpandableRichText::readDraft() {
  const auto draft =
      DynamicEngineLogic::getInstance().queryInputDraft(cardId_, id_, /*persistent=*/false);
  // Without a draft the flag keeps its current value, which may be the one handed over by
  // shareFolded(). A draft that lacks "read_more" folds the text.
  if (!draft || draft->empty()) return;
  // A draft that does not decode fails the build, as any build failure does.
  *readMore_ = _restoreDraft(*draft).value_or(true);
}

void DCExpandableRichText::_onTapLink() {
  *readMore_ = !*readMore_;
  // The draft has to be written before notifyChanged(): content() starts with readDraft(), and an
  // older draft would undo the tap.
  DynamicEngineLogic::getInstance().saveOrUpdateInputDraft(cardId_, id_,
                                                           _createDraftData(*readMore_),
                                                           /*persistent=*/false);
  notifyChanged();
}

DCRichText DCExpandableRichText::content(double width) {
  readDraft();
  DCRichText rt;
  rt.pieces = spans_;
  rt.style = style_;
  rt.align = align_;
  rt.clip = true;
  const bool folded = *readMore_;
  rt.maxLines = folded ? maxLines_ : 1 << 30;
  rt.id = id_;
  // Measured against maxLines_ even while unfolded. With maxLines_ 3 and a text of 5 lines the
  // result stays true after expanding, so the collapse link does not vanish.
  const bool exceeds =
      hasExceededMaxLines(measureSpans_ ? *measureSpans_ : spans_, style_, maxLines_, width);
  auto tap = [this] { _onTapLink(); };
  if (foldType_ == 1) {
    if (folded && exceeds) {
      auto fade = std::make_shared<DCViewNode>();
      fade->kind = "column";
      fade->decoration = DCDecoration{};
      // Both ends are the same white, from alpha 00 to alpha FF, so the text fades out towards the
      // expand label that is pushed next.
      fade->decoration->gradient = ColorGradient{0x00FFFFFF, 0xFFFFFFFF, true};
      DCInlinePiece fadePiece;
      fadePiece.view = fade;
      fadePiece.viewWidth = 16;
      fadePiece.viewHeight = 18;
      fadePiece.onTap = tap;
      rt.overlay.push_back(fadePiece);
      rt.overlayUncovered = 1;
      rt.overlay.push_back(controlText(expandText_, style_.fontSize, kOverlayColor, tap));
      auto arrow = std::make_shared<DCViewNode>();
      arrow->kind = "image";
      arrow->imagePath =
          cardAssetPath("images/dynamic_card/dc_widget_text_selector_down_arrow.svg");
      arrow->imageFit = "contain";
      arrow->tint = kOverlayColor;
      arrow->margins.left = 2;
      DCInlinePiece icon;
      icon.view = arrow;
      icon.viewWidth = 18;
      icon.viewHeight = 16;
      icon.onTap = tap;
      icon.clickCursor = true;
      rt.overlay.push_back(icon);
    }
  } else if (exceeds) {
    // Every fold type other than 1 lands here. The link is a text of its own with its own limit of
    // one line, so the fold limit of the main text cannot cut it off.
    auto below = std::make_shared<DCRichText>();
    below->style = style_;
    below->maxLines = 1;
    below->pieces.push_back(
        controlText(folded ? expandText_ : collapseText_, style_.fontSize, kLinkColor, tap));
    rt.below = below;
  }
  return rt;
}
