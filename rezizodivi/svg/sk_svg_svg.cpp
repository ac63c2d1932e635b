/*
 * Sets up the coordinate system of an svg element. Attributes are parsed and stored first; at
 * render time onPrepareToRender asks viewportTransform for a content matrix and a viewport size,
 * and that in turn uses ComputeViewboxMatrix when there is a view box. The results go into the
 * canvas and the length context before the base class prepares the node, so children draw and
 * resolve percentages in the new system. Camera, creation time and background are just stored
 * here.
 */
#include "rezizodivi/svg/sk_svg_svg.h"

#include <cstdlib>
#include <cstring>

#include "rezizodivi/svg/sk_svg_attribute_parser.h"
#include "rezizodivi/svg/sk_svg_render_context.h"

bool SkSVGSVG::parseAndSetAttribute(const char* name, const char* value) {
  if (SkSVGNode::parseAndSetAttribute(name, value)) return true;
  if (!name || !value) return false;
  if (std::strcmp(name, "camera") == 0) {
    SkMatrix m;
    // Parsed into a local, so text that does not parse leaves the previous camera in place.
    if (SkSVGAttributeParser(value).parse(&m)) camera_ = m;
    return true;
  }
  if (std::strcmp(name, "createUnixTime") == 0) {
    SkTLazy<SkString> text = SkSVGAttributeParser::parse<SkString>(value);
    // strtoll stops at the first character that is not a digit: "123abc" gives 123, and text with
    // no leading number gives 0.
    if (text.isValid()) createTime_ = std::strtoll(text->c_str(), nullptr, 10);
    return true;
  }
  return false;
}

SkSize SkSVGSVG::intrinsicSize(const SkSVGLengthContext& lctx) const {
  if (width_.unit() == SkSVGLength::Unit::kPercentage || height_.unit() == SkSVGLength::Unit::kPercentage)
    return SkSize::Make(0, 0);
  return SkSize::Make(lctx.resolve(width_, SkSVGLengthContext::LengthType::kHorizontal),
                      lctx.resolve(height_, SkSVGLengthContext::LengthType::kVertical));
}

bool SkSVGSVG::viewportTransform(const SkSVGLengthContext& lctx, SkMatrix* content, SkSize* viewport) const {
  // An outermost root sits at the origin whatever its x and y say.
  SkSVGLength x = type_ == Type::kInner ? x_ : SkSVGLength(0);
  SkSVGLength y = type_ == Type::kInner ? y_ : SkSVGLength(0);
  SkRect port = lctx.resolveRect(x, y, width_, height_);
  *content = SkMatrix::Translate(port.fLeft, port.fTop);
  *viewport = SkSize::Make(port.width(), port.height());
  // With an empty port there is nothing to scale onto, so the view box is not looked at and the
  // viewport stays empty.
  if (port.width() > 0 && port.height() > 0 && viewBox_.isValid()) {
    const SkRect& box = *viewBox_;
    // Written as negated comparisons so that a NaN edge counts as empty too.
    if (!(box.fRight > box.fLeft) || !(box.fBottom > box.fTop)) return false;
    *viewport = SkSize::Make(box.width(), box.height());
    // preConcat makes the view box mapping act first and the move to the port's origin second; the
    // other order would scale the origin as well.
    content->preConcat(ComputeViewboxMatrix(box, port, par_));
  }
  return true;
}

SkMatrix ComputeViewboxMatrix(const SkRect& box, const SkRect& port, SkSVGPreserveAspectRatio par) {
  if (!(box.fRight > box.fLeft) || !(box.fBottom > box.fTop) || !(port.fRight > port.fLeft) ||
      !(port.fBottom > port.fTop))
    return SkMatrix::Scale(0, 0);
  SkScalar sx = port.width() / box.width(), sy = port.height() / box.height();
  SkScalar fx, fy;
  // Tested ahead of kNone, so it wins over it. A 100 by 100 box on a 300 by 200 port keeps its
  // size, and the alignment below places it in the spare room.
  if (par.fScale == SkSVGPreserveAspectRatio::kFidelity && sx > 1 && sy >= 1) {
    fx = fy = 1;  // never enlarged
  } else if (par.fAlign == SkSVGPreserveAspectRatio::kNone) {
    fx = sx;
    fy = sy;
  } else {
    // Slice takes the larger ratio, so the box covers the port and may overflow it; otherwise the
    // smaller one makes it fit inside.
    fx = fy = par.fScale == SkSVGPreserveAspectRatio::kSlice ? std::max(sx, sy) : std::min(sx, sy);
  }
  static constexpr SkScalar kAlign[4] = {0, 0.5f, 1, 0};
  // The two lowest bits of fAlign choose the horizontal place and the next two the vertical one.
  // Two bits can also give 3, hence the fourth entry in kAlign.
  int h = par.fAlign & 3, v = (par.fAlign >> 2) & 3;
  // Spare room times the alignment, less the scaled box origin. A box 100 wide starting at x = 10,
  // on a port 200 wide at scale 1 and centred, gives 100 * 0.5 - 10 = 40, so its left edge lands
  // at 50.
  SkScalar tx = (port.width() - box.width() * fx) * kAlign[h] - box.fLeft * fx;
  SkScalar ty = (port.height() - box.height() * fy) * kAlign[v] - box.fTop * fy;
  return SkMatrix::Translate(tx, ty) * SkMatrix::Scale(fx, fy);
}

void SkSVGSVG::onSetAttribute(SkSVGAttribute attr, const SkSVGValue& value) {
  using T = SkSVGValue::Type;
  // In each case a null result from as() leaves the field as it was.
  switch (attr) {
    case SkSVGAttribute::kBackgroundColor:
      if (const SkColor* c = value.as<SkColor>(T::kColor)) setBackgroundColor(*c);
      break;
    case SkSVGAttribute::kX:
      if (const SkSVGLength* l = value.as<SkSVGLength>(T::kLength)) x_ = *l;
      break;
    case SkSVGAttribute::kY:
      if (const SkSVGLength* l = value.as<SkSVGLength>(T::kLength)) y_ = *l;
      break;
    case SkSVGAttribute::kWidth:
      if (const SkSVGLength* l = value.as<SkSVGLength>(T::kLength)) width_ = *l;
      break;
    case SkSVGAttribute::kHeight:
      if (const SkSVGLength* l = value.as<SkSVGLength>(T::kLength)) height_ = *l;
      break;
    case SkSVGAttribute::kViewBox:
      if (const SkRect* r = value.as<SkRect>(T::kViewBox)) viewBox_.set(*r);
      break;
    case SkSVGAttribute::kPreserveAspectRatio:
      if (const auto* p = value.as<SkSVGPreserveAspectRatio>(T::kPreserveAspectRatio)) par_ = *p;
      break;
    default:
      SkSVGContainer::onSetAttribute(attr, value);
      break;
  }
}

bool SkSVGSVG::onPrepareToRender(SkSVGRenderContext* ctx) const {
  SkMatrix content;
  SkSize viewport;
  // Has to run before the length context is changed below, because the element's own width and
  // height refer to the outer viewport.
  if (!viewportTransform(ctx->lengthContext(), &content, &viewport)) return false;
  if (!content.isIdentity()) {
    // The canvas state must be saved before the matrix is changed, or the change would carry over
    // to whatever is drawn after this element.
    ctx->saveOnce();
    if (ctx->canvas()) ctx->canvas()->concat(content);
  }
  // With a view box this is the box's size, so 50% inside a box 100 wide means 50 user units,
  // whatever the size on screen.
  if (!(viewport == ctx->lengthContext().viewPort())) ctx->writableLengthContext()->setViewPort(viewport);
  return SkSVGTransformableNode::onPrepareToRender(ctx);
}
