#pragma once
// The board's text box ("paragraph"): a box position and width in canvas coordinates,
// margins, a text colour and the escaped text ("content"). It draws through its own text
// editor, lends that editor to the page while the user edits the box, and answers hit tests
// with the editor's box. Its own attributes are stored but answer false (the presentation
// attributes' answer), which the document model relies on.
#include <memory>

#include "platform/gfx/core/sk_t_lazy.h"
#include "rezizodivi/svg/sk_svg_node.h"
#include "rezizodivi/svg/sk_text_editor.h"

class SkSVGParagraph final : public SkSVGTransformableNode {
 public:
  using EditorPtr = std::shared_ptr<SkPlainTextEditor::TextEditor>;

  static sk_sp<SkSVGParagraph> Make() { return sk_sp<SkSVGParagraph>(new SkSVGParagraph()); }

  sk_sp<SkSVGNode> cloneNode() override;
  bool isMouseTarget(const SkSVGLengthContext& lctx, SkPoint point) override;
  bool isContainedInBBox(const SkSVGLengthContext& lctx, SkRect rect) override;
  SkRect canvasCoordsBBox() override;
  std::vector<SkPoint> canvasCoordsOutline(const SkSVGLengthContext& lctx) override;
  SkPoint promptPosition(const SkSVGLengthContext& lctx) override;
  bool parseAndSetAttribute(const char* name, const char* value) override;
  // "content" empties the text; other names change nothing.
  void removeAttribute(const char* name) override;
  void copyAttributes(sk_sp<SkSVGNode>& target) override;

  // The box's own font properties, else those inherited in the context.
  SkFont ResolveFont(const SkSVGRenderContext& ctx) const;
  // The smallest size the box can be resized to: the editor's minimum and the margins.
  SkSize minimumSize() const;
  // The configured, focused editor for the page; empty when it cannot be set up.
  EditorPtr takeOverEditor(const SkSVGRenderContext& ctx);
  // Takes the page's reference back and blurs the editor; the tight box, or all zero for an
  // empty text.
  SkRect giveBackEditor(EditorPtr& borrowed);

  const SkSVGLength& getX() const { return x_; }
  const SkSVGLength& getY() const { return y_; }
  const SkSVGLength& getWidth() const { return width_; }
  const SkTLazy<SkSVGLength>& getMarginX() const { return marginX_; }
  const SkTLazy<SkSVGLength>& getMarginY() const { return marginY_; }
  const SkString& getContent() const { return content_; }
  SkColor getFontColor() const { return fontColor_; }
  const EditorPtr& editor() const { return editor_; }

 protected:
  void onSetAttribute(SkSVGAttribute attr, const SkSVGValue& value) override;
  void onRender(const SkSVGRenderContext& ctx) const override;
  SkPath onAsPath(const SkSVGRenderContext&) const override { return SkPath(); }
  SkRect onObjectBoundingBox(const SkSVGRenderContext&) const override { return SkRect::MakeLTRB(0, 0, 0, 0); }

 private:
  SkSVGParagraph() : SkSVGTransformableNode(SkSVGTag::kParagraph) {}
  // Makes and configures the editor; false (the editor dropped) when that threw.
  bool setUpEditor(const SkSVGRenderContext& ctx) const;
  float marginXOr(float fallback) const { return marginX_.isValid() ? marginX_->value() : fallback; }
  float marginYOr(float fallback) const { return marginY_.isValid() ? marginY_->value() : fallback; }

  SkSVGLength x_, y_, width_;
  SkTLazy<SkSVGLength> marginX_, marginY_;
  SkString content_;
  SkColor fontColor_ = 0xFF000000;
  mutable EditorPtr editor_;
  mutable bool configured_ = false;
  mutable bool contentSynced_ = false;
};
