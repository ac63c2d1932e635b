/*
 * Keeps a text box's attributes and shows them through a lazily made text editor. Setters store
 * the value and clear a flag: configured_ for font, colour, position, width and margins,
 * contentSynced_ for the text. The next onRender goes through setUpEditor, which configures the
 * editor again if needed, then loads changed text and paints. Hit tests and bounds ask the editor,
 * so they find nothing until one exists. While the page edits the box, it shares the same editor
 * object between takeOverEditor and giveBackEditor.
 */
#include "rezizodivi/svg/sk_svg_paragraph.h"

#include <cstring>
#include <exception>

#include "rezizodivi/api/config_attrs.h"
#include "rezizodivi/api/logger.h"
#include "rezizodivi/svg/pixel_extent.h"
#include "rezizodivi/svg/sk_svg_attribute_parser.h"
#include "rezizodivi/svg/sk_svg_font.h"
#include "rezizodivi/svg/sk_svg_render_context.h"

namespace {

bool isFontProperty(const char* name) {
  for (const char* n : {"font-family", "font-size", "font-style", "font-weight", "text-anchor"})
    if (std::strcmp(name, n) == 0) return true;
  return false;
}

// The inherited value is dereferenced unchecked, so the context has to carry a value for each
// property the node leaves unset.
template <typename P>
auto ownOr(const P& own, const P& inherited) -> decltype(*own) {
  return own.isValue() ? *own : *inherited;
}

// The caret when the configured colour is not one: the configuration's default.
constexpr SkColor kDefaultCaret = 0xFF3377FF;

}  // namespace

bool SkSVGParagraph::parseAndSetAttribute(const char* name, const char* value) {
  if (!name || !value) return false;
  bool presentation = SkSVGNode::parseAndSetAttribute(name, value);
  if (presentation) {
    if (isFontProperty(name)) configured_ = false;
  } else {
    // The margins are parsed into a temporary because their fields are lazy: an unset margin stays
    // distinguishable from a margin of 0, and a value that fails to parse leaves the field as it
    // was.
    SkSVGLength length;
    if (SkSVGAttributeParser::parseNamed("x", name, value, &x_) || SkSVGAttributeParser::parseNamed("y", name, value, &y_) ||
        SkSVGAttributeParser::parseNamed("width", name, value, &width_)) {
      configured_ = false;
    } else if (SkSVGAttributeParser::parseNamed("margin-x", name, value, &length)) {
      marginX_.set(length);
      configured_ = false;
    } else if (SkSVGAttributeParser::parseNamed("margin-y", name, value, &length)) {
      marginY_.set(length);
      configured_ = false;
    } else if (SkSVGAttributeParser::parseNamed("font-color", name, value, &fontColor_)) {
      configured_ = false;
    }
  }
  if (std::strcmp(name, "content") == 0) {
    content_ = SkString(value);
    // Marks the text as changed without touching the editor; onRender does the loading.
    contentSynced_ = false;
  }
  return presentation;
}

void SkSVGParagraph::removeAttribute(const char* name) {
  if (!name || std::strcmp(name, "content") != 0) return;
  content_.reset();
  contentSynced_ = false;
}

void SkSVGParagraph::onSetAttribute(SkSVGAttribute attr, const SkSVGValue& value) {
  SkSVGTransformableNode::onSetAttribute(attr, value);
}

// The node's own properties are read directly because takeOverEditor passes in the caller's
// context, to which onPrepareToRender has not applied them.
SkFont SkSVGParagraph::ResolveFont(const SkSVGRenderContext& ctx) const {
  const auto& own = presentationAttributes();
  const auto& inherited = ctx.presentationContext().fInherited;
  SkFont font = SkSVGResolveFont(ctx, ownOr(own.fFontFamily, inherited.fFontFamily),
                                 ownOr(own.fFontWeight, inherited.fFontWeight), ownOr(own.fFontStyle, inherited.fFontStyle),
                                 ownOr(own.fFontSize, inherited.fFontSize));
  font.setHinting(SkFontHinting::kNormal);
  font.setSubpixel(true);
  // Linear metrics, subpixel positions and no baseline snapping keep glyph advances proportional
  // to the font size, rather than rounded to whole pixels.
  font.setLinearMetrics(true);
  font.setBaselineSnap(false);
  font.setEdging(SkFont::Edging::kSubpixelAntiAlias);
  return font;
}

bool SkSVGParagraph::setUpEditor(const SkSVGRenderContext& ctx) const {
  // The editor is made once and then reconfigured in place, so a reference the page holds stays
  // the one being drawn.
  if (!editor_) editor_ = std::make_shared<SkPlainTextEditor::TextEditor>();
  if (configured_) return true;
  configured_ = true;
  try {
    SkColor caret = kDefaultCaret;
    const std::string& configured = Singleton<rodezi::ConfigAttrs>::instance()->EditorCursorColor;
    if (!SkSVGAttributeParser(configured.c_str()).parse(&caret)) caret = kDefaultCaret;
    editor_->setFont(ResolveFont(ctx));
    const auto& strokeWidth = presentationAttributes().fStrokeWidth;
    editor_->setStyle(fontColor_, caret, strokeWidth.isValue() ? strokeWidth->value() : 0.5f);
    using SkPlainTextEditor::toPixel;
    // Unset margins count as 8 across and 5 down, the same defaults that minimumSize and
    // promptPosition use.
    editor_->setCoords(toPixel(marginXOr(8)), toPixel(marginYOr(5)), toPixel(x_.value()),
                       toPixel(y_.value()), toPixel(width_.value()));
  } catch (const std::exception& e) {
    logger::logE("<SVGParagraph>: config editor %s failed. %s", getId().c_str(), e.what());
    editor_.reset();
    return false;
  }
  return true;
}

void SkSVGParagraph::onRender(const SkSVGRenderContext& ctx) const {
  if (!setUpEditor(ctx) || !editor_) return;
  if (!contentSynced_) {
    contentSynced_ = true;
    // This is where content_ reaches the editor. Text the editor already holds is not loaded
    // again.
    if (!(content_ == editor_->content())) editor_->updateContent(content_);
  }
  editor_->onPaint(ctx.canvas());
}

// The node keeps its own reference, so both sides work on one editor and what the page changes
// there shows in the next draw.
SkSVGParagraph::EditorPtr SkSVGParagraph::takeOverEditor(const SkSVGRenderContext& ctx) {
  if (!setUpEditor(ctx) || !editor_) return nullptr;
  editor_->focus();
  return editor_;
}

SkRect SkSVGParagraph::giveBackEditor(EditorPtr& borrowed) {
  // Clears the caller's variable, as it is passed by reference; the node's reference keeps the
  // editor alive for the calls below.
  borrowed.reset();
  if (!editor_) return SkRect::MakeLTRB(0, 0, 0, 0);
  editor_->blur();
  // Emptiness is judged by content_, so text typed into the editor counts once it has been stored
  // through the "content" attribute.
  return content_.isEmpty() ? SkRect::MakeLTRB(0, 0, 0, 0) : editor_->getTightBounds();
}

SkSize SkSVGParagraph::minimumSize() const {
  const int* min = editor_ ? editor_->getMinimumSize() : nullptr;
  float w = min ? float(min[0]) : 0, h = min ? float(min[1]) : 0;
  // Each margin counts on both sides: with margins 10 and 6 and an editor minimum of 100 by 20,
  // the result is 120 by 32. With neither margin set it is 116 by 30, and without an editor 16 by
  // 10.
  if (marginX_.isValid() && marginY_.isValid()) return SkSize::Make(2 * marginX_->value() + w, 2 * marginY_->value() + h);
  return SkSize::Make(w + 16, h + 10);
}

SkRect SkSVGParagraph::canvasCoordsBBox() { return editor_ ? editor_->getBounds() : SkRect::MakeEmpty(); }

bool SkSVGParagraph::isMouseTarget(const SkSVGLengthContext&, SkPoint p) {
  return editor_ && editor_->getBounds().contains(p.fX, p.fY);
}

bool SkSVGParagraph::isContainedInBBox(const SkSVGLengthContext&, SkRect rect) {
  SkRect box = canvasCoordsBBox();
  // An empty box counts as not contained, so a paragraph without an editor is not picked up by a
  // selection rectangle.
  return !box.isEmpty() && !rect.isEmpty() && rect.contains(box);
}

std::vector<SkPoint> SkSVGParagraph::canvasCoordsOutline(const SkSVGLengthContext&) {
  SkRect b = canvasCoordsBBox();
  // Four corners from the top left by way of the top right, then the centre as a fifth point: a
  // box from (0, 0) to (10, 4) ends with (5, 2).
  return {{b.fLeft, b.fTop}, {b.fRight, b.fTop}, {b.fRight, b.fBottom}, {b.fLeft, b.fBottom}, b.center()};
}

SkPoint SkSVGParagraph::promptPosition(const SkSVGLengthContext&) {
  if (!editor_) return {0, 0};
  bool both = marginX_.isValid() && marginY_.isValid();
  // With x 100, y 50 and no margins the prompt sits at (108, 55), where the text starts.
  return {x_.value() + (both ? marginX_->value() : 8), y_.value() + (both ? marginY_->value() : 5)};
}

sk_sp<SkSVGNode> SkSVGParagraph::cloneNode() {
  // The editor is not copied. The clone starts with both flags false and so builds and fills its
  // own on its first draw.
  sk_sp<SkSVGNode> clone = Make();
  copyAttributes(clone);
  return clone;
}

void SkSVGParagraph::copyAttributes(sk_sp<SkSVGNode>& target) {
  // The tag check is what makes the static_cast valid; a null target or another kind of node is
  // left untouched.
  auto* t = target && target->tag() == SkSVGTag::kParagraph ? static_cast<SkSVGParagraph*>(target.get()) : nullptr;
  if (!t) return;
  t->x_ = x_, t->y_ = y_, t->width_ = width_;
  t->marginX_ = marginX_, t->marginY_ = marginY_;
  t->fontColor_ = fontColor_;
  t->content_ = content_;
  SkSVGTransformableNode::copyAttributes(target);
}
