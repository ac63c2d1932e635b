/*
 * Turns referenced content into something the drawing code can use: clip paths and markers give
 * outlines, and masks are painted into a layer. Attribute text goes to the base class first, then
 * to the element's own fields, and stops at the first taker. The fields are combined with a render
 * context only when resolveClip, bounds, renderMask or onAsPath is called.
 */
#include "rezizodivi/svg/sk_svg_clip_path.h"

#include <cstring>

#include "platform/gfx/raster/sk_shader.h"
#include "rezizodivi/svg/sk_svg_attribute_parser.h"
#include "rezizodivi/svg/sk_svg_render_context.h"
#include "rezizodivi/svg/sk_svg_svg.h"

namespace {
template <typename T>
bool setIf(const char* expected, const char* name, const char* value, T* field) {
  return SkSVGAttributeParser::parseNamed(expected, name, value, field);
}
}  // namespace

bool SkSVGClipPath::parseAndSetAttribute(const char* name, const char* value) {
  return SkSVGNode::parseAndSetAttribute(name, value) || setIf("clipPathUnits", name, value, &units_);
}

SkPath SkSVGClipPath::resolveClip(const SkSVGRenderContext& ctx) const {
  SkPath path = asPath(ctx);
  SkSVGRenderContext::OBBTransform t = ctx.transformForCurrentOBB(units_);
  SkMatrix m = SkMatrix::Translate(t.offset.fX, t.offset.fY);
  // preScale puts the scale ahead of the offset. With scale (100, 50) and offset (10, 20), the
  // point (0.5, 0.5) goes to (50, 25) and then to (60, 45).
  m.preScale(t.scale.fX, t.scale.fY);
  path.transform(m);
  return path;
}

bool SkSVGMask::parseAndSetAttribute(const char* name, const char* value) {
  return SkSVGNode::parseAndSetAttribute(name, value) || setIf("x", name, value, &x_) ||
         setIf("y", name, value, &y_) || setIf("width", name, value, &width_) ||
         setIf("height", name, value, &height_) || setIf("maskUnits", name, value, &units_) ||
         setIf("maskContentUnits", name, value, &contentUnits_);
}

SkRect SkSVGMask::bounds(const SkSVGRenderContext& ctx) const {
  return ctx.resolveOBBRect(x_, y_, width_, height_, units_);
}

void SkSVGMask::renderMask(const SkSVGRenderContext& ctx) const {
  SkSVGRenderContext local(ctx);
  // Only the mask's attributes and transform are wanted here: "display" does not apply to a
  // mask, which is referenced, never drawn where it stands.
  SkSVGTransformableNode::onPrepareToRender(&local);
  if (!local.canvas()) return;
  sk_sp<SkColorFilter> filter = SkLumaColorFilter::Make();
  const auto& ci = local.presentationContext().fInherited.fColorInterpolation;
  // Compose runs its second filter first, so the colours are made linear before their luminance is
  // taken.
  if (ci.isValue() && *ci == SkSVGColorspace::kLinearRGB)
    filter = SkColorFilters::Compose(std::move(filter), SkColorFilters::SRGBToLinearGamma());
  SkPaint layer;
  layer.setColorFilter(std::move(filter));
  local.canvas()->saveLayer(nullptr, &layer);
  // Read from ctx as the caller passed it, since the mask's own attributes may have changed local.
  // The layer is already open, so the shift and scale act inside it.
  SkSVGRenderContext::OBBTransform t = ctx.transformForCurrentOBB(contentUnits_);
  local.canvas()->translate(t.offset.fX, t.offset.fY);
  local.canvas()->scale(t.scale.fX, t.scale.fY);
  for (const auto& child : children())
    if (child) child->render(local);
}

bool SkSVGMarker::parseAndSetAttribute(const char* name, const char* value) {
  if (SkSVGNode::parseAndSetAttribute(name, value)) return true;
  if (setIf("markerWidth", name, value, &markerWidth_) || setIf("markerHeight", name, value, &markerHeight_) ||
      setIf("refX", name, value, &refX_) || setIf("refY", name, value, &refY_))
    return true;
  if (std::strcmp(name, "viewBox") == 0) {
    SkRect r;
    // Parsing goes into a local, so a malformed viewBox leaves the former one in place.
    if (!SkSVGAttributeParser(value).parseViewBox(&r)) return false;
    viewBox_ = r;
    return true;
  }
  return setIf("markerUnits", name, value, &markerUnits_) || setIf("orient", name, value, &orient_);
}

SkPath SkSVGMarker::onAsPath(const SkSVGRenderContext& ctx) const {
  if (markerWidth_.value() <= 0 || markerHeight_.value() <= 0) return SkPath();
  SkPath path;
  for (const auto& child : children())
    if (child) path.addPath(child->asPath(ctx));
  if (viewBox_.fRight > viewBox_.fLeft && viewBox_.fBottom > viewBox_.fTop) {
    SkMatrix m = ComputeViewboxMatrix(viewBox_, SkRect::MakeWH(markerWidth_.value(), markerHeight_.value()),
                                      {SkSVGPreserveAspectRatio::kXMinYMin, SkSVGPreserveAspectRatio::kMeet});
    // The reference point is moved to the origin first, and the stroke width scales last. With
    // viewBox 0 0 10 10, a 5 by 5 marker, reference point (10, 5) and stroke width 2, the point
    // (0, 0) goes to (-10, -5), then (-5, -2.5), then back to (-10, -5).
    m.preTranslate(-refX_.value(), -refY_.value());
    const auto& sw = ctx.presentationContext().fInherited.fStrokeWidth;
    if (markerUnits_.equals("strokeWidth") && sw.isValue()) m.postScale(sw->value(), sw->value());
    path.transform(m);
  }
  return path;
}
