/*
 * Holds a reference and an offset, and forwards drawing, outline and bounds to the element found
 * by id. The lookup is repeated on every call, so no pointer to the target is kept. A target that
 * is missing or already in use yields nothing; without that test a chain of references leading
 * back here would recurse without end.
 */
#include "rezizodivi/svg/sk_svg_use.h"

#include <cstring>

#include "rezizodivi/svg/sk_svg_attribute_parser.h"
#include "rezizodivi/svg/sk_svg_render_context.h"

bool SkSVGUse::parseAndSetAttribute(const char* name, const char* value) {
  return SkSVGTransformableNode::parseAndSetAttribute(name, value) ||
         SkSVGAttributeParser::parseNamed("x", name, value, &x_) ||
         SkSVGAttributeParser::parseNamed("y", name, value, &y_) ||
         SkSVGAttributeParser::parseNamed("xlink:href", name, value, &href_);
}

void SkSVGUse::removeAttribute(const char* name) {
  // The default IRI has an empty string, which makes onPrepareToRender() return false.
  if (name && std::strcmp(name, "xlink:href") == 0) href_ = SkSVGIRI();
}

bool SkSVGUse::onPrepareToRender(SkSVGRenderContext* ctx) const {
  if (href_.iri().isEmpty() || !SkSVGTransformableNode::onPrepareToRender(ctx)) return false;
  if (x_.value() != 0 || y_.value() != 0) {
    // The state is saved before the translate changes it. The canvas can be null, and then there
    // is nothing to move.
    ctx->saveOnce();
    if (ctx->canvas()) ctx->canvas()->translate(x_.value(), y_.value());
  }
  return true;
}

void SkSVGUse::onRender(const SkSVGRenderContext& ctx) const {
  auto target = ctx.findNodeById(href_);
  if (target && !target->isInUse()) target->render(ctx);
}

SkPath SkSVGUse::onAsPath(const SkSVGRenderContext& ctx) const {
  auto target = ctx.findNodeById(href_);
  return target && !target->isInUse() ? target->asPath(ctx) : SkPath();
}

SkRect SkSVGUse::onObjectBoundingBox(const SkSVGRenderContext& ctx) const {
  auto target = ctx.findNodeById(href_);
  if (!target || target->isInUse()) return SkRect::MakeEmpty();
  using LT = SkSVGLengthContext::LengthType;
  // Target bounds from 10 to 30 with an x of 5 become 15 to 35.
  return target->objectBoundingBox(ctx).makeOffset(ctx.lengthContext().resolve(x_, LT::kHorizontal),
                                                   ctx.lengthContext().resolve(y_, LT::kVertical));
}
