/*
 * Turns linear and radial gradient elements into shaders on a paint. onAsPaint gathers the colour
 * stops, builds the matrix from gradient space to user space and leaves the geometry to the
 * subclass's onMakeShader. Stops may come from another gradient through href, but units,
 * transform, spread and coordinates are those of the element being painted. The length context and
 * the matrix both depend on the gradient units and have to agree.
 */
#include "rezizodivi/svg/sk_svg_gradient.h"

#include <algorithm>
#include <cstring>

#include "platform/gfx/shader/sk_gradient_shader.h"
#include "rezizodivi/api/logger.h"
#include "rezizodivi/svg/sk_svg_attribute_parser.h"
#include "rezizodivi/svg/sk_svg_render_context.h"

namespace {

using LT = SkSVGLengthContext::LengthType;

// Parses into a local first, so a misspelt keyword or trailing text leaves the earlier value in
// place.
bool parseSpread(const char* value, SkSVGSpreadMethod* out) {
  static constexpr SkSVGAttributeParser::EnumEntry<SkSVGSpreadMethod> kTable[] = {
      {"pad", SkSVGSpreadMethod::kPad}, {"reflect", SkSVGSpreadMethod::kReflect}, {"repeat", SkSVGSpreadMethod::kRepeat}};
  SkSVGAttributeParser p(value);
  SkSVGSpreadMethod v;
  if (!p.parseEnumMap(kTable, &v) || !p.parseEOSToken()) return false;
  *out = v;
  return true;
}

bool parseTransformList(const char* value, SkMatrix* out) {
  SkMatrix m;
  if (!SkSVGAttributeParser(value).parse(&m)) return false;
  *out = m;
  return true;
}

template <typename T>
bool named(const char* expected, const char* name, const char* value, T* field) {
  return SkSVGAttributeParser::parseNamed(expected, name, value, field);
}

}  // namespace

bool SkSVGStop::parseAndSetAttribute(const char* name, const char* value) {
  return SkSVGHiddenContainer::parseAndSetAttribute(name, value) || named("offset", name, value, &offset_);
}

bool SkSVGGradient::parseAndSetAttribute(const char* name, const char* value) {
  if (SkSVGHiddenContainer::parseAndSetAttribute(name, value)) return true;
  if (!name || !value) return false;
  if (std::strcmp(name, "gradientTransform") == 0) return parseTransformList(value, &transform_);
  if (std::strcmp(name, "spreadMethod") == 0) return parseSpread(value, &spread_);
  return named("xlink:href", name, value, &href_) || named("gradientUnits", name, value, &units_);
}

void SkSVGGradient::collectColorStops(const SkSVGRenderContext& ctx, std::vector<float>* positions,
                                      std::vector<SkColor4f>* colors) const {
  // Shared by the whole href chain, so that a loop such as A to B to A can be recognised.
  std::vector<const SkSVGNode*> visited;
  collect(ctx, positions, colors, &visited);
}

void SkSVGGradient::collect(const SkSVGRenderContext& ctx, std::vector<float>* positions, std::vector<SkColor4f>* colors,
                            std::vector<const SkSVGNode*>* visited) const {
  visited->push_back(this);
  size_t before = positions->size();
  // In a 1 x 1 viewport 50% and 0.5 both resolve to 0.5. The diagonal used for kOther, the root of
  // (1 + 1) / 2, is 1 as well.
  SkSVGLengthContext unit(SkSize::Make(1, 1), 90);
  for (const auto& child : children()) {
    if (!child || child->tag() != SkSVGTag::kStop) continue;
    const auto* stop = static_cast<const SkSVGStop*>(child.get());
    const auto& p = stop->presentationAttributes();
    SkColor4f color{0, 0, 0, 1};
    // Both properties are needed; if either has no value the stop stays in the list as opaque
    // black, so positions and colours keep equal lengths.
    if (p.fStopColor.isValue() && p.fStopOpacity.isValue()) {
      color = SkColor4f::FromColor(ctx.resolveSvgColor(*p.fStopColor));
      // The clamped opacity replaces the alpha of the resolved colour and is not multiplied with
      // it.
      color.fA = std::fmin(std::fmax(*p.fStopOpacity, 0.f), 1.f);
    } else {
      logger::logW("<SVGGradient>: unhandled: stop-color or stop-opacity has no value. id %s", getId().c_str());
    }
    float at = unit.resolve(stop->getOffset(), LT::kOther);
    // An offset of 130% becomes 1 and one that is not a number becomes 0. Stops keep document
    // order and are not sorted.
    positions->push_back(std::isnan(at) ? 0.f : std::fmin(std::fmax(at, 0.f), 1.f));
    colors->push_back(color);
  }
  // One stop of its own is enough for a gradient to ignore its href.
  if (positions->size() != before || href_.iri().isEmpty()) return;
  auto target = ctx.findNodeById(href_);
  // Linear and radial gradients may borrow stops from each other. The check also makes the cast
  // below valid.
  if (!target || (target->tag() != SkSVGTag::kLinearGradient && target->tag() != SkSVGTag::kRadialGradient)) return;
  // A chain that comes back to a gradient already asked ends there.
  if (std::find(visited->begin(), visited->end(), target.get()) != visited->end()) return;
  static_cast<const SkSVGGradient*>(target.get())->collect(ctx, positions, colors, visited);
}

bool SkSVGGradient::onAsPaint(const SkSVGRenderContext& ctx, SkPaint* paint) const {
  std::vector<float> positions;
  std::vector<SkColor4f> colors;
  collectColorStops(ctx, &positions, &colors);
  auto obb = ctx.transformForCurrentOBB(units_);
  // Points go through transform_ first, then the scale, then the offset. For a bounding box at
  // (10, 20) sized 100 x 50 and no gradientTransform, (0.5, 0.5) lands on (60, 45). Another order
  // would apply the transform in user space.
  SkMatrix local = SkMatrix::Concat(SkMatrix::Translate(obb.offset.fX, obb.offset.fY),
                                    SkMatrix::Concat(SkMatrix::Scale(obb.scale.fX, obb.scale.fY), transform_));
  // The cast requires SkSVGSpreadMethod and SkTileMode to number their matching modes alike;
  // reordering either enum changes how gradients repeat.
  paint->setShader(onMakeShader(ctx, colors.data(), positions.data(), int(colors.size()), SkTileMode(int(spread_)), local));
  return true;
}

SkSVGLengthContext SkSVGGradient::lengthContext(const SkSVGRenderContext& ctx) const {
  // Bounding-box coordinates resolve against a unit square, since the matrix from onAsPaint
  // already stretches them to the box. Using the real viewport here would scale percentages twice.
  if (units_.type() == SkSVGObjectBoundingBoxUnits::Type::kObjectBoundingBox)
    return SkSVGLengthContext(SkSize::Make(1, 1), 90);
  return ctx.lengthContext();
}

bool SkSVGLinearGradient::parseAndSetAttribute(const char* name, const char* value) {
  return SkSVGGradient::parseAndSetAttribute(name, value) || named("x1", name, value, &x1_) ||
         named("y1", name, value, &y1_) || named("x2", name, value, &x2_) || named("y2", name, value, &y2_);
}

sk_sp<SkShader> SkSVGLinearGradient::onMakeShader(const SkSVGRenderContext& ctx, const SkColor4f* colors,
                                                  const float* pos, int count, SkTileMode tile,
                                                  const SkMatrix& local) const {
  SkSVGLengthContext lctx = lengthContext(ctx);
  SkPoint pts[2] = {{lctx.resolve(x1_, LT::kHorizontal), lctx.resolve(y1_, LT::kVertical)},
                    {lctx.resolve(x2_, LT::kHorizontal), lctx.resolve(y2_, LT::kVertical)}};
  return SkGradientShader::MakeLinear(pts, colors, pos, count, tile, 0, &local);
}

bool SkSVGRadialGradient::parseAndSetAttribute(const char* name, const char* value) {
  if (SkSVGGradient::parseAndSetAttribute(name, value) || named("cx", name, value, &cx_) ||
      named("cy", name, value, &cy_) || named("r", name, value, &r_))
    return true;
  // The focal coordinates are stored only when written, so an absent one can follow the centre on
  // its own axis.
  SkSVGLength l;
  if (named("fx", name, value, &l)) return fx_.set(l), true;
  if (named("fy", name, value, &l)) return fy_.set(l), true;
  return false;
}

sk_sp<SkShader> SkSVGRadialGradient::onMakeShader(const SkSVGRenderContext& ctx, const SkColor4f* colors,
                                                  const float* pos, int count, SkTileMode tile,
                                                  const SkMatrix& local) const {
  SkSVGLengthContext lctx = lengthContext(ctx);
  // Percentages of r count against the viewport diagonal divided by the root of 2: 50% in 300 x
  // 400 is about 176.8.
  float r = lctx.resolve(r_, LT::kOther);
  SkPoint center{lctx.resolve(cx_, LT::kHorizontal), lctx.resolve(cy_, LT::kVertical)};
  SkPoint focal{fx_.isValid() ? lctx.resolve(*fx_, LT::kHorizontal) : center.fX,
                fy_.isValid() ? lctx.resolve(*fy_, LT::kVertical) : center.fY};
  // A zero radius paints the last stop's colour everywhere, as the standard asks, or opaque black
  // when there are no stops.
  if (r == 0) return SkShaders::Color(count > 0 ? colors[count - 1] : SkColor4f{0, 0, 0, 1});
  if (center == focal) return SkGradientShader::MakeRadial(center, r, colors, pos, count, tile, 0, &local);
  // With a separate focal point the gradient runs from a circle of radius 0 there to the full
  // circle around the centre.
  return SkGradientShader::MakeTwoPointConical(focal, 0, center, r, colors, pos, count, tile, 0, &local);
}
