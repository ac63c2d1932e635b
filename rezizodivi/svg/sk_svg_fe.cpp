/*
 * Turns SVG filter primitive elements into SkImageFilter nodes, in two stages. First,
 * parseAndSetAttribute offers a name and value to the base class and then to the element's own
 * names, and returns true once one of them takes it. Later, onMakeImageFilter reads the stored
 * fields, asks the filter context for the inputs and builds one node cropped to a region, so the
 * attributes have to be set before the filter is made. Inputs come back as filters themselves,
 * which is how the primitives chain into a graph. Lighting adds a step: the shared base finds the
 * light among its children and calls the diffuse or specular maker for that kind of light.
 */
#include "rezizodivi/svg/sk_svg_fe.h"

#include <cmath>
#include <cstring>

#include "platform/gfx/filter/sk_image_filters.h"
#include "platform/gfx/shader/sk_color_matrix.h"
#include "platform/gfx/shader/sk_perlin_noise_shader.h"
#include "rezizodivi/api/logger.h"
#include "rezizodivi/svg/sk_svg_attribute_parser.h"
#include "rezizodivi/svg/sk_svg_image.h"
#include "rezizodivi/svg/sk_svg_render_context.h"

namespace {

// Angle attributes are kept in degrees as written and multiplied by this just before std::cos and
// std::sin, which take radians.
constexpr float kDegToRad = 0.017453292f;

// An exact, case-sensitive match. A null name matches nothing, while expected must not be null
// because strcmp reads it.
bool is(const char* name, const char* expected) { return name && std::strcmp(name, expected) == 0; }

// One number; what follows it is ignored.
bool number(const char* name, const char* expected, const char* value, float* out) {
  if (!is(name, expected)) return false;
  SkScalar v;
  // Parsing goes into a local, so a malformed value leaves the field at what it held before and
  // the caller sees false, the same answer as for a name that doesn't match.
  if (!SkSVGAttributeParser(value).parse(&v)) return false;
  *out = v;
  return true;
}

// A number list: x first, y second or the first again.
bool pair(const char* name, const char* expected, const char* value, SkVector* out) {
  if (!is(name, expected)) return false;
  std::vector<SkScalar> list;
  // An empty list counts as a failure, which keeps list[0] below within bounds. "3" gives {3, 3},
  // "3 5" gives {3, 5}, and numbers after the second are dropped.
  if (!SkSVGAttributeParser(value).parse(&list) || list.empty()) return false;
  *out = {list[0], list.size() > 1 ? list[1] : list[0]};
  return true;
}

bool input(const char* name, const char* expected, const char* value, SkSVGFeInputType* out) {
  return is(name, expected) && SkSVGFeInputType::Parse(value, out);
}

// E is deduced from both the table and the field, so a table can only be used with a field of its
// own value type, and N comes from the array length. A null value is refused before the lookup.
template <typename E, size_t N>
bool keyword(const char* name, const char* expected, const char* value, const std::pair<const char*, E> (&table)[N],
             E* out) {
  return is(name, expected) && value && SkSVGParseFilterKeyword(value, table, out);
}

// Limits a node's output to the primitive's own subregion, worked out anew for each filter build
// because it depends on the render and filter contexts.
SkImageFilters::CropRect cropOf(const SkSVGFe& fe, const SkSVGRenderContext& ctx, const SkSVGFilterContext& fctx) {
  return SkImageFilters::CropRect(fe.resolveFilterSubregion(ctx, fctx));
}

}  // namespace

// ---- feBlend ----

bool SkSVGFeBlend::parseAndSetAttribute(const char* name, const char* value) {
  static constexpr std::pair<const char*, Mode> kModes[] = {
      {"normal", Mode::kNormal}, {"multiply", Mode::kMultiply}, {"screen", Mode::kScreen},
      {"darken", Mode::kDarken}, {"lighten", Mode::kLighten}};
  // The order of the tests matters little, since each compares a different name. When a name
  // matches but its value is bad, the remaining tests fail on the name and the whole chain returns
  // false.
  return SkSVGFe::parseAndSetAttribute(name, value) || input(name, "in2", value, &in2_) ||
         keyword(name, "mode", value, kModes, &mode_);
}

sk_sp<SkImageFilter> SkSVGFeBlend::onMakeImageFilter(const SkSVGRenderContext& ctx, const SkSVGFilterContext& fctx) const {
  // Indexed by the numeric value of mode_, so the entries must stay in the order of the Mode
  // enumerators. A new mode needs an entry here as well as in the keyword table, or the index runs
  // past the end.
  static constexpr SkBlendMode kModes[] = {SkBlendMode::kSrcOver, SkBlendMode::kMultiply, SkBlendMode::kScreen,
                                           SkBlendMode::kDarken, SkBlendMode::kLighten};
  SkSVGColorspace cs = resolveColorspace(ctx, fctx);
  // Blend takes the background first and the foreground second, so in2 is the lower layer and in
  // the upper one. Both are requested in the same colorspace, as mixing channel values from
  // different spaces would give wrong colors.
  return SkImageFilters::Blend(kModes[int(mode_)], fctx.resolveInput(ctx, in2_, cs), fctx.resolveInput(ctx, getIn(), cs),
                               cropOf(*this, ctx, fctx));
}

// ---- feColorMatrix ----

bool SkSVGFeColorMatrix::parseAndSetAttribute(const char* name, const char* value) {
  static constexpr std::pair<const char*, Type> kTypes[] = {{"matrix", Type::kMatrix},
                                                            {"saturate", Type::kSaturate},
                                                            {"hueRotate", Type::kHueRotate},
                                                            {"luminanceToAlpha", Type::kLuminanceToAlpha}};
  // The type and the values are stored separately and combined only in makeMatrixForType, so the
  // two attributes may arrive in either order.
  if (SkSVGFe::parseAndSetAttribute(name, value) || keyword(name, "type", value, kTypes, &type_)) return true;
  return is(name, "values") && SkSVGParseColorMatrixValues(value, &values_);
}

// Builds the 4 by 5 row-major matrix, with rows for R, G, B and A and a constant in the fifth
// column. A new SkColorMatrix is the identity, so a path that sets nothing leaves colors
// unchanged.
std::vector<float> SkSVGFeColorMatrix::makeMatrixForType() const {
  SkColorMatrix m;
  // Without values the result is the identity. This return also guards the values_[0] reads below.
  // luminanceToAlpha passes through because it uses no values at all.
  if (values_.empty() && type_ != Type::kLuminanceToAlpha) return {m.data(), m.data() + 20};
  switch (type_) {
    case Type::kMatrix:
      // A matrix needs exactly 20 numbers, because setRowMajor reads that many from the pointer.
      // With another count the identity stays in place.
      if (values_.size() == 20) m.setRowMajor(values_.data());
      break;
    case Type::kSaturate:
      // Only the first value counts: 1 keeps the colors and 0 reduces them to gray.
      m.setSaturation(values_[0]);
      break;
    case Type::kHueRotate: {
      float t = values_[0] * kDegToRad, c = std::cos(t), s = std::sin(t);
      // Each of the first three rows sums to 1 at every angle, so grays keep their value. At 0
      // degrees c is 1 and s is 0, which gives the identity. At 90 degrees c is 0 and s is 1, and
      // the first row becomes 0, 0, 1: the new red is the old blue.
      const float rows[20] = {0.213f + c * 0.787f - s * 0.213f, 0.715f - c * 0.715f - s * 0.715f, 0.072f - c * 0.072f + s * 0.928f, 0, 0,
                              0.213f - c * 0.213f + s * 0.143f, 0.715f + c * 0.285f + s * 0.140f, 0.072f - c * 0.072f - s * 0.283f, 0, 0,
                              0.213f - c * 0.213f - s * 0.787f, 0.715f - c * 0.715f + s * 0.715f, 0.072f + c * 0.928f + s * 0.072f, 0, 0,
                              0, 0, 0, 1, 0};
      m.setRowMajor(rows);
      break;
    }
    case Type::kLuminanceToAlpha: {
      // The color rows are zero and alpha becomes the weighted sum of the input colors, so white
      // gives 1 and pure green gives 0.7152. The input's own alpha has weight 0.
      const float rows[20] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.2126f, 0.7152f, 0.0722f, 0, 0};
      m.setRowMajor(rows);
      break;
    }
  }
  // The braces pick the vector's iterator-range constructor, which copies the 20 floats out before
  // the local matrix goes away.
  return {m.data(), m.data() + 20};
}

sk_sp<SkImageFilter> SkSVGFeColorMatrix::onMakeImageFilter(const SkSVGRenderContext& ctx,
                                                           const SkSVGFilterContext& fctx) const {
  std::vector<float> m = makeMatrixForType();
  SkSVGColorspace cs = resolveColorspace(ctx, fctx);
  return SkImageFilters::ColorFilter(SkColorFilters::Matrix(m.data()), fctx.resolveInput(ctx, getIn(), cs),
                                     cropOf(*this, ctx, fctx));
}

// ---- feComposite ----

bool SkSVGFeComposite::parseAndSetAttribute(const char* name, const char* value) {
  static constexpr std::pair<const char*, Operator> kOps[] = {
      {"over", Operator::kOver}, {"in", Operator::kIn},   {"out", Operator::kOut},
      {"atop", Operator::kAtop}, {"xor", Operator::kXor}, {"arithmetic", Operator::kArithmetic}};
  // The four coefficients are stored whatever the operator is, and are read only for arithmetic.
  // That way k1 to k4 may come before or after the operator attribute.
  return SkSVGFe::parseAndSetAttribute(name, value) || input(name, "in2", value, &in2_) ||
         number(name, "k1", value, &k_[0]) || number(name, "k2", value, &k_[1]) || number(name, "k3", value, &k_[2]) ||
         number(name, "k4", value, &k_[3]) || keyword(name, "operator", value, kOps, &op_);
}

sk_sp<SkImageFilter> SkSVGFeComposite::onMakeImageFilter(const SkSVGRenderContext& ctx,
                                                         const SkSVGFilterContext& fctx) const {
  SkSVGColorspace cs = resolveColorspace(ctx, fctx);
  auto background = fctx.resolveInput(ctx, in2_, cs), foreground = fctx.resolveInput(ctx, getIn(), cs);
  auto crop = cropOf(*this, ctx, fctx);
  // Computes k1 * in * in2 + k2 * in + k3 * in2 + k4 per channel. With k2 and k3 at 0.5 and the
  // others 0, channels of 0.8 and 0.4 give 0.6. The true argument clamps the color channels to
  // alpha, since the formula can otherwise produce invalid premultiplied pixels.
  if (op_ == Operator::kArithmetic)
    return SkImageFilters::Arithmetic(k_[0], k_[1], k_[2], k_[3], true, std::move(background), std::move(foreground), crop);
  // Indexed by op_, in the order of the Operator enumerators. Arithmetic has no entry, so its
  // branch has to return before this lookup.
  static constexpr SkBlendMode kModes[] = {SkBlendMode::kSrcOver, SkBlendMode::kSrcIn, SkBlendMode::kSrcOut,
                                           SkBlendMode::kSrcATop, SkBlendMode::kXor};
  return SkImageFilters::Blend(kModes[int(op_)], std::move(background), std::move(foreground), crop);
}

// ---- feDisplacementMap ----

bool SkSVGFeDisplacementMap::parseAndSetAttribute(const char* name, const char* value) {
  // The numbers are cast straight to SkColorChannel when the filter is built, so they must equal
  // that enum's values for R, G, B and A.
  static constexpr std::pair<const char*, int> kChannels[] = {{"R", 0}, {"G", 1}, {"B", 2}, {"A", 3}};
  return SkSVGFe::parseAndSetAttribute(name, value) || input(name, "in2", value, &in2_) ||
         keyword(name, "xChannelSelector", value, kChannels, &xChannel_) ||
         keyword(name, "yChannelSelector", value, kChannels, &yChannel_) || number(name, "scale", value, &scale_);
}

// Replaces the usual choice of colorspace with that of the in input, the picture being displaced,
// so this primitive works in whatever space that picture already has.
SkSVGColorspace SkSVGFeDisplacementMap::resolveColorspace(const SkSVGRenderContext& ctx,
                                                          const SkSVGFilterContext& fctx) const {
  return fctx.resolveInputColorspace(ctx, getIn());
}

sk_sp<SkImageFilter> SkSVGFeDisplacementMap::onMakeImageFilter(const SkSVGRenderContext& ctx,
                                                               const SkSVGFilterContext& fctx) const {
  SkSVGColorspace cs = resolveColorspace(ctx, fctx);
  // The picture is requested without a target colorspace, whereas the map in in2 is requested in
  // the picture's space. The map's channel values act as distances, so its colorspace changes how
  // far pixels move.
  auto color = fctx.resolveInput(ctx, getIn());
  auto displacement = fctx.resolveInput(ctx, in2_, cs);
  float scale = scale_;
  if (fctx.primitiveUnits().type() == SkSVGObjectBoundingBoxUnits::Type::kObjectBoundingBox) {
    auto obb = ctx.transformForCurrentOBB(fctx.primitiveUnits());
    SkSVGLengthContext lctx(SkSize::Make(obb.scale.fX, obb.scale.fY), 90);
    scale = lctx.resolve(SkSVGLength(scale, SkSVGLength::Unit::kPercentage), SkSVGLengthContext::LengthType::kOther);
  }
  return SkImageFilters::DisplacementMap(SkColorChannel(xChannel_), SkColorChannel(yChannel_), scale,
                                         std::move(displacement), std::move(color), cropOf(*this, ctx, fctx));
}

// ---- feFlood ----

SkColor SkSVGFeFlood::resolveFloodColor(const SkSVGRenderContext& ctx) const {
  const auto& p = presentationAttributes();
  // Both properties must hold a value before they are dereferenced below. If either is missing,
  // the flood is opaque black and a warning is logged.
  if (!p.fFloodColor.isValue() || !p.fFloodOpacity.isValue()) {
    logger::logW("<SVGFeFlood>: unhandled: flood-color or flood-opacity has no value");
    return SK_ColorBLACK;
  }
  SkColor c = ctx.resolveSvgColor(*p.fFloodColor);
  // Clamps to 0..1 before scaling, so the alpha stays within 0 to 255. The inner fmax also turns a
  // NaN into 0, as it returns the operand that is a number.
  float opacity = std::fmin(std::fmax(*p.fFloodOpacity, 0.f), 1.f);
  // Adding 0.5 before floor rounds to the nearest step: an opacity of 0.5 gives 127.5, then 128.
  // SkColorSetA replaces the alpha, so one carried by the flood color itself is lost.
  return SkColorSetA(c, unsigned(std::floor(opacity * 255 + 0.5f)));
}

sk_sp<SkImageFilter> SkSVGFeFlood::onMakeImageFilter(const SkSVGRenderContext& ctx, const SkSVGFilterContext& fctx) const {
  // A color shader has no edges of its own, so the crop is what bounds the flood. No input is
  // resolved, because the result doesn't depend on one.
  return SkImageFilters::Shader(SkShaders::Color(resolveFloodColor(ctx)), false, cropOf(*this, ctx, fctx));
}

// ---- feGaussianBlur ----

bool SkSVGFeGaussianBlur::parseAndSetAttribute(const char* name, const char* value) {
  return SkSVGFe::parseAndSetAttribute(name, value) || pair(name, "stdDeviation", value, &std_);
}

sk_sp<SkImageFilter> SkSVGFeGaussianBlur::onMakeImageFilter(const SkSVGRenderContext& ctx,
                                                            const SkSVGFilterContext& fctx) const {
  // Deviations are lengths in primitive units, so only the scale of the transform applies and its
  // offset is left out. With a scale of 50 on x, a deviation of 0.1 becomes a sigma of 5.
  auto scale = ctx.transformForCurrentOBB(fctx.primitiveUnits()).scale;
  SkSVGColorspace cs = resolveColorspace(ctx, fctx);
  // Decal treats everything outside the input as transparent, so the edges fade out instead of
  // smearing the border pixels.
  return SkImageFilters::Blur(std_.fX * scale.fX, std_.fY * scale.fY, SkTileMode::kDecal,
                              fctx.resolveInput(ctx, getIn(), cs), cropOf(*this, ctx, fctx));
}

// ---- feImage ----

bool SkSVGFeImage::parseAndSetAttribute(const char* name, const char* value) {
  // Only the reference is stored here. The image is loaded in onMakeImageFilter, where the
  // resource provider and the viewport are known, and that happens on each build.
  return SkSVGFe::parseAndSetAttribute(name, value) || SkSVGAttributeParser::parseNamed("xlink:href", name, value, &href_) ||
         SkSVGAttributeParser::parseNamed("preserveAspectRatio", name, value, &par_);
}

sk_sp<SkImageFilter> SkSVGFeImage::onMakeImageFilter(const SkSVGRenderContext& ctx, const SkSVGFilterContext& fctx) const {
  SkRect viewport = resolveFilterSubregion(ctx, fctx);
  // Besides the image, the loader returns fDst, the rectangle it is to fill once
  // preserveAspectRatio has been applied to the viewport.
  SkSVGImage::ImageInfo info = SkSVGImage::LoadImage(ctx.resourceProvider(), href_, viewport, par_);
  // An image that can't be loaded yields a null filter. This check must come before the width and
  // height are read.
  if (!info.fImage) return nullptr;
  SkRect src = SkRect::MakeWH(float(info.fImage->width()), float(info.fImage->height()));
  sk_sp<SkImageFilter> image = SkImageFilters::Image(info.fImage, src, info.fDst,
                                                     SkSamplingOptions(SkFilterMode::kLinear, SkMipmapMode::kNearest));
  // Merging a single input leaves its pixels as they are and serves to attach a crop. The crop is
  // the whole filter region, not the subregion, so parts of fDst that reach beyond the subregion
  // stay visible.
  return SkImageFilters::Merge(&image, 1, SkImageFilters::CropRect(fctx.filterEffectsRegion()));
}

// ---- feMorphology ----

bool SkSVGFeMorphology::parseAndSetAttribute(const char* name, const char* value) {
  static constexpr std::pair<const char*, Operator> kOps[] = {{"dilate", Operator::kDilate}, {"erode", Operator::kErode}};
  return SkSVGFe::parseAndSetAttribute(name, value) || keyword(name, "operator", value, kOps, &op_) ||
         pair(name, "radius", value, &radius_);
}

sk_sp<SkImageFilter> SkSVGFeMorphology::onMakeImageFilter(const SkSVGRenderContext& ctx,
                                                          const SkSVGFilterContext& fctx) const {
  auto scale = ctx.transformForCurrentOBB(fctx.primitiveUnits()).scale;
  SkSVGColorspace cs = resolveColorspace(ctx, fctx);
  // Radii are distances, so they are scaled per axis without the offset. A single radius was
  // already copied to both axes by pair, but unequal scales still make the two differ here.
  float rx = radius_.fX * scale.fX, ry = radius_.fY * scale.fY;
  auto in = fctx.resolveInput(ctx, getIn(), cs);
  auto crop = cropOf(*this, ctx, fctx);
  return op_ == Operator::kErode ? SkImageFilters::Erode(rx, ry, std::move(in), crop)
                                 : SkImageFilters::Dilate(rx, ry, std::move(in), crop);
}

// ---- feOffset ----

bool SkSVGFeOffset::parseAndSetAttribute(const char* name, const char* value) {
  return SkSVGFe::parseAndSetAttribute(name, value) || number(name, "dx", value, &dx_) || number(name, "dy", value, &dy_);
}

sk_sp<SkImageFilter> SkSVGFeOffset::onMakeImageFilter(const SkSVGRenderContext& ctx, const SkSVGFilterContext& fctx) const {
  // dx and dy describe a shift, not a position, so the transform's offset must not be added. With
  // a scale of 200 by 100, dx 0.1 and dy 0.1 move the input by 20 and 10.
  auto scale = ctx.transformForCurrentOBB(fctx.primitiveUnits()).scale;
  SkSVGColorspace cs = resolveColorspace(ctx, fctx);
  return SkImageFilters::Offset(dx_ * scale.fX, dy_ * scale.fY, fctx.resolveInput(ctx, getIn(), cs),
                                cropOf(*this, ctx, fctx));
}

// ---- feTurbulence ----

bool SkSVGFeTurbulence::parseAndSetAttribute(const char* name, const char* value) {
  static constexpr std::pair<const char*, Type> kTypes[] = {{"fractalNoise", Type::kFractalNoise},
                                                            {"turbulence", Type::kTurbulence}};
  if (SkSVGFe::parseAndSetAttribute(name, value) || keyword(name, "type", value, kTypes, &type_) ||
      number(name, "seed", value, &seed_))
    return true;
  if (is(name, "numOctaves")) {
    int32_t n;
    // Parsed as an integer into a local first, so a failure keeps the earlier octave count.
    if (!SkSVGAttributeParser(value).parseInteger(&n)) return false;
    numOctaves_ = n;
    return true;
  }
  if (is(name, "baseFrequency")) {
    SkSVGAttributeParser p(value);
    SkScalar x, y;
    if (!p.parse(&x)) return false;
    // The second frequency is optional: "0.05" gives {0.05, 0.05} and "0.05 0.1" gives both as
    // written.
    if (!p.parse(&y)) y = x;
    // Unlike number and pair, this refuses trailing text, so "0.05 0.1 0.2" fails. The field is
    // assigned only after this check, which keeps a half-read value out of it.
    if (!p.parseEOSToken()) return false;
    baseFrequency_ = {x, y};
    return true;
  }
  return false;
}

sk_sp<SkImageFilter> SkSVGFeTurbulence::onMakeImageFilter(const SkSVGRenderContext& ctx,
                                                          const SkSVGFilterContext& fctx) const {
  // The noise is generated from the stored parameters alone and takes no input. The frequencies
  // are passed on as written, without the primitive unit scale that blur or offset apply.
  auto shader = type_ == Type::kFractalNoise
                    ? SkPerlinNoiseShader::MakeFractalNoise(baseFrequency_.fX, baseFrequency_.fY, numOctaves_, seed_)
                    : SkPerlinNoiseShader::MakeTurbulence(baseFrequency_.fX, baseFrequency_.fY, numOctaves_, seed_);
  return SkImageFilters::Shader(std::move(shader), false, cropOf(*this, ctx, fctx));
}

// ---- lights ----

bool SkSVGFeDistantLight::parseAndSetAttribute(const char* name, const char* value) {
  return SkSVGFeLightSource::parseAndSetAttribute(name, value) || number(name, "azimuth", value, &azimuth_) ||
         number(name, "elevation", value, &elevation_);
}

// Converts the two angles into a unit vector that points towards the light. Azimuth turns within
// the x-y plane and elevation lifts out of it: 0 and 0 give (1, 0, 0), azimuth 90 gives (0, 1, 0),
// and elevation 90 gives (0, 0, 1), up to rounding.
SkPoint3 SkSVGFeDistantLight::computeDirection() const {
  float az = azimuth_ * kDegToRad, el = elevation_ * kDegToRad;
  return {std::cos(az) * std::cos(el), std::sin(az) * std::cos(el), std::sin(el)};
}

bool SkSVGFePointLight::parseAndSetAttribute(const char* name, const char* value) {
  return SkSVGFeLightSource::parseAndSetAttribute(name, value) || number(name, "x", value, &x_) ||
         number(name, "y", value, &y_) || number(name, "z", value, &z_);
}

bool SkSVGFeSpotLight::parseAndSetAttribute(const char* name, const char* value) {
  if (SkSVGFeLightSource::parseAndSetAttribute(name, value) || number(name, "x", value, &x_) ||
      number(name, "y", value, &y_) || number(name, "z", value, &z_) || number(name, "pointsAtX", value, &px_) ||
      number(name, "pointsAtY", value, &py_) || number(name, "pointsAtZ", value, &pz_) ||
      number(name, "specularExponent", value, &specularExponent_))
    return true;
  float angle;
  // The angle is optional and stays unset until a value parses, which lets the spot light makers
  // tell a missing cone from a given one. The comma expression stores the angle and then returns
  // true.
  if (number(name, "limitingConeAngle", value, &angle)) return limitingConeAngle_.set(angle), true;
  return false;
}

bool SkSVGFeLighting::parseAndSetAttribute(const char* name, const char* value) {
  if (SkSVGFe::parseAndSetAttribute(name, value) || number(name, "surfaceScale", value, &surfaceScale_)) return true;
  SkVector k;
  if (pair(name, "kernelUnitLength", value, &k)) return kernelUnitLength_.set(k), true;
  return false;
}

// Shared by the diffuse and specular makers. White, used when the property has no value, leaves
// the light untinted.
SkColor SkSVGFeLighting::resolveLightingColor(const SkSVGRenderContext& ctx) const {
  const auto& c = presentationAttributes().fLightingColor;
  if (!c.isValue()) {
    logger::logW("<SVGFeLighting>: unhandled: lighting-color has no value");
    return SK_ColorWHITE;
  }
  return ctx.resolveSvgColor(*c);
}

// Maps a point from primitive units to the space of the filter. x and y take the scale and the
// offset, while z has no box side of its own and is resolved as a length that belongs to neither
// axis.
SkPoint3 SkSVGFeLighting::resolveXYZ(const SkSVGRenderContext& ctx, const SkSVGFilterContext& fctx, SkPoint3 p) const {
  auto obb = ctx.transformForCurrentOBB(fctx.primitiveUnits());
  SkSVGLengthContext lctx(SkSize::Make(obb.scale.fX, obb.scale.fY), 90);
  // The factor 100 turns the fraction into a percentage: 0.5 becomes 50 percent, which for a box
  // of 200 by 200 is 100.
  float z = lctx.resolve(SkSVGLength(p.fZ * 100, SkSVGLength::Unit::kPercentage), SkSVGLengthContext::LengthType::kOther);
  return {p.fX * obb.scale.fX + obb.offset.fX, p.fY * obb.scale.fY + obb.offset.fY, z};
}

sk_sp<SkImageFilter> SkSVGFeLighting::onMakeImageFilter(const SkSVGRenderContext& ctx,
                                                        const SkSVGFilterContext& fctx) const {
  // The first light source in child order decides and later ones are not looked at. Empty entries
  // are skipped, since SkSVGDOM::destroyElement leaves such entries in a child list. Children of
  // other kinds are passed over.
  for (const auto& child : children()) {
    if (!child) continue;
    switch (child->tag()) {
      // The tag is the only evidence for this cast and the two below, so each tag must belong to
      // exactly the class named next to it.
      case SkSVGTag::kFeSpotLight: return makeSpotLight(ctx, fctx, static_cast<const SkSVGFeSpotLight*>(child.get()));
      case SkSVGTag::kFePointLight: return makePointLight(ctx, fctx, static_cast<const SkSVGFePointLight*>(child.get()));
      case SkSVGTag::kFeDistantLight:
        return makeDistantLight(ctx, fctx, static_cast<const SkSVGFeDistantLight*>(child.get()));
      default: break;
    }
  }
  // Reached only when no child is a light source. The result is then a null filter.
  logger::logW("<SVGFeLighting>: lighting filter effect needs exactly one light source");
  return nullptr;
}

bool SkSVGFeDiffuseLighting::parseAndSetAttribute(const char* name, const char* value) {
  return SkSVGFeLighting::parseAndSetAttribute(name, value) || number(name, "diffuseConstant", value, &diffuseConstant_);
}

sk_sp<SkImageFilter> SkSVGFeDiffuseLighting::makeDistantLight(const SkSVGRenderContext& ctx, const SkSVGFilterContext& fctx,
                                                              const SkSVGFeDistantLight* light) const {
  return SkImageFilters::DistantLitDiffuse(resolveXYZ(ctx, fctx, light->computeDirection()), resolveLightingColor(ctx),
                                           surfaceScale_, diffuseConstant_,
                                           fctx.resolveInput(ctx, getIn(), resolveColorspace(ctx, fctx)),
                                           SkImageFilters::CropRect(resolveFilterSubregion(ctx, fctx)));
}

sk_sp<SkImageFilter> SkSVGFeDiffuseLighting::makePointLight(const SkSVGRenderContext& ctx, const SkSVGFilterContext& fctx,
                                                            const SkSVGFePointLight* light) const {
  return SkImageFilters::PointLitDiffuse(resolveXYZ(ctx, fctx, light->location()), resolveLightingColor(ctx),
                                         surfaceScale_, diffuseConstant_,
                                         fctx.resolveInput(ctx, getIn(), resolveColorspace(ctx, fctx)),
                                         SkImageFilters::CropRect(resolveFilterSubregion(ctx, fctx)));
}

sk_sp<SkImageFilter> SkSVGFeDiffuseLighting::makeSpotLight(const SkSVGRenderContext& ctx, const SkSVGFilterContext& fctx,
                                                           const SkSVGFeSpotLight* light) const {
  // Without a limiting angle the cutoff is 180 degrees, wide enough that the cone cuts nothing
  // off.
  float cutoff = light->limitingConeAngle().isValid() ? *light->limitingConeAngle() : 180.f;
  // The position and the target go through the same mapping, so the beam between them keeps its
  // aim relative to the box.
  return SkImageFilters::SpotLitDiffuse(resolveXYZ(ctx, fctx, light->location()), resolveXYZ(ctx, fctx, light->pointsAt()),
                                        light->specularExponent(), cutoff, resolveLightingColor(ctx), surfaceScale_,
                                        diffuseConstant_, fctx.resolveInput(ctx, getIn(), resolveColorspace(ctx, fctx)),
                                        SkImageFilters::CropRect(resolveFilterSubregion(ctx, fctx)));
}

bool SkSVGFeSpecularLighting::parseAndSetAttribute(const char* name, const char* value) {
  // This specularExponent belongs to the surface. A spot light child has an attribute of the same
  // name, which is parsed and stored on the light.
  return SkSVGFeLighting::parseAndSetAttribute(name, value) ||
         number(name, "specularConstant", value, &specularConstant_) ||
         number(name, "specularExponent", value, &specularExponent_);
}

sk_sp<SkImageFilter> SkSVGFeSpecularLighting::makeDistantLight(const SkSVGRenderContext& ctx,
                                                               const SkSVGFilterContext& fctx,
                                                               const SkSVGFeDistantLight* light) const {
  return SkImageFilters::DistantLitSpecular(resolveXYZ(ctx, fctx, light->computeDirection()), resolveLightingColor(ctx),
                                            surfaceScale_, specularConstant_, specularExponent_,
                                            fctx.resolveInput(ctx, getIn(), resolveColorspace(ctx, fctx)),
                                            SkImageFilters::CropRect(resolveFilterSubregion(ctx, fctx)));
}

sk_sp<SkImageFilter> SkSVGFeSpecularLighting::makePointLight(const SkSVGRenderContext& ctx, const SkSVGFilterContext& fctx,
                                                             const SkSVGFePointLight* light) const {
  return SkImageFilters::PointLitSpecular(resolveXYZ(ctx, fctx, light->location()), resolveLightingColor(ctx),
                                          surfaceScale_, specularConstant_, specularExponent_,
                                          fctx.resolveInput(ctx, getIn(), resolveColorspace(ctx, fctx)),
                                          SkImageFilters::CropRect(resolveFilterSubregion(ctx, fctx)));
}

sk_sp<SkImageFilter> SkSVGFeSpecularLighting::makeSpotLight(const SkSVGRenderContext& ctx, const SkSVGFilterContext& fctx,
                                                            const SkSVGFeSpotLight* light) const {
  float cutoff = light->limitingConeAngle().isValid() ? *light->limitingConeAngle() : 180.f;
  // Two exponents are passed: the light's own sets how fast the beam weakens away from its axis,
  // and specularExponent_ sets how tight the highlight on the surface is. Swapping them would
  // still compile.
  return SkImageFilters::SpotLitSpecular(resolveXYZ(ctx, fctx, light->location()), resolveXYZ(ctx, fctx, light->pointsAt()),
                                         light->specularExponent(), cutoff, resolveLightingColor(ctx), surfaceScale_,
                                         specularConstant_, specularExponent_,
                                         fctx.resolveInput(ctx, getIn(), resolveColorspace(ctx, fctx)),
                                         SkImageFilters::CropRect(resolveFilterSubregion(ctx, fctx)));
}
