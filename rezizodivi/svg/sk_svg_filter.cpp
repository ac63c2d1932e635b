/*
 * Turns a filter element and its primitive children into one graph of image filters.
 * buildFilterDAG walks the children in order and keeps a SkSVGFilterContext, which remembers the
 * previous result and the named ones together with their subregions and colour spaces. Each
 * primitive resolves its inputs through that context, so it can see only what earlier primitives
 * stored. An empty filter pointer stands for the source graphic throughout, and colour conversions
 * are inserted only where an input's space differs from the one asked for.
 */
#include "rezizodivi/svg/sk_svg_filter.h"

#include <cstring>

#include "platform/gfx/filter/sk_image_filters.h"
#include "platform/gfx/shader/sk_color_matrix.h"
#include "rezizodivi/api/logger.h"
#include "rezizodivi/svg/sk_svg_attribute_parser.h"
#include "rezizodivi/svg/sk_svg_render_context.h"

namespace {

using In = SkSVGFeInputType::Type;

// An empty f is valid input: the colour filter then applies to the source graphic itself.
sk_sp<SkImageFilter> convert(sk_sp<SkImageFilter> f, bool toLinear) {
  return SkImageFilters::ColorFilter(toLinear ? SkColorFilters::SRGBToLinearGamma() : SkColorFilters::LinearToSRGBGamma(),
                                     std::move(f));
}

// Folds auto into sRGB so that colour spaces can be compared for equality; left as kAuto, an input
// would look different from an sRGB one and be converted needlessly.
SkSVGColorspace working(SkSVGColorspace cs) { return cs == SkSVGColorspace::kAuto ? SkSVGColorspace::kSRGB : cs; }

}  // namespace

bool SkSVGFeInputType::Parse(const char* text, SkSVGFeInputType* out) {
  static constexpr std::pair<const char*, In> kKeywords[] = {
      {"SourceGraphic", In::kSourceGraphic}, {"SourceAlpha", In::kSourceAlpha},
      {"BackgroundImage", In::kBackgroundImage}, {"BackgroundAlpha", In::kBackgroundAlpha},
      {"FillPaint", In::kFillPaint}, {"StrokePaint", In::kStrokePaint}};
  if (!text || !*text) return false;
  for (const auto& [keyword, type] : kKeywords) {
    size_t n = std::strlen(keyword);
    if (std::strncmp(text, keyword, n) != 0) continue;
    // A keyword with trailing text is an error and not a result name: "FillPaint2" fails here,
    // while "Fill" matches no keyword and becomes a reference. The comparison is case-sensitive,
    // and as no keyword is a prefix of another, the table order does not affect the outcome.
    if (text[n] != '\0') return false;
    *out = SkSVGFeInputType(type);
    return true;
  }
  *out = SkSVGFeInputType(SkString(text));
  return true;
}

// Needs at least one number and writes to out only on success. It does not check the count against
// a matrix type, so "1 2 3" succeeds with three values.
bool SkSVGParseColorMatrixValues(const char* text, std::vector<SkScalar>* out) {
  SkSVGAttributeParser p(text);
  std::vector<SkScalar> values;
  SkScalar v;
  if (!p.parse(&v)) return false;
  values.push_back(v);
  while (values.size() < 20 && p.parse(&v)) values.push_back(v);
  // Only one extra number is tolerated; a 22nd is still in the text at the end check below and
  // makes the parse fail.
  if (values.size() == 20) p.parse(&v);  // a 21st number is read and dropped
  if (!p.parseEOSToken()) return false;
  *out = std::move(values);
  return true;
}

// ---- filter context ----

const SkRect& SkSVGFilterContext::filterPrimitiveSubregion(const SkSVGFeInputType& input) const {
  // The returned reference points into this context, so it must not be kept across a later
  // registerResult or setPreviousResult, which may overwrite it. A name that was never registered
  // yields the whole filter region.
  if (input.type() == In::kFilterPrimitiveReference) {
    auto it = results_.find(input.id().c_str());
    if (it != results_.end()) return it->second.subregion;
  } else if (input.type() == In::kUnspecified) {
    return previous_.subregion;
  }
  return region_;
}

void SkSVGFilterContext::registerResult(const SkString& name, const sk_sp<SkImageFilter>& filter, const SkRect& subregion,
                                        SkSVGColorspace cs) {
  // A repeated name replaces the earlier entry, so a reference finds the latest primitive before
  // it with that name. A primitive that reads its own result name gets the older one, because
  // registration follows the building of its filter.
  results_[name.c_str()] = {filter, subregion, cs};
}

void SkSVGFilterContext::setPreviousResult(const sk_sp<SkImageFilter>& filter, const SkRect& subregion, SkSVGColorspace cs) {
  previous_ = {filter, subregion, cs};
}

SkSVGFilterContext::Result SkSVGFilterContext::getInput(const SkSVGRenderContext& ctx, const SkSVGFeInputType& input) const {
  auto unhandled = [&] {
    logger::logE("<SVGFilterContext>: unhandled filter input type %d", int(input.type()));
    return Result{nullptr, region_, SkSVGColorspace::kSRGB};
  };
  switch (input.type()) {
    case In::kSourceGraphic:
      return {nullptr, region_, SkSVGColorspace::kSRGB};
    case In::kSourceAlpha: {
      SkColorMatrix m;
      // Clears the colour and keeps alpha: (0.8, 0.4, 0.2, 0.5) becomes (0, 0, 0, 0.5).
      m.setScale(0, 0, 0, 1);
      return {SkImageFilters::ColorFilter(SkColorFilters::Matrix(m), nullptr), region_, SkSVGColorspace::kSRGB};
    }
    case In::kFillPaint: {
      auto paint = ctx.fillPaint();
      return {paint ? SkImageFilters::Paint(*paint) : nullptr, region_, SkSVGColorspace::kSRGB};
    }
    case In::kStrokePaint: {
      auto paint = ctx.strokePaint();
      // The paint is to cover an area here, not trace an outline, so the stroke style must not
      // carry over.
      if (paint) paint->setStyle(SkPaint::kFill_Style);
      return {paint ? SkImageFilters::Paint(*paint) : nullptr, region_, SkSVGColorspace::kSRGB};
    }
    case In::kFilterPrimitiveReference: {
      auto it = results_.find(input.id().c_str());
      // Unknown names, including those of primitives further down the list, act as the source
      // graphic.
      if (it == results_.end()) return {nullptr, region_, SkSVGColorspace::kSRGB};
      return it->second;
    }
    case In::kUnspecified:
      return previous_;
    // Reached by the two background inputs, which are logged and then act as the source graphic.
    default:
      return unhandled();
  }
}

sk_sp<SkImageFilter> SkSVGFilterContext::resolveInput(const SkSVGRenderContext& ctx, const SkSVGFeInputType& input) const {
  return getInput(ctx, input).filter;
}

sk_sp<SkImageFilter> SkSVGFilterContext::resolveInput(const SkSVGRenderContext& ctx, const SkSVGFeInputType& input,
                                                      SkSVGColorspace target) const {
  Result r = getInput(ctx, input);
  // Target has to be kSRGB or kLinearRGB. kAuto equals neither, so it would force a conversion
  // even for a matching input.
  if (r.colorspace == target) return r.filter;
  return convert(r.filter, target == SkSVGColorspace::kLinearRGB && r.colorspace == SkSVGColorspace::kSRGB);
}

SkSVGColorspace SkSVGFilterContext::resolveInputColorspace(const SkSVGRenderContext& ctx,
                                                           const SkSVGFeInputType& input) const {
  return getInput(ctx, input).colorspace;
}

// ---- filter element ----

bool SkSVGFilter::parseAndSetAttribute(const char* name, const char* value) {
  return SkSVGHiddenContainer::parseAndSetAttribute(name, value) ||
         SkSVGAttributeParser::parseNamed("x", name, value, &x_) || SkSVGAttributeParser::parseNamed("y", name, value, &y_) ||
         SkSVGAttributeParser::parseNamed("width", name, value, &width_) ||
         SkSVGAttributeParser::parseNamed("height", name, value, &height_) ||
         SkSVGAttributeParser::parseNamed("filterUnits", name, value, &units_) ||
         SkSVGAttributeParser::parseNamed("primitiveUnits", name, value, &primitiveUnits_);
}

sk_sp<SkImageFilter> SkSVGFilter::buildFilterDAG(const SkSVGRenderContext& ctx) const {
  SkRect region = ctx.resolveOBBRect(x_, y_, width_, height_, units_);
  SkSVGFilterContext fctx(region, primitiveUnits_);
  sk_sp<SkImageFilter> output;
  SkSVGColorspace cs = SkSVGColorspace::kSRGB;
  // Every primitive starts from the context of the element that refers to the filter; what is
  // written on the filter element itself does not reach its primitives.
  for (const auto& child : children()) {
    // The tag check is what makes the static_cast below valid; it also passes over null children
    // and elements that are not primitives.
    if (!child || !SkSVGFe::IsFilterEffect(child->tag())) continue;
    const auto* fe = static_cast<const SkSVGFe*>(child.get());
    // A fresh copy per primitive keeps the properties of one from leaking into the next. They are
    // applied before the colour space is resolved, because that is read from this context.
    SkSVGRenderContext local(ctx);
    fe->applyProperties(&local);
    // Subregion, colour space and filter must be resolved before this primitive is stored: until
    // then the context still holds its predecessor as the previous result, which is what a missing
    // "in" refers to.
    SkRect subregion = fe->resolveFilterSubregion(local, fctx);
    cs = fe->resolveColorspace(local, fctx);
    output = fe->makeImageFilter(local, fctx);
    // Nothing produced stands for the source graphic, which is sRGB whatever the primitive's
    // working space; labelled linear it would be converted as if it were.
    if (!output) cs = SkSVGColorspace::kSRGB;
    if (!fe->getResult().isEmpty()) fctx.registerResult(fe->getResult(), output, subregion, cs);
    fctx.setPreviousResult(output, subregion, cs);
  }
  // The result is handed on as sRGB, so a graph that ends in another space gets one last
  // conversion.
  if (output && cs != SkSVGColorspace::kSRGB) output = convert(std::move(output), false);
  return output;
}

// ---- primitive base ----

bool SkSVGFe::IsFilterEffect(SkSVGTag tag) {
  // A new primitive class has to be added here as well, or buildFilterDAG ignores its elements.
  switch (tag) {
    case SkSVGTag::kFeBlend: case SkSVGTag::kFeColorMatrix: case SkSVGTag::kFeComposite:
    case SkSVGTag::kFeDiffuseLighting: case SkSVGTag::kFeDisplacementMap: case SkSVGTag::kFeFlood:
    case SkSVGTag::kFeGaussianBlur: case SkSVGTag::kFeImage: case SkSVGTag::kFeMorphology: case SkSVGTag::kFeOffset:
    case SkSVGTag::kFeSpecularLighting: case SkSVGTag::kFeTurbulence:
      return true;
    default:
      return false;
  }
}

bool SkSVGFe::parseAndSetAttribute(const char* name, const char* value) {
  if (SkSVGHiddenContainer::parseAndSetAttribute(name, value)) return true;
  if (!name || !value) return false;
  if (std::strcmp(name, "in") == 0) return SkSVGFeInputType::Parse(value, &in_);
  if (std::strcmp(name, "result") == 0) {
    // Rejecting an empty name lets an empty result_ mean that the primitive is unnamed.
    if (!*value) return false;
    result_ = SkString(value);
    return true;
  }
  SkSVGLength l;
  for (auto [attr, field] : {std::pair{"x", &x_}, std::pair{"y", &y_}, std::pair{"width", &width_},
                             std::pair{"height", &height_}}) {
    if (SkSVGAttributeParser::parseNamed(attr, name, value, &l)) return field->set(l), true;
  }
  return false;
}

SkSVGColorspace SkSVGFe::resolveColorspace(const SkSVGRenderContext& ctx, const SkSVGFilterContext&) const {
  const auto& cif = ctx.presentationContext().fInherited.fColorInterpolationFilters;
  // Linear is the standard's initial value for this property and serves when the context has none.
  return cif.isValue() ? working(*cif) : SkSVGColorspace::kLinearRGB;
}

SkRect SkSVGFe::resolveFilterSubregion(const SkSVGRenderContext& ctx, const SkSVGFilterContext& fctx) const {
  std::vector<SkSVGFeInputType> inputs = getInputs();
  bool useRegion = inputs.empty();
  for (const auto& in : inputs) {
    if (in.type() != In::kFilterPrimitiveReference && in.type() != In::kUnspecified) useRegion = true;
    // A missing input that still means the source graphic covers the whole region, as the keyword
    // inputs do.
    if (in.type() == In::kUnspecified && fctx.previousResultIsSourceGraphic()) useRegion = true;
  }
  SkRect def = fctx.filterEffectsRegion();
  if (!useRegion) {
    // Starting from an empty rectangle is right because join replaces an empty rectangle with the
    // other one and does not stretch it from the origin.
    def = SkRect::MakeEmpty();
    for (const auto& in : inputs) def.join(fctx.filterPrimitiveSubregion(in));
  }
  using U = SkSVGLength::Unit;
  // The 0% and 100% values only fill the call; sides that were not given are taken from def below.
  SkRect b = ctx.resolveOBBRect(x_.isValid() ? *x_ : SkSVGLength(0, U::kPercentage),
                                y_.isValid() ? *y_ : SkSVGLength(0, U::kPercentage),
                                width_.isValid() ? *width_ : SkSVGLength(100, U::kPercentage),
                                height_.isValid() ? *height_ : SkSVGLength(100, U::kPercentage), fctx.primitiveUnits());
  // Each value is chosen on its own. With a default of left 40 and width 100, x="60" alone gives
  // 60 to 160: the box moves and its right edge is not held.
  float left = x_.isValid() ? b.fLeft : def.fLeft, top = y_.isValid() ? b.fTop : def.fTop;
  float width = width_.isValid() ? b.width() : def.width(), height = height_.isValid() ? b.height() : def.height();
  return SkRect::MakeXYWH(left, top, width, height);
}
