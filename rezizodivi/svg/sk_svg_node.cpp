/*
 * Gives page elements their common behaviour: attributes set from text, starting values for some
 * properties, copying for clones, and the transform to the parent's coordinates. Derived elements
 * try their own attribute names first and then hand over to parseAndSetAttribute here. The tree
 * operations are the fallbacks for nodes without children; containers override them.
 */
#include "rezizodivi/svg/sk_svg_node.h"

#include <cstring>

#include "rezizodivi/api/logger.h"
#include "rezizodivi/svg/sk_svg_attribute_parser.h"

namespace {

// Parses into a temporary and assigns only on success, so a refused value leaves the old one in
// place. The false result lets the caller's chain go on to the next name.
template <typename PropertyT>
bool setProperty(PropertyT* property, const char* expected, const char* name, const char* value) {
  SkTLazy<PropertyT> parsed = SkSVGAttributeParser::parseProperty<PropertyT>(expected, name, value);
  if (!parsed.isValid()) return false;
  *property = *parsed;
  return true;
}

bool setString(SkString* field, const char* expected, const char* name, const char* value) {
  if (std::strcmp(name, expected) != 0) return false;
  SkTLazy<SkString> parsed = SkSVGAttributeParser::parse<SkString>(value);
  if (!parsed.isValid()) return false;
  *field = *parsed;
  return true;
}

// v has no value until parseInteger succeeds, so it must not be read before that check.
bool setInteger(int32_t* field, const char* expected, const char* name, const char* value) {
  if (std::strcmp(name, expected) != 0) return false;
  int32_t v;
  if (!SkSVGAttributeParser(value).parseInteger(&v)) return false;
  *field = v;
  return true;
}

}  // namespace

// These properties have a value from the start, so a stop whose document gives no stop-color is
// opaque black. Parsing an attribute later replaces the value.
SkSVGNode::SkSVGNode(SkSVGTag tag) : tag_(tag) {
  presentation_.fStopColor.set(SkSVGColor(SK_ColorBLACK));
  presentation_.fStopOpacity.set(1);
  presentation_.fFloodColor.set(SkSVGColor(SK_ColorBLACK));
  presentation_.fFloodOpacity.set(1);
  presentation_.fLightingColor.set(SkSVGColor(SK_ColorWHITE));
  presentation_.fVectorEffect.set(SkSVGVectorEffect::kNone);
}

// The quiet ids are matched by prefix, so "select-1" is skipped too. The id is the only thing that
// tells these nodes apart here.
SkSVGNode::~SkSVGNode() {
  // Selection frames and prompts come and go with every gesture; their ends would flood the log.
  if (!id_.startsWith("select") && !id_.startsWith("prompt")) logger::logI("<SVGNode>: GC id : %s", id_.c_str());
}

// A warning from this group means that a node which is no container was used as a parent; the call
// changes nothing.
void SkSVGNode::insertInOrder(const sk_sp<SkSVGNode>&) { logger::logW("<SVGNode>: insertInOrder unimplemented."); }
void SkSVGNode::moveForward(const sk_sp<SkSVGNode>&, int) { logger::logW("<SVGNode>: moveForward unimplemented."); }
void SkSVGNode::moveBackward(const sk_sp<SkSVGNode>&, int) { logger::logW("<SVGNode>: moveBackward unimplemented."); }
void SkSVGNode::insertBefore(const sk_sp<SkSVGNode>&, const sk_sp<SkSVGNode>&) {
  logger::logW("<SVGNode>: insertBefore unimplemented.");
}
void SkSVGNode::insertAfter(const sk_sp<SkSVGNode>&, const sk_sp<SkSVGNode>&) {
  logger::logW("<SVGNode>: insertAfter unimplemented.");
}
void SkSVGNode::replaceChild(const sk_sp<SkSVGNode>&, const sk_sp<SkSVGNode>&) {
  logger::logW("<SVGNode>: replaceChild unimplemented.");
}
void SkSVGNode::appendChild(const sk_sp<SkSVGNode>&) { logger::logW("<SVGNode>: appendChild unimplemented."); }
void SkSVGNode::removeChild(const sk_sp<SkSVGNode>&) { logger::logW("<SVGNode>: removeChild unimplemented."); }
// False tells the caller that nothing was moved.
bool SkSVGNode::moveToTop(const sk_sp<SkSVGNode>&) {
  logger::logW("<SVGNode>: moveToTop unimplemented.");
  return false;
}
bool SkSVGNode::moveToBottom(const sk_sp<SkSVGNode>&) {
  logger::logW("<SVGNode>: moveToBottom unimplemented.");
  return false;
}

bool SkSVGNode::parseAndSetAttribute(const char* name, const char* value) {
  // The names go straight to strcmp, which cannot take null.
  if (!name || !value) return false;
  auto& p = presentation_;
  // The chain stops at the first entry that stores the value. A known name with an unparsable
  // value falls through to the end, so false covers both an unknown name and a bad value. The
  // transform is not in this list; it arrives as a typed value through onSetAttribute.
  return setString(&id_, "id", name, value) || setInteger(&zorder_, "zorder", name, value) ||
         setInteger(&version_, "version", name, value) || setString(&modifier_, "modifier", name, value) ||
         setProperty(&p.fClipPath, "clip-path", name, value) || setProperty(&p.fClipRule, "clip-rule", name, value) ||
         setProperty(&p.fColor, "color", name, value) ||
         setProperty(&p.fColorInterpolation, "color-interpolation", name, value) ||
         setProperty(&p.fColorInterpolationFilters, "color-interpolation-filters", name, value) ||
         setProperty(&p.fDisplay, "display", name, value) || setProperty(&p.fFill, "fill", name, value) ||
         setProperty(&p.fFillOpacity, "fill-opacity", name, value) ||
         setProperty(&p.fFillRule, "fill-rule", name, value) || setProperty(&p.fFilter, "filter", name, value) ||
         setProperty(&p.fFloodColor, "flood-color", name, value) ||
         setProperty(&p.fFloodOpacity, "flood-opacity", name, value) ||
         setProperty(&p.fFontFamily, "font-family", name, value) ||
         setProperty(&p.fFontSize, "font-size", name, value) ||
         setProperty(&p.fFontStyle, "font-style", name, value) ||
         setProperty(&p.fFontWeight, "font-weight", name, value) ||
         setProperty(&p.fLightingColor, "lighting-color", name, value) ||
         setProperty(&p.fMask, "mask", name, value) || setProperty(&p.fOpacity, "opacity", name, value) ||
         setProperty(&p.fStopColor, "stop-color", name, value) ||
         setProperty(&p.fStopOpacity, "stop-opacity", name, value) ||
         setProperty(&p.fStroke, "stroke", name, value) ||
         setProperty(&p.fStrokeDashArray, "stroke-dasharray", name, value) ||
         setProperty(&p.fStrokeDashOffset, "stroke-dashoffset", name, value) ||
         setProperty(&p.fStrokeLineCap, "stroke-linecap", name, value) ||
         setProperty(&p.fStrokeLineJoin, "stroke-linejoin", name, value) ||
         setProperty(&p.fStrokeMiterLimit, "stroke-miterlimit", name, value) ||
         setProperty(&p.fStrokeOpacity, "stroke-opacity", name, value) ||
         setProperty(&p.fStrokeWidth, "stroke-width", name, value) ||
         setProperty(&p.fTextAnchor, "text-anchor", name, value) ||
         setProperty(&p.fVisibility, "visibility", name, value) ||
         setProperty(&p.fVectorEffect, "vector-effect", name, value);
}

// Replaces the target's whole set of presentation attributes, including ones this node never set;
// nothing is merged.
void SkSVGNode::copyAttributes(sk_sp<SkSVGNode>& target) {
  if (target) target->presentation_ = presentation_;
}

void SkSVGTransformableNode::mapToParent(SkPath* path) const { path->transform(transform_); }

// The result is the upright box around the transformed rectangle, so it can grow: a 100x100 square
// turned by 45 degrees becomes about 141x141. Mapping a path keeps the exact shape.
void SkSVGTransformableNode::mapToParent(SkRect* rect) const { *rect = transform_.mapRect(*rect); }

void SkSVGTransformableNode::copyAttributes(sk_sp<SkSVGNode>& target) {
  // A target of a kind without a transform still gets the presentation attributes below. A null
  // target passes through the cast as null and is caught by the base method.
  if (auto* t = dynamic_cast<SkSVGTransformableNode*>(target.get())) t->transform_ = transform_;
  SkSVGNode::copyAttributes(target);
}

void SkSVGTransformableNode::onSetAttribute(SkSVGAttribute attr, const SkSVGValue& value) {
  if (attr != SkSVGAttribute::kTransform) return;
  // A value of another type yields null, and the present transform is kept.
  if (const SkMatrix* m = value.as<SkMatrix>(SkSVGValue::Type::kTransform)) transform_ = *m;
}

const char* SkSVGTagName(SkSVGTag tag) {
  // Indexed by the tag's number, so the order must match SkSVGTag entry for entry: kCircle is 0
  // and kG is 20. A tag added in the middle of the enum needs its name at the same place here, or
  // the tags after it get the wrong names.
  static const char* const kNames[] = {
      "circle", "clipPath", "defs", "ellipse", "feBlend", "feColorMatrix", "feComposite", "feDiffuseLighting",
      "feDisplacementMap", "feDistantLight", "feFlood", "feGaussianBlur", "feImage", "feMorphology", "feOffset",
      "fePointLight", "feSpecularLighting", "feSpotLight", "feTurbulence", "filter", "g", "image", "line",
      "linearGradient", "mask", "path", "pattern", "polygon", "polyline", "radialGradient", "rect", "stop", "svg",
      "text", "textLiteral", "textPath", "tspan", "use", "paragraph", "marker",
  };
  // The unsigned conversion turns a negative value into a very large one, so the single upper
  // bound check covers both ends.
  size_t i = size_t(tag);
  return i < sizeof kNames / sizeof kNames[0] ? kNames[i] : "unknown";
}
