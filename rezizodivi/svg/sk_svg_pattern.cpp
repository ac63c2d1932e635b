/*
 * Parses a pattern's attributes and turns the pattern into a repeating picture shader. When a
 * shape is painted, onAsPaint has resolveHref walk the reference chain to collect the attributes
 * and find the pattern whose children are drawn. It records those children into one tile and sets
 * the shader on the caller's paint. Returning false makes commonPaint fall back to a plain colour.
 */
#include "rezizodivi/svg/sk_svg_pattern.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gfx/shader/sk_picture.h"
#include "rezizodivi/svg/sk_svg_attribute_parser.h"
#include "rezizodivi/svg/sk_svg_render_context.h"

bool SkSVGPattern::parseAndSetAttribute(const char* name, const char* value) {
  if (SkSVGHiddenContainer::parseAndSetAttribute(name, value)) return true;
  if (!name || !value) return false;
  SkSVGLength l;
  for (auto [attr, field] : {std::pair{"x", &x_}, std::pair{"y", &y_}, std::pair{"width", &width_},
                             std::pair{"height", &height_}}) {
    if (SkSVGAttributeParser::parseNamed(attr, name, value, &l)) return field->set(l), true;
  }
  if (std::strcmp(name, "patternTransform") == 0) {
    // Parsed into a temporary, so a malformed matrix leaves the earlier transform in place.
    SkMatrix m;
    if (!SkSVGAttributeParser(value).parse(&m)) return false;
    transform_.set(m);
    return true;
  }
  return SkSVGAttributeParser::parseNamed("xlink:href", name, value, &href_);
}

// The returned pointer is not owned; the id map's reference keeps the node alive.
const SkSVGPattern* SkSVGPattern::hrefTarget(const SkSVGRenderContext& ctx) const {
  if (href_.iri().isEmpty()) return nullptr;
  auto target = ctx.findNodeById(href_);
  return target && target->tag() == SkSVGTag::kPattern ? static_cast<const SkSVGPattern*>(target.get()) : nullptr;
}

const SkSVGPattern* SkSVGPattern::resolveHref(const SkSVGRenderContext& ctx, PatternAttributes* attrs) const {
  const SkSVGPattern* current = this;
  const SkSVGPattern* content = this;
  std::vector<const SkSVGPattern*> visited;
  // The visited list ends a loop such as A to B to A. If A has width 10 and no children, and B has
  // width 20, height 5 and children, the result is width 10, height 5 and B's content.
  while (current && std::find(visited.begin(), visited.end(), current) == visited.end()) {
    visited.push_back(current);
    bool allBefore = attrs->fX.isValid() && attrs->fY.isValid() && attrs->fWidth.isValid() && attrs->fHeight.isValid() &&
                     attrs->fPatternTransform.isValid();
    auto fill = [](auto& slot, const auto& value) {
      if (!slot.isValid() && value.isValid()) slot.set(*value);
    };
    fill(attrs->fX, current->x_);
    fill(attrs->fY, current->y_);
    fill(attrs->fWidth, current->width_);
    fill(attrs->fHeight, current->height_);
    fill(attrs->fPatternTransform, current->transform_);
    if (!content->hasChildNodes()) content = current;
    // Stopping here cannot change the result: the slots were full before this pattern, and content
    // is no longer replaced once it has children.
    if (allBefore && content->hasChildNodes()) break;
    current = current->hrefTarget(ctx);
  }
  return content;
}

bool SkSVGPattern::onAsPaint(const SkSVGRenderContext& ctx, SkPaint* paint) const {
  PatternAttributes attrs;
  const SkSVGPattern* content = resolveHref(ctx, &attrs);
  SkSVGLength zero(0);
  SkRect tile = ctx.lengthContext().resolveRect(attrs.fX.isValid() ? *attrs.fX : zero, attrs.fY.isValid() ? *attrs.fY : zero,
                                                attrs.fWidth.isValid() ? *attrs.fWidth : zero,
                                                attrs.fHeight.isValid() ? *attrs.fHeight : zero);
  // An absent width or height resolves to zero and ends here. The negated comparisons also reject
  // NaN.
  if (!(tile.fRight > tile.fLeft) || !(tile.fBottom > tile.fTop)) return false;
  SkPictureRecorder recorder;
  {
    SkSVGRenderContext recording(ctx, recorder.beginRecording(tile));
    // The qualified call bypasses virtual dispatch and draws the children directly. They inherit
    // from this pattern's context, even when content is another pattern further down the chain.
    content->SkSVGContainer::onRender(recording);
  }
  sk_sp<SkPicture> picture = recorder.finishRecordingAsPicture();
  paint->setShader(picture->makeShader(SkTileMode::kRepeat, SkTileMode::kRepeat, SkFilterMode::kLinear,
                                       attrs.fPatternTransform.isValid() ? &*attrs.fPatternTransform : nullptr, &tile));
  return true;
}
