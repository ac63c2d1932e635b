/*
 * Carries the state for drawing one node: canvas, inherited properties, length context, id lookup
 * and the node whose bounding box units refer to. A context starts out pointing at its parent's
 * state and makes its own copy on the first write. applyPresentationAttributes merges the
 * inherited properties, then puts opacity, clip, mask and filter on the canvas, where they stay
 * until the destructor restores it. In between, the node's drawing code asks fillPaint and
 * strokePaint for paints, which resolve colours and paint servers through commonPaint.
 */
#include "rezizodivi/svg/sk_svg_render_context.h"

#include <cmath>
#include <cstring>

#include "rezizodivi/api/logger.h"
#include "rezizodivi/svg/sk_svg_clip_path.h"
#include "rezizodivi/svg/sk_svg_dom.h"
#include "rezizodivi/svg/sk_svg_filter.h"

namespace {

// An unset source leaves the parent's value standing; that is how inheritance works here.
template <typename P>
void inherit(P* dst, const P& src) {
  if (!src.isValue()) return;
  if (dst->isValue() && *dst->getMaybeNull() == *src) return;
  dst->set(*src);
}

// Lets a node that changes nothing go on sharing its parent's properties instead of copying them.
// A new inherited property has to be added here as well as to applyPresentationAttributes: if it
// were missing here, a node that sets just that property would be treated as unchanged.
bool differs(const SkSVGPresentationAttributes& ctx, const SkSVGPresentationAttributes& a) {
  auto d = [](const auto& c, const auto& n) { return n.isValue() && !(c.isValue() && *c == *n); };
  return d(ctx.fFill, a.fFill) || d(ctx.fFillOpacity, a.fFillOpacity) || d(ctx.fFillRule, a.fFillRule) ||
         d(ctx.fFontFamily, a.fFontFamily) || d(ctx.fFontSize, a.fFontSize) || d(ctx.fFontStyle, a.fFontStyle) ||
         d(ctx.fFontWeight, a.fFontWeight) || d(ctx.fClipRule, a.fClipRule) || d(ctx.fStroke, a.fStroke) ||
         d(ctx.fStrokeDashOffset, a.fStrokeDashOffset) || d(ctx.fStrokeDashArray, a.fStrokeDashArray) ||
         d(ctx.fStrokeLineCap, a.fStrokeLineCap) || d(ctx.fStrokeLineJoin, a.fStrokeLineJoin) ||
         d(ctx.fStrokeMiterLimit, a.fStrokeMiterLimit) || d(ctx.fStrokeOpacity, a.fStrokeOpacity) ||
         d(ctx.fStrokeWidth, a.fStrokeWidth) || d(ctx.fTextAnchor, a.fTextAnchor) ||
         d(ctx.fVisibility, a.fVisibility) || d(ctx.fColor, a.fColor) ||
         d(ctx.fColorInterpolation, a.fColorInterpolation) ||
         d(ctx.fColorInterpolationFilters, a.fColorInterpolationFilters);
}

}  // namespace

// The length and presentation contexts are kept as pointers, so the objects passed in, or the
// context this one is built from, must outlive it. The save count taken here is the level the
// destructor returns to.
SkSVGRenderContext::SkSVGRenderContext(SkCanvas* canvas, const sk_sp<SkFontMgr>& fontMgr,
                                       const sk_sp<skresources::ResourceProvider>& resources, IdMap& ids,
                                       const SkSVGLengthContext& lctx, const SkSVGPresentationContext& pctx,
                                       const OBBScope& scope, const sk_sp<SkSVGDOM>* linked)
    : fontMgr_(fontMgr),
      resources_(resources),
      ids_(ids),
      lctx_(&lctx),
      pctx_(&pctx),
      canvas_(canvas),
      saveCount_(canvas ? canvas->getSaveCount() : 0),
      scope_(scope),
      linked_(linked) {}

SkSVGRenderContext::SkSVGRenderContext(const SkSVGRenderContext& o)
    : SkSVGRenderContext(o.canvas_, o.fontMgr_, o.resources_, o.ids_, *o.lctx_, *o.pctx_, o.scope_, o.linked_) {}

SkSVGRenderContext::SkSVGRenderContext(const SkSVGRenderContext& o, SkCanvas* canvas)
    : SkSVGRenderContext(canvas, o.fontMgr_, o.resources_, o.ids_, *o.lctx_, *o.pctx_, o.scope_, o.linked_) {}

// Makes the node and this very context the scope for bounding-box units. The other copying
// constructors keep the scope they are given.
SkSVGRenderContext::SkSVGRenderContext(const SkSVGRenderContext& o, const SkSVGNode* node)
    : SkSVGRenderContext(o.canvas_, o.fontMgr_, o.resources_, o.ids_, *o.lctx_, *o.pctx_, {node, this}, o.linked_) {}

// Popping the saved layers is what composites them, so opacity, mask and filter take effect here,
// after the node has drawn. It also undoes transforms and clips made after saveOnce.
SkSVGRenderContext::~SkSVGRenderContext() {
  if (canvas_) canvas_->restoreToCount(saveCount_);
}

// Copies on first write and redirects pctx_ to the copy, so the parent and its other children do
// not see the change. Later calls return the same copy.
SkSVGPresentationContext* SkSVGRenderContext::writablePresentationContext() {
  if (!ownPctx_) {
    ownPctx_ = *pctx_;
    pctx_ = &*ownPctx_;
  }
  return &*ownPctx_;
}

SkSVGLengthContext* SkSVGRenderContext::writableLengthContext() {
  if (!ownLctx_) {
    ownLctx_ = *lctx_;
    lctx_ = &*ownLctx_;
  }
  return &*ownLctx_;
}

void SkSVGRenderContext::applyPresentationAttributes(const SkSVGPresentationAttributes& a, unsigned flags) {
  if (differs(pctx_->fInherited, a)) {
    auto& c = writablePresentationContext()->fInherited;
    inherit(&c.fFill, a.fFill);
    inherit(&c.fFillOpacity, a.fFillOpacity);
    inherit(&c.fFillRule, a.fFillRule);
    inherit(&c.fFontFamily, a.fFontFamily);
    inherit(&c.fFontSize, a.fFontSize);
    inherit(&c.fFontStyle, a.fFontStyle);
    inherit(&c.fFontWeight, a.fFontWeight);
    inherit(&c.fClipRule, a.fClipRule);
    inherit(&c.fStroke, a.fStroke);
    inherit(&c.fStrokeDashOffset, a.fStrokeDashOffset);
    inherit(&c.fStrokeDashArray, a.fStrokeDashArray);
    inherit(&c.fStrokeLineCap, a.fStrokeLineCap);
    inherit(&c.fStrokeLineJoin, a.fStrokeLineJoin);
    inherit(&c.fStrokeMiterLimit, a.fStrokeMiterLimit);
    inherit(&c.fStrokeOpacity, a.fStrokeOpacity);
    inherit(&c.fStrokeWidth, a.fStrokeWidth);
    inherit(&c.fTextAnchor, a.fTextAnchor);
    inherit(&c.fVisibility, a.fVisibility);
    inherit(&c.fColor, a.fColor);
    inherit(&c.fColorInterpolation, a.fColorInterpolation);
    inherit(&c.fColorInterpolationFilters, a.fColorInterpolationFilters);
  }
  // These four act on this node alone and are not handed down as properties. Layers close in
  // reverse order, so the drawn content is filtered first, then masked, clipped and finally faded.
  // The merge above has to come first, because applyOpacity reads the fill and stroke in force.
  if (a.fOpacity.isValue()) applyOpacity(*a.fOpacity, flags, a.fFilter.isValue());
  if (a.fClipPath.isValue()) applyClip(*a.fClipPath);
  if (a.fMask.isValue()) applyMask(*a.fMask);
  if (a.fFilter.isValue()) applyFilter(*a.fFilter);
}

void SkSVGRenderContext::applyOpacity(SkScalar opacity, unsigned flags, bool hasFilter) {
  if (opacity >= 1) return;
  const auto& inh = pctx_->fInherited;
  bool fill = inh.fFill.isValue() && inh.fFill->type() != SkSVGPaint::Type::kNone;
  bool stroke = inh.fStroke.isValue() && inh.fStroke->type() != SkSVGPaint::Type::kNone;
  // A leaf with just a fill or just a stroke needs no layer: its opacity is multiplied into the
  // paint later. With both, fading each separately would let the fill show through the inner half
  // of the stroke, so the node is drawn into a layer and faded as a whole.
  if ((flags & kLeaf) && fill != stroke && !hasFilter) {
    deferredOpacity_ *= opacity;
    return;
  }
  if (!canvas_) return;
  SkPaint layer;
  layer.setAlphaf(std::fmin(std::fmax(opacity, 0.f), 1.f));
  canvas_->saveLayer(nullptr, &layer);
}

void SkSVGRenderContext::applyClip(const SkSVGFuncIRI& clip) {
  if (clip.type() != SkSVGFuncIRI::Type::kIRI) return;
  BorrowedNode node = findNodeById(clip.iri());
  if (!node || node->tag() != SkSVGTag::kClipPath) return;
  SkPath path = static_cast<const SkSVGClipPath*>(node.get())->resolveClip(*this);
  // The clip path is resolved first; the save then lets the destructor remove the clip.
  saveOnce();
  if (canvas_) canvas_->clipPath(path, true);
  // Kept even without a canvas, because SkSVGNode::asPath intersects its result with it.
  clipPath_ = std::move(path);
}

void SkSVGRenderContext::applyMask(const SkSVGFuncIRI& mask) {
  if (mask.type() != SkSVGFuncIRI::Type::kIRI || !canvas_) return;
  BorrowedNode node = findNodeById(mask.iri());
  if (!node || node->tag() != SkSVGTag::kMask) return;
  const auto* m = static_cast<const SkSVGMask*>(node.get());
  SkRect bounds = m->bounds(*this);
  // The first layer receives the mask's drawing. The second, opened on top, receives the node's
  // own content and is combined by kSrcIn, which keeps that content in proportion to the mask's
  // alpha beneath it. Both stay open until the destructor, so everything the node draws lands in
  // the second.
  canvas_->saveLayer(&bounds, nullptr);
  m->renderMask(*this);
  SkPaint srcIn;
  srcIn.setBlendMode(SkBlendMode::kSrcIn);
  canvas_->saveLayer(&bounds, &srcIn);
  canvas_->clipRect(bounds, true);
}

void SkSVGRenderContext::applyFilter(const SkSVGFuncIRI& filter) {
  if (filter.type() != SkSVGFuncIRI::Type::kIRI || !canvas_) return;
  BorrowedNode node = findNodeById(filter.iri());
  if (!node || node->tag() != SkSVGTag::kFilter) return;
  sk_sp<SkImageFilter> graph = static_cast<const SkSVGFilter*>(node.get())->buildFilterDAG(*this);
  // Without a usable graph the node is drawn unfiltered.
  if (!graph) return;
  SkPaint layer;
  layer.setImageFilter(std::move(graph));
  canvas_->saveLayer(nullptr, &layer);
}

// Saves just when nothing has been saved since construction. If a transform or a layer has already
// raised the count, the destructor's restore covers the new change too, and a second save would
// add nothing.
void SkSVGRenderContext::saveOnce() {
  if (canvas_ && canvas_->getSaveCount() == saveCount_) canvas_->save();
}

SkSVGRenderContext::BorrowedNode SkSVGRenderContext::findNodeById(const SkSVGIRI& iri) const {
  if (iri.type() != SkSVGIRI::Type::kLocal) {
    logger::logE("<SVGRenderContext>: non-local iri references not currently supported. iri:%s", iri.iri().c_str());
    return BorrowedNode();
  }
  // With a linked document, the search covers that document's ids and not ids_. An id has to begin
  // with the id of the linked root: for a root "a1", "a1_p" is looked up and "b_p" is refused at
  // once.
  if (linked_ && *linked_) {
    const SkString& rootId = (*linked_)->getRoot()->getId();
    if (std::strncmp(iri.iri().c_str(), rootId.c_str(), rootId.size()) != 0) return BorrowedNode();
    sk_sp<SkSVGNode>* slot = (*linked_)->idMap().find(iri.iri());
    return slot && *slot ? BorrowedNode(slot) : BorrowedNode();
  }
  sk_sp<SkSVGNode>* slot = ids_.find(iri.iri());
  return slot && *slot ? BorrowedNode(slot) : BorrowedNode();
}

// currentColor takes the inherited colour property, or black where none is set.
SkColor SkSVGRenderContext::resolveSvgColor(const SkSVGColor& color) const {
  if (color.type() == SkSVGColor::Type::kCurrentColor) {
    const auto& c = pctx_->fInherited.fColor;
    return c.isValue() ? *c : SK_ColorBLACK;
  }
  return color.color();
}

std::optional<SkPaint> SkSVGRenderContext::commonPaint(const SkSVGPaint& paint, float opacity) const {
  if (paint.type() == SkSVGPaint::Type::kNone) return std::nullopt;
  SkPaint p;
  if (paint.type() == SkSVGPaint::Type::kColor) {
    p.setColor(resolveSvgColor(paint.color()));
  } else {
    // The server starts from an empty set of properties, so it does not inherit those of the shape
    // it paints. The scope is passed on, so its bounding-box units still measure that shape.
    SkSVGPresentationContext fresh;
    SkSVGRenderContext local(canvas_, fontMgr_, resources_, ids_, *lctx_, fresh, scope_, nullptr);
    // A server being resolved (pattern content painted with its own pattern) counts as
    // unresolvable, so it cannot recurse.
    BorrowedNode server = findNodeById(paint.iri());
    if (!server || server->isInUse() || !server->asPaint(local, &p)) p.setColor(resolveSvgColor(paint.color()));
  }
  p.setAntiAlias(true);
  // The alphas multiply: a colour alpha of 0.5, a fill opacity of 0.5 and a deferred opacity of
  // 0.5 give 0.125. The clamp catches values outside 0 to 1, such as a negative opacity.
  p.setAlphaf(std::fmin(std::fmax(p.getAlphaf() * opacity * deferredOpacity_, 0.f), 1.f));
  return p;
}

std::optional<SkPaint> SkSVGRenderContext::fillPaint() const {
  const auto& inh = pctx_->fInherited;
  // An unset fill gives no paint, just like an explicit none; callers have to test the optional.
  if (!inh.fFill.isValue()) return std::nullopt;
  auto p = commonPaint(*inh.fFill, inh.fFillOpacity.isValue() ? *inh.fFillOpacity : 1);
  if (p) p->setStyle(SkPaint::kFill_Style);
  return p;
}

std::optional<SkPaint> SkSVGRenderContext::strokePaint() const {
  const auto& inh = pctx_->fInherited;
  if (!inh.fStroke.isValue()) return std::nullopt;
  auto p = commonPaint(*inh.fStroke, inh.fStrokeOpacity.isValue() ? *inh.fStrokeOpacity : 1);
  if (!p) return p;
  using T = SkSVGLengthContext::LengthType;
  p->setStyle(SkPaint::kStroke_Style);
  p->setStrokeWidth(inh.fStrokeWidth.isValue() ? lctx_->resolve(*inh.fStrokeWidth, T::kOther) : 1);
  // An unset cap is drawn round, while a set value other than round or square becomes butt.
  SkSVGLineCap cap = inh.fStrokeLineCap.isValue() ? *inh.fStrokeLineCap : SkSVGLineCap::kRound;
  p->setStrokeCap(cap == SkSVGLineCap::kRound    ? SkPaint::kRound_Cap
                  : cap == SkSVGLineCap::kSquare ? SkPaint::kSquare_Cap
                                                 : SkPaint::kButt_Cap);
  auto join = inh.fStrokeLineJoin.isValue() ? inh.fStrokeLineJoin->type() : SkSVGLineJoin::Type::kMiter;
  p->setStrokeJoin(join == SkSVGLineJoin::Type::kRound   ? SkPaint::kRound_Join
                   : join == SkSVGLineJoin::Type::kBevel ? SkPaint::kBevel_Join
                                                         : SkPaint::kMiter_Join);
  if (inh.fStrokeMiterLimit.isValue()) p->setStrokeMiter(*inh.fStrokeMiterLimit);
  if (inh.fStrokeDashArray.isValue() && inh.fStrokeDashArray->type() == SkSVGDashArray::Type::kDashArray) {
    const auto& dashes = inh.fStrokeDashArray->dashArray();
    std::vector<SkScalar> intervals;
    for (const SkSVGLength& l : dashes) intervals.push_back(lctx_->resolve(l, T::kOther));
    // SkDashPathEffect needs an even number of intervals, so an odd list is repeated once: 5, 3, 2
    // becomes 5, 3, 2, 5, 3, 2. The size is read beforehand because the vector grows inside the
    // loop.
    if (intervals.size() % 2 == 1) {
      size_t n = intervals.size();
      for (size_t i = 0; i < n; ++i) intervals.push_back(intervals[i]);
    }
    SkScalar phase = inh.fStrokeDashOffset.isValue() ? lctx_->resolve(*inh.fStrokeDashOffset, T::kOther) : 0;
    p->setPathEffect(SkDashPathEffect::Make(intervals.data(), int(intervals.size()), phase));
  }
  return p;
}

SkSVGRenderContext::OBBTransform SkSVGRenderContext::transformForCurrentOBB(SkSVGObjectBoundingBoxUnits units) const {
  // User-space units, or a context without a scope node, give the identity: offset 0 and scale 1.
  if (units.type() == SkSVGObjectBoundingBoxUnits::Type::kUserSpaceOnUse || !scope_.fNode || !scope_.fCtx)
    return {{0, 0}, {1, 1}};
  SkRect box = scope_.fNode->objectBoundingBox(*scope_.fCtx);
  return {{box.fLeft, box.fTop}, {box.width(), box.height()}};
}

// For bounding-box units, lengths are first resolved against a 1 by 1 area, so that percentages
// become fractions, and are then mapped onto the box. With a box at left 20 and 200 wide, x 10%
// and width 50% give a left edge of 0.1 * 200 + 20 = 40 and a width of 100. In user space the
// lengths resolve against the current length context and pass through unchanged.
SkRect SkSVGRenderContext::resolveOBBRect(const SkSVGLength& x, const SkSVGLength& y, const SkSVGLength& w,
                                          const SkSVGLength& h, SkSVGObjectBoundingBoxUnits units) const {
  bool obb = units.type() == SkSVGObjectBoundingBoxUnits::Type::kObjectBoundingBox;
  SkSVGLengthContext unit(SkSize::Make(1, 1), 90);
  SkRect r = (obb ? unit : *lctx_).resolveRect(x, y, w, h);
  OBBTransform t = transformForCurrentOBB(units);
  return SkRect::MakeXYWH(t.scale.fX * r.fLeft + t.offset.fX, t.scale.fY * r.fTop + t.offset.fY,
                          t.scale.fX * r.width(), t.scale.fY * r.height());
}
