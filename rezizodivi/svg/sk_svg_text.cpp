/*
 * Lays out SVG text and delivers it as positioned glyph blobs to a callback, so that drawing,
 * measuring and outlining share one layout. An element walks its children with an
 * SkSVGTextContext; literals pass their characters to shapeFragment, which buffers them with their
 * adjustments and sends them through SkShaper. The shaped runs collect in a chunk until an
 * absolute x or y, or the context's destructor, makes flushChunk place the glyphs and call the
 * callback. Results are thus complete only once the context is gone. Nested elements stack their
 * position lists through posResolver_.
 */
#include "rezizodivi/svg/sk_svg_text.h"

#include <cstring>

#include "platform/gfx/core/sk_utf.h"
#include "rezizodivi/svg/sk_svg_attribute_parser.h"
#include "rezizodivi/svg/sk_svg_font.h"
#include "rezizodivi/svg/sk_svg_render_context.h"

namespace {

using LT = SkSVGLengthContext::LengthType;
constexpr float kDegToRad = 0.017453292f;

// INFINITY stands for a value that was not given, which leaves 0 free to be a real position.
bool present(float v) { return v != INFINITY; }

// Order and length are kept, because the resolver later uses the index in the list as the
// character's index within the element.
std::vector<float> resolveAll(const std::vector<SkSVGLength>& lengths, const SkSVGLengthContext& lctx, LT type) {
  std::vector<float> out;
  out.reserve(lengths.size());
  for (const auto& l : lengths) out.push_back(lctx.resolve(l, type));
  return out;
}

}  // namespace

// ---- elements ----

bool SkSVGTextContainer::parseAndSetAttribute(const char* name, const char* value) {
  if (SkSVGTextFragment::parseAndSetAttribute(name, value)) return true;
  if (!name || !value) return false;
  // One loop serves the four lists that share a syntax.
  for (auto [attr, field] : {std::pair{"x", &x_}, std::pair{"y", &y_}, std::pair{"dx", &dx_}, std::pair{"dy", &dy_}}) {
    if (std::strcmp(name, attr) != 0) continue;
    std::vector<SkSVGLength> list;
    // Parsing goes into a local list, so a failure leaves the element's earlier list untouched.
    if (!SkSVGAttributeParser(value).parse(&list)) return false;
    *field = std::move(list);
    return true;
  }
  if (std::strcmp(name, "rotate") == 0) {
    std::vector<SkScalar> list;
    if (!SkSVGAttributeParser(value).parse(&list)) return false;
    rotate_ = std::move(list);
    return true;
  }
  if (std::strcmp(name, "xml:space") == 0) {
    // The comma stores the mode and then returns true.
    if (std::strcmp(value, "default") == 0) return xmlSpace_ = SkSVGXmlSpace::kDefault, true;
    if (std::strcmp(value, "preserve") == 0) return xmlSpace_ = SkSVGXmlSpace::kPreserve, true;
    return false;
  }
  return false;
}

void SkSVGTextContainer::appendChild(const sk_sp<SkSVGNode>& node) {
  if (!node) return;
  SkSVGTag t = node->tag();
  // The cast below relies on this test: a tag may be added here only if its class derives from
  // SkSVGTextFragment. Children with other tags are dropped without notice. SkSafeRef adds the
  // reference that the new sk_sp takes over.
  if (t == SkSVGTag::kTextLiteral || t == SkSVGTag::kTextPath || t == SkSVGTag::kTSpan)
    children_.push_back(sk_sp<SkSVGTextFragment>(SkSafeRef(static_cast<SkSVGTextFragment*>(node.get()))));
}

void SkSVGTextContainer::onShapeText(const SkSVGRenderContext& ctx, SkSVGTextContext* tctx, SkSVGXmlSpace) const {
  // Must stay alive for the whole loop. The current character index becomes its offset, so the
  // first x of this element belongs to the first character found inside it and not to the first of
  // the whole text.
  SkSVGTextContext::ScopedPosResolver resolver(*this, ctx.lengthContext(), tctx, tctx->currentCharIndex());
  for (const auto& child : children_) {
    // Each child prepares its own copy, so its attributes do not leak into its siblings. The
    // container's own xmlSpace_ is passed down, which is why the mode handed in has no name.
    SkSVGRenderContext local(ctx);
    if (child->prepareForShaping(&local)) child->onShapeText(local, tctx, xmlSpace_);
  }
}

bool SkSVGTextPath::parseAndSetAttribute(const char* name, const char* value) {
  return SkSVGTextContainer::parseAndSetAttribute(name, value) ||
         SkSVGAttributeParser::parseNamed("xlink:href", name, value, &href_) ||
         SkSVGAttributeParser::parseNamed("startOffset", name, value, &startOffset_);
}

void SkSVGTextPath::onShapeText(const SkSVGRenderContext& ctx, SkSVGTextContext* parent, SkSVGXmlSpace xs) const {
  // Text on a path gets a context, and so a chunk, of its own and shares just the callback with
  // its parent. Its last chunk goes out when own is destroyed at the end of this function, and the
  // parent's position does not move.
  SkSVGTextContext own(ctx, parent->callback(), this);
  SkSVGTextContainer::onShapeText(ctx, &own, xs);
}

void SkSVGTextLiteral::onShapeText(const SkSVGRenderContext& ctx, SkSVGTextContext* tctx, SkSVGXmlSpace xs) const {
  tctx->shapeFragment(text_, ctx, xs);
}

void SkSVGText::onRender(const SkSVGRenderContext& ctx) const {
  auto draw = [](const SkSVGRenderContext& c, const sk_sp<SkTextBlob>& blob, const SkPaint* fill, const SkPaint* stroke) {
    if (!c.canvas()) return;
    // Drawn at (0, 0) because the glyph transforms already hold the positions. The fill goes first
    // so that the stroke lies on top of it.
    if (fill) c.canvas()->drawTextBlob(blob, 0, 0, *fill);
    if (stroke) c.canvas()->drawTextBlob(blob, 0, 0, *stroke);
  };
  // The last chunk is drawn by this object's destructor, after onShapeText has returned.
  SkSVGTextContext tctx(ctx, draw);
  onShapeText(ctx, &tctx, getXmlSpace());
}

SkRect SkSVGText::onObjectBoundingBox(const SkSVGRenderContext& ctx) const {
  SkRect box = SkRect::MakeEmpty();
  auto measure = [&box](const SkSVGRenderContext&, const sk_sp<SkTextBlob>& blob, const SkPaint*, const SkPaint*) {
    for (const auto& run : blob->runs()) {
      std::vector<SkRect> bounds(run.glyphs.size());
      run.font.getBounds(run.glyphs.data(), int(run.glyphs.size()), bounds.data(), nullptr);
      for (size_t i = 0; i < bounds.size(); ++i) {
        // Glyphs with no ink, such as spaces, add nothing to the box.
        if (bounds[i].isEmpty()) continue;
        SkRect mapped = run.glyphMatrix(i).mapRect(bounds[i]);
        // A glyph that ran off its text path has an infinite position, which would spoil the whole
        // box.
        if (mapped.isFinite()) box.join(mapped);
      }
    }
  };
  {
    // Lives in a scope of its own because its destructor delivers the last chunk; if box were
    // returned while it still existed, that text would be left out.
    SkSVGTextContext tctx(ctx, measure);
    onShapeText(ctx, &tctx, getXmlSpace());
  }
  return box;
}

SkPath SkSVGText::onAsPath(const SkSVGRenderContext& ctx) const {
  SkPath path;
  auto outline = [&path](const SkSVGRenderContext&, const sk_sp<SkTextBlob>& blob, const SkPaint*, const SkPaint*) {
    for (const auto& run : blob->runs()) {
      for (size_t i = 0; i < run.glyphs.size(); ++i) {
        SkMatrix m = run.glyphMatrix(i);
        if (!m.isFinite()) continue;
        SkPath glyph;
        // getPath gives false for a glyph that has no outline, such as a bitmap one.
        if (!run.font.getPath(run.glyphs[i], &glyph)) continue;
        glyph.transform(m);
        if (glyph.isFinite()) path.addPath(glyph);
      }
    }
  };
  {
    // Scoped for the same reason as in onObjectBoundingBox: path is complete only after the
    // destructor has run.
    SkSVGTextContext tctx(ctx, outline);
    onShapeText(ctx, &tctx, getXmlSpace());
  }
  // Has to follow the scope above, or the last chunk's glyphs would miss the mapping.
  mapToParent(&path);
  return path;
}

// ---- position resolver ----

SkSVGTextContext::ScopedPosResolver::ScopedPosResolver(const SkSVGTextContainer& container,
                                                       const SkSVGLengthContext& lctx, SkSVGTextContext* tctx,
                                                       size_t charIndexOffset)
    : tctx_(tctx),
      parent_(tctx->posResolver_),
      offset_(charIndexOffset),
      x_(resolveAll(container.getX(), lctx, LT::kHorizontal)),
      y_(resolveAll(container.getY(), lctx, LT::kVertical)),
      dx_(resolveAll(container.getDx(), lctx, LT::kHorizontal)),
      dy_(resolveAll(container.getDy(), lctx, LT::kVertical)),
      rotate_(container.getRotate()) {
  // Makes this the innermost resolver; the destructor puts the parent back. Resolvers must
  // therefore end in the reverse order of their creation, as local variables do.
  tctx_->posResolver_ = this;
}

SkSVGTextContext::ScopedPosResolver::~ScopedPosResolver() { tctx_->posResolver_ = parent_; }

SkSVGTextContext::PosAttrs SkSVGTextContext::ScopedPosResolver::resolve(size_t charIndex) {
  PosAttrs result;
  // Characters before this element, or past the point where the lists ran out, get no values.
  if (charIndex >= lastPosIndex_ || charIndex < offset_) return result;
  size_t local = charIndex - offset_;
  // The parent is asked just when one of the own lists has no entry for this character; what the
  // element does specify then overrides the parent's answer.
  bool complete = local < x_.size() && local < y_.size() && local < dx_.size() && local < dy_.size() &&
                  local < rotate_.size();
  if (!complete && parent_) result = parent_->resolve(charIndex);
  if (local < x_.size()) result.x = x_[local];
  if (local < y_.size()) result.y = y_[local];
  if (local < dx_.size()) result.dx = dx_[local];
  if (local < dy_.size()) result.dy = dy_[local];
  // The last angle repeats for the characters after it, marked as implicit. With "10 20" the third
  // character gets an implicit 20; an explicit 45 from an ancestor for that character is kept,
  // while an ancestor's own repeated angle is replaced by 20.
  if (!rotate_.empty()) {
    if (local < rotate_.size()) {
      result.rotate = rotate_[local];
      result.implicitRotate = false;
    } else if (!present(result.rotate) || result.implicitRotate) {
      result.rotate = rotate_.back();
      result.implicitRotate = true;
    }
  }
  // The lists are filled from the front, so once a character finds nothing, later ones cannot find
  // anything either and the search can stop here.
  if (!present(result.x) && !present(result.y) && !present(result.dx) && !present(result.dy) && !present(result.rotate))
    lastPosIndex_ = charIndex;
  return result;
}

// ---- text context ----

float SkSVGTextContext::alignmentFactor(const SkSVGRenderContext& ctx) {
  // The factor multiplies the chunk's total advance: for an advance of 80, middle shifts the text
  // by -40 and end by -80. An unset anchor acts like start.
  const auto& anchor = ctx.presentationContext().fInherited.fTextAnchor;
  if (!anchor.isValue()) return 0;
  switch (anchor->type()) {
    case SkSVGTextAnchor::Type::kMiddle: return -0.5f;
    case SkSVGTextAnchor::Type::kEnd: return -1;
    default: return 0;
  }
}

SkSVGTextContext::SkSVGTextContext(const SkSVGRenderContext& ctx, ShapedTextCallback callback,
                                   const SkSVGTextPath* textPath)
    : ctx_(ctx),
      callback_(std::move(callback)),
      shaper_(SkShaper::Make(ctx.fontMgr() ? ctx.fontMgr() : SkFontMgr::RefDefault())),
      chunkAlignmentFactor_(alignmentFactor(ctx)) {
  if (!textPath) return;
  onPath_ = true;
  auto target = ctx.findNodeById(textPath->getHref());
  // A path naming the text being laid out (or what contains it) counts as missing.
  if (target && !target->isInUse()) {
    // The false keeps open contours open, so the gap between their last and first point does not
    // count as length.
    SkContourMeasureIter iter(target->asPath(ctx), false, 1);
    while (auto contour = iter.next()) {
      // The length must be read before the contour is moved away, which empties the pointer.
      pathLength_ += contour->length();
      contours_.push_back(std::move(contour));
    }
  }
  const SkSVGLength& start = textPath->getStartOffset();
  // A percentage refers to the path's total length and not to the viewport: 25% of a path 400 long
  // starts the text at 100. This is why the contours are measured first.
  chunkPos_.fX = start.unit() == SkSVGLength::Unit::kPercentage ? start.value() * pathLength_ / 100
                                                                 : ctx.lengthContext().resolve(start, LT::kHorizontal);
}

// Sends out whatever the last fragments left in the chunk.
SkSVGTextContext::~SkSVGTextContext() { flushChunk(ctx_); }

void SkSVGTextContext::shapeFragment(const SkString& text, const SkSVGRenderContext& ctx, SkSVGXmlSpace xs) {
  // Remembered for runBuffer, which stamps them on each run, because one chunk can hold fragments
  // with different paints.
  currentFill_ = ctx.fillPaint();
  currentStroke_ = ctx.strokePaint();
  const auto& inh = ctx.presentationContext().fInherited;
  SkFont font = SkSVGResolveFont(ctx, inh.fFontFamily.isValue() ? *inh.fFontFamily : SkSVGFontFamily(),
                                 inh.fFontWeight.isValue() ? *inh.fFontWeight : SkSVGFontWeight(SkSVGFontWeight::Type::kNormal),
                                 inh.fFontStyle.isValue() ? *inh.fFontStyle : SkSVGFontStyle(),
                                 inh.fFontSize.isValue() ? *inh.fFontSize : SkSVGFontSize(SkSVGLength(24)));
  // These settings keep advances proportional to the font size and glyphs at their exact
  // fractional positions, so that measuring, outlining and drawing agree at any scale.
  font.setHinting(SkFontHinting::kNone);
  font.setSubpixel(true);
  font.setLinearMetrics(true);
  font.setBaselineSnap(false);
  font.setEdging(SkFont::Edging::kAntiAlias);

  const char* p = text.c_str();
  const char* end = p + text.size();
  while (p < end) {
    SkUnichar c = SkUTF::NextUTF8(&p, end);
    if (c < 0) break;  // the rest of this character data is dropped
    // Newlines vanish, tabs become spaces and a series of spaces shrinks to one: "a", newline, two
    // spaces, "b" gives "a b". prevCharSpace_ outlives the call, so this also works across
    // fragments. Dropped characters skip the position lookup below and use up no index.
    if (xs == SkSVGXmlSpace::kDefault) {
      if (c == '\n') continue;
      if (c == '\t') c = ' ';
      if (c == ' ' && prevCharSpace_) continue;
    } else if (c == '\n' || c == '\t') {
      c = ' ';
    }
    // The index counts kept characters, not bytes, and runs on through all fragments of this
    // context.
    PosAttrs pos = posResolver_ ? posResolver_->resolve(currentCharIndex_) : PosAttrs();
    ++currentCharIndex_;
    if (present(pos.x) || present(pos.y)) {
      // An absolute position starts a new chunk. The buffered text must first be shaped into runs
      // and then flushed at the old position; a coordinate that is not given stays where the flush
      // left it, at the end of the previous chunk.
      shapePendingBuffer(font);
      flushChunk(ctx);
      if (present(pos.x)) chunkPos_.fX = pos.x;
      if (present(pos.y)) chunkPos_.fY = pos.y;
    }
    char utf8[4];
    size_t n = SkUTF::ToUTF8(c, utf8);
    PositionAdjustment adjustment;
    adjustment.offset = {present(pos.dx) ? pos.dx : 0, present(pos.dy) ? pos.dy : 0};
    // Offsets add up, since dx and dy also move everything after their character: dx "5 3" shifts
    // the first by 5 and the second by 8. Rotation is not accumulated.
    if (!shapeAdjustments_.empty()) adjustment.offset += shapeAdjustments_.back().offset;
    adjustment.rotation = present(pos.rotate) ? pos.rotate * kDegToRad : 0;
    shapeBuffer_.append(utf8, n);
    // One entry per byte, because the shaper reports clusters as byte offsets. The buffer and this
    // list must keep the same length.
    shapeAdjustments_.insert(shapeAdjustments_.end(), n, adjustment);
    prevCharSpace_ = c == ' ';
  }
  // The next fragment may have another font or other paints, so nothing stays buffered past this
  // call; the shaped runs do stay in the chunk.
  shapePendingBuffer(font);
}

void SkSVGTextContext::shapePendingBuffer(const SkFont& font) {
  if (!shapeBuffer_.empty()) {
    // The unlimited width keeps the text on one line, and true asks for left to right. The shaper
    // calls back into runBuffer and commitRunBuffer on this object.
    shaper_->shape(shapeBuffer_.data(), shapeBuffer_.size(), font, true, SK_ScalarMax, this);
    // The buffer's last offset moves what follows; added once for the buffer, whatever
    // number of runs it was shaped into.
    chunkAdvance_ += shapeAdjustments_.back().offset;
  }
  shapeBuffer_.clear();
  shapeAdjustments_.clear();
}

SkShaper::RunHandler::Buffer SkSVGTextContext::runBuffer(const RunInfo& info) {
  RunRec run;
  run.font = info.fFont;
  run.fill = currentFill_;
  run.stroke = currentStroke_;
  run.glyphCount = info.glyphCount;
  run.glyphs.assign(info.glyphCount, 0);
  run.positions.assign(info.glyphCount, {0, 0});
  run.adjustments.assign(info.glyphCount, {});
  run.advance = info.fAdvance;
  runs_.push_back(std::move(run));
  // Shared by all runs and overwritten by each, so commitRunBuffer has to read it before the next
  // run begins.
  if (clusters_.size() < info.glyphCount) clusters_.resize(info.glyphCount);
  // The pointers are taken from the stored run, not from the local one that was moved.
  // chunkAdvance_ is passed as the origin, so that this run starts where the previous one ended.
  RunRec& r = runs_.back();
  return {r.glyphs.data(), r.positions.data(), nullptr, clusters_.data(), chunkAdvance_};
}

void SkSVGTextContext::commitRunBuffer(const RunInfo& info) {
  RunRec& run = runs_.back();
  for (size_t i = 0; i < run.glyphCount; ++i) {
    // The byte at which the glyph's cluster starts leads to its adjustment. In "éa" the first
    // letter takes bytes 0 and 1, so the glyph of "a" reads entry 2.
    size_t byte = clusters_[i];
    if (byte < shapeAdjustments_.size()) run.adjustments[i] = shapeAdjustments_[byte];
  }
  chunkAdvance_ += info.fAdvance;
}

SkMatrix SkSVGTextContext::pathMatrixAt(float distance) const {
  if (distance >= 0) {
    for (const auto& contour : contours_) {
      // Walks the contours as if joined end to end: with lengths 100 and 50, distance 120 is 20
      // into the second. A distance equal to the full length is already past the end.
      if (contour->length() > distance) {
        SkMatrix m;
        if (!contour->getMatrix(distance, &m)) m = SkMatrix();
        return m;
      }
      distance -= contour->length();
    }
  }
  // Out of sight: nothing draws there.
  return SkMatrix::Translate(INFINITY, INFINITY);
}

SkRSXform SkSVGTextContext::glyphTransform(const RunRec& run, size_t i) const {
  const PositionAdjustment& a = run.adjustments[i];
  // The anchor shift needs the advance of the whole chunk, so this may run only when the chunk is
  // complete.
  SkPoint pos = chunkPos_ + run.positions[i] + a.offset + SkVector{chunkAdvance_.fX * chunkAlignmentFactor_,
                                                                   chunkAdvance_.fY * chunkAlignmentFactor_};
  if (!onPath_) return SkRSXform::Make(std::cos(a.rotation), std::sin(a.rotation), pos.fX, pos.fY);
  SkScalar w;
  run.font.getWidths(&run.glyphs[i], 1, &w);
  // The glyph's middle, not its left edge, is set on the path: at x = 40 with width 10 it samples
  // the path at 45 and shifts back by 5. Read from the right, the glyph is turned, moved by half
  // its width and its dy, then placed and turned along the path.
  SkMatrix m = SkMatrix::Concat(pathMatrixAt(pos.fX + w / 2),
                                SkMatrix::Concat(SkMatrix::Translate(-w / 2, a.offset.fY), SkMatrix::RotateDeg(a.rotation / kDegToRad)));
  // An SkRSXform holds rotation, scale and translation only, so the matrix's first column and its
  // translation are enough.
  return SkRSXform::Make(m.getScaleX(), m.getSkewY(), m.getTranslateX(), m.getTranslateY());
}

void SkSVGTextContext::flushChunk(const SkSVGRenderContext& ctx) {
  for (const RunRec& run : runs_) {
    SkTextBlobBuilder builder;
    const auto& buffer = builder.allocRunRSXform(run.font, int(run.glyphCount));
    for (size_t i = 0; i < run.glyphCount; ++i) {
      buffer.glyphs[i] = run.glyphs[i];
      buffer.xforms()[i] = glyphTransform(run, i);
    }
    // make() returns null for a run without glyphs, and the callback is then not called.
    if (auto blob = builder.make())
      callback_(ctx, blob, run.fill ? &*run.fill : nullptr, run.stroke ? &*run.stroke : nullptr);
  }
  // The next chunk continues where this one ended, unless the caller then sets an absolute
  // position. The advance must be added before it is reset.
  chunkPos_ += chunkAdvance_;
  chunkAdvance_ = {0, 0};
  // Taken from the context passed in, so the anchor of the fragment that starts the next chunk
  // applies to that chunk.
  chunkAlignmentFactor_ = alignmentFactor(ctx);
  runs_.clear();
}
