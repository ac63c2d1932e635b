/*
 * Gives the overlays' labels their text, colour and place. layoutNameLabel borrows the paragraph's
 * editor, measures the nickname, asks the caller's function for a position that depends on the
 * measured height, and hands the editor back. When there is no editor it returns before it has
 * changed the label.
 */
#include "rezizodivi/view/name_label.h"

#include "platform/gfx/core/sk_opts.h"
#include "rezizodivi/svg/sk_svg_dom.h"
#include "rezizodivi/svg/sk_svg_paragraph.h"
#include "rezizodivi/svg/sk_svg_render_context.h"

namespace overlays {

bool ownHidden(const SkSVGNode& node) {
  const auto& p = node.presentationAttributes();
  return (p.fVisibility.isValue() && p.fVisibility->type() == SkSVGVisibility::Type::kHidden) ||
         (p.fDisplay.isValue() && *p.fDisplay == SkSVGDisplay::kNone);
}

SkColor randomColor(const SkString& nickname) {
  static constexpr SkColor kColors[] = {0xFF4E69F6, 0xFF0BCDB6, 0xFFFF9F0F, 0xFF26B7FF, 0xFF1DB727, 0xFFA463FF};
  // The seed is fixed at 0, so the colour depends on the nickname's bytes alone; a hash of 13
  // picks entry 1.
  return kColors[SkOpts::hash_fn(nickname.c_str(), nickname.size(), 0) % 6];
}

bool layoutNameLabel(SkSVGDOM& dom, SkSVGParagraph& label, const SkString& nickname,
                     const std::function<SkPoint(float textHeight)>& position) {
  // The context keeps references to what it is given: each must outlive it.
  const SkSVGLengthContext lctx = dom.getLengthContext();
  const sk_sp<SkFontMgr> fontMgr;
  const sk_sp<skresources::ResourceProvider> resources;
  const SkSVGPresentationContext pctx;
  const SkSVGRenderContext::OBBScope scope{};
  SkSVGRenderContext ctx(nullptr, fontMgr, resources, dom.idMap(), lctx, pctx, scope);
  SkSVGParagraph::EditorPtr editor = label.takeOverEditor(ctx);
  if (!editor) return false;
  const int mx = label.getMarginX().isValid() ? int(label.getMarginX()->value()) : 0;
  const int my = label.getMarginY().isValid() ? int(label.getMarginY()->value()) : 0;
  label.setAttribute("content", nickname.c_str());
  editor->updateContent(nickname);
  // The new text is set and run through the editor before the bounds are read, so position
  // receives the height of this nickname and not of the label's previous text.
  editor->onPaint(nullptr);
  const SkRect bounds = editor->getTightBounds();
  const SkPoint at = position(bounds.fBottom - bounds.fTop);
  editor->setCoords(mx, my, int(at.fX), int(at.fY), 1000);
  editor->setBackground(randomColor(nickname), float(mx), float(my));
  label.giveBackEditor(editor);
  return true;
}

}  // namespace overlays
