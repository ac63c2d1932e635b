/*
 * Builds a tree of SVG nodes from XML, keeps it together with its id map, fonts and resources, and
 * renders it. Builder::make parses the stream, and construct() then recurses through the XML,
 * finding element names in one sorted table and attribute names in another. Attributes changed
 * later through SkSVGNode::setAttribute take the same setByName path as those read at load. The id
 * map shares ownership of the nodes with the tree, so an element goes away only when both have let
 * go of it.
 */
#include "rezizodivi/svg/sk_svg_dom.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "rezizodivi/api/logger.h"
#include "rezizodivi/svg/sk_svg_attribute_parser.h"
#include "rezizodivi/svg/sk_svg_clip_path.h"
#include "rezizodivi/svg/sk_svg_render_context.h"
#include "rezizodivi/svg/sk_svg_fe.h"
#include "rezizodivi/svg/sk_svg_gradient.h"
#include "rezizodivi/svg/sk_svg_image.h"
#include "rezizodivi/svg/sk_svg_paragraph.h"
#include "rezizodivi/svg/sk_svg_pattern.h"
#include "rezizodivi/svg/sk_svg_shape.h"
#include "rezizodivi/svg/sk_svg_text.h"
#include "rezizodivi/svg/sk_svg_use.h"

namespace {

using Factory = sk_sp<SkSVGNode> (*)();

// The names must stay in byte order, where a shorter name precedes a longer one that starts with
// it: line before linearGradient. Two names may share a class, as a and g do.
struct FactoryEntry {
  const char* name;
  Factory make;
};

// Sorted by name for binary search; each element class joins the table as it is written.
constexpr FactoryEntry kFactories[] = {
    {"a", [] { return sk_sp<SkSVGNode>(SkSVGG::Make()); }},
    {"circle", [] { return sk_sp<SkSVGNode>(SkSVGCircle::Make()); }},
    {"clipPath", [] { return sk_sp<SkSVGNode>(SkSVGClipPath::Make()); }},
    {"defs", [] { return sk_sp<SkSVGNode>(SkSVGDefs::Make()); }},
    {"ellipse", [] { return sk_sp<SkSVGNode>(SkSVGEllipse::Make()); }},
    {"feBlend", [] { return sk_sp<SkSVGNode>(SkSVGFeBlend::Make()); }},
    {"feColorMatrix", [] { return sk_sp<SkSVGNode>(SkSVGFeColorMatrix::Make()); }},
    {"feComposite", [] { return sk_sp<SkSVGNode>(SkSVGFeComposite::Make()); }},
    {"feDiffuseLighting", [] { return sk_sp<SkSVGNode>(SkSVGFeDiffuseLighting::Make()); }},
    {"feDisplacementMap", [] { return sk_sp<SkSVGNode>(SkSVGFeDisplacementMap::Make()); }},
    {"feDistantLight", [] { return sk_sp<SkSVGNode>(SkSVGFeDistantLight::Make()); }},
    {"feFlood", [] { return sk_sp<SkSVGNode>(SkSVGFeFlood::Make()); }},
    {"feGaussianBlur", [] { return sk_sp<SkSVGNode>(SkSVGFeGaussianBlur::Make()); }},
    {"feImage", [] { return sk_sp<SkSVGNode>(SkSVGFeImage::Make()); }},
    {"feMorphology", [] { return sk_sp<SkSVGNode>(SkSVGFeMorphology::Make()); }},
    {"feOffset", [] { return sk_sp<SkSVGNode>(SkSVGFeOffset::Make()); }},
    {"fePointLight", [] { return sk_sp<SkSVGNode>(SkSVGFePointLight::Make()); }},
    {"feSpecularLighting", [] { return sk_sp<SkSVGNode>(SkSVGFeSpecularLighting::Make()); }},
    {"feSpotLight", [] { return sk_sp<SkSVGNode>(SkSVGFeSpotLight::Make()); }},
    {"feTurbulence", [] { return sk_sp<SkSVGNode>(SkSVGFeTurbulence::Make()); }},
    {"filter", [] { return sk_sp<SkSVGNode>(SkSVGFilter::Make()); }},
    {"g", [] { return sk_sp<SkSVGNode>(SkSVGG::Make()); }},
    {"image", [] { return sk_sp<SkSVGNode>(SkSVGImage::Make()); }},
    {"line", [] { return sk_sp<SkSVGNode>(SkSVGLine::Make()); }},
    {"linearGradient", [] { return sk_sp<SkSVGNode>(SkSVGLinearGradient::Make()); }},
    {"marker", [] { return sk_sp<SkSVGNode>(SkSVGMarker::Make()); }},
    {"mask", [] { return sk_sp<SkSVGNode>(SkSVGMask::Make()); }},
    {"paragraph", [] { return sk_sp<SkSVGNode>(SkSVGParagraph::Make()); }},
    {"path", [] { return sk_sp<SkSVGNode>(SkSVGPath::Make()); }},
    {"pattern", [] { return sk_sp<SkSVGNode>(SkSVGPattern::Make()); }},
    {"polygon", [] { return sk_sp<SkSVGNode>(SkSVGPoly::Make(SkSVGTag::kPolygon)); }},
    {"polyline", [] { return sk_sp<SkSVGNode>(SkSVGPoly::Make(SkSVGTag::kPolyline)); }},
    {"radialGradient", [] { return sk_sp<SkSVGNode>(SkSVGRadialGradient::Make()); }},
    {"rect", [] { return sk_sp<SkSVGNode>(SkSVGRect::Make()); }},
    {"stop", [] { return sk_sp<SkSVGNode>(SkSVGStop::Make()); }},
    {"text", [] { return sk_sp<SkSVGNode>(SkSVGText::Make()); }},
    {"textPath", [] { return sk_sp<SkSVGNode>(SkSVGTextPath::Make()); }},
    {"tspan", [] { return sk_sp<SkSVGNode>(SkSVGTSpan::Make()); }},
    {"use", [] { return sk_sp<SkSVGNode>(SkSVGUse::Make()); }},
};

sk_sp<SkSVGNode> makeFromTable(const char* name) {
  std::string_view key(name);
  const auto* end = std::end(kFactories);
  const auto* it = std::lower_bound(std::begin(kFactories), end, key,
                                    [](const FactoryEntry& e, std::string_view k) { return e.name < k; });
  // lower_bound gives the first name not below the key, so equality must still be checked: "foo"
  // would otherwise produce a g element.
  if (it == end || it->name != key) return nullptr;
  return it->make();
}

using Setter = bool (*)(SkSVGNode*, SkSVGAttribute, const char*);

// The pattern of the parsing setters: read into a local and touch the node only on success, so
// text that does not parse leaves the former value standing.
bool setColor(SkSVGNode* n, SkSVGAttribute a, const char* v) {
  SkColor c;
  if (!SkSVGAttributeParser(v).parse(&c)) return false;
  n->setAttribute(a, SkSVGValue(c));
  return true;
}
bool setLength(SkSVGNode* n, SkSVGAttribute a, const char* v) {
  SkSVGLength l;
  if (!SkSVGAttributeParser(v).parse(&l)) return false;
  n->setAttribute(a, SkSVGValue(l));
  return true;
}
bool setBoxUnits(SkSVGNode* n, SkSVGAttribute a, const char* v) {
  SkSVGObjectBoundingBoxUnits u;
  if (!SkSVGAttributeParser(v).parse(&u)) return false;
  n->setAttribute(a, SkSVGValue(u));
  return true;
}
bool setPreserveAspectRatio(SkSVGNode* n, SkSVGAttribute a, const char* v) {
  SkSVGPreserveAspectRatio par;
  if (!SkSVGAttributeParser(v).parsePreserveAspectRatio(&par)) return false;
  n->setAttribute(a, SkSVGValue(par));
  return true;
}
bool setTransform(SkSVGNode* n, SkSVGAttribute a, const char* v) {
  SkMatrix m;
  if (!SkSVGAttributeParser(v).parse(&m)) return false;
  n->setAttribute(a, SkSVGValue(m));
  return true;
}
bool setViewBox(SkSVGNode* n, SkSVGAttribute a, const char* v) {
  SkRect r;
  if (!SkSVGAttributeParser(v).parseViewBox(&r)) return false;
  n->setAttribute(a, SkSVGValue::ViewBox(r));
  return true;
}
bool setString(SkSVGNode* n, SkSVGAttribute a, const char* v) {
  SkString s(v);
  n->setAttribute(a, SkSVGValue(s));
  return true;
}
bool setIRI(SkSVGNode* n, SkSVGAttribute a, const char* v) {
  SkTLazy<SkSVGIRI> iri = SkSVGAttributeParser::parse<SkSVGIRI>(v);
  if (!iri.isValid()) return false;
  n->setAttribute(a, SkSVGValue(iri->iri()));
  return true;
}
// Declared ahead because the table below names it, while its body needs setByName, which searches
// that table.
bool setStyle(SkSVGNode* n, SkSVGAttribute, const char* v);

struct AttrEntry {
  const char* name;
  SkSVGAttribute attr;
  Setter set;
};

using A = SkSVGAttribute;
// In byte order for the binary search in findAttribute. Digits come before letters, hence x2 ahead
// of xlink:href.
constexpr AttrEntry kAttributes[] = {
    {"background-color", A::kBackgroundColor, setColor},
    {"cx", A::kCx, setLength},
    {"cy", A::kCy, setLength},
    {"filterUnits", A::kFilterUnits, setBoxUnits},
    {"fx", A::kFx, setLength},
    {"fy", A::kFy, setLength},
    {"height", A::kHeight, setLength},
    {"preserveAspectRatio", A::kPreserveAspectRatio, setPreserveAspectRatio},
    {"r", A::kR, setLength},
    {"rx", A::kRx, setLength},
    {"ry", A::kRy, setLength},
    {"style", A::kStyle, setStyle},
    {"text", A::kText, setString},
    {"transform", A::kTransform, setTransform},
    {"viewBox", A::kViewBox, setViewBox},
    {"width", A::kWidth, setLength},
    {"x", A::kX, setLength},
    {"x1", A::kX1, setLength},
    {"x2", A::kX2, setLength},
    {"xlink:href", A::kHref, setIRI},
    {"y", A::kY, setLength},
    {"y1", A::kY1, setLength},
    {"y2", A::kY2, setLength},
};

const AttrEntry* findAttribute(const char* name) {
  std::string_view key(name);
  const auto* end = std::end(kAttributes);
  const auto* it = std::lower_bound(std::begin(kAttributes), end, key,
                                    [](const AttrEntry& e, std::string_view k) { return e.name < k; });
  return it == end || it->name != key ? nullptr : it;
}

// The element's own attributes first, then the typed table. False when nothing took the
// name or its value did not parse (the latter logged).
bool setByName(SkSVGNode* node, const char* name, const char* value) {
  if (node->parseAndSetAttribute(name, value)) return true;
  // Also reached when the element knows the name but refused the value: a marker's malformed
  // viewBox is tried again by setViewBox, fails there too and is logged.
  const AttrEntry* entry = findAttribute(name);
  if (!entry) return false;
  if (entry->set(node, entry->attr, value)) return true;
  logger::logE("<SVGDOM>: set_string_attribute: could not parse attribute: '%s=\"%s\"'", name, value);
  return false;
}

// Control characters and the space. Bytes of multi-byte UTF-8 characters fail the test whether
// char is signed (negative) or unsigned (above 32), so trimming never cuts into one.
bool isBlank(char c) { return c >= 1 && c <= 32; }

std::string trimmed(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return std::string(s);
}

// Applies each declaration as if it were an attribute: "fill: red; stroke:" sets fill and removes
// stroke. A part without a colon or a name ends the walk, which is also how blanks after the last
// semicolon finish it. The result is true even if a value was refused, as setByName has then
// logged it by its own name.
bool setStyle(SkSVGNode* node, SkSVGAttribute, const char* text) {
  std::string_view rest(text);
  while (!rest.empty()) {
    size_t semi = rest.find(';');
    std::string_view decl = rest.substr(0, semi);
    size_t colon = decl.find(':');
    if (colon == std::string_view::npos) break;
    // Copied into strings, because a view into the middle of the text has no NUL where setByName
    // needs one.
    std::string name = trimmed(decl.substr(0, colon));
    std::string value = trimmed(decl.substr(colon + 1));
    if (name.empty()) break;
    if (value.empty())
      node->removeAttribute(name.c_str());
    else
      setByName(node, name.c_str(), value.c_str());
    if (semi == std::string_view::npos) break;
    rest.remove_prefix(semi + 1);
  }
  return true;
}

// Builds one element with everything below it. Attributes come before children, and a child is
// complete before it is added, so its z order is known when its place is chosen. An unknown
// element gives null before its children are looked at, so its whole subtree is left out.
sk_sp<SkSVGNode> construct(const SkDOM& dom, const SkDOMNode* xml, SkSVGNode* parent, SkSVGDOM::IdMap* ids) {
  if (dom.getType(xml) == SkDOM::kText_Type) {
    // Character data goes to its parent at once, whatever the parent is: the text elements keep
    // it as a fragment, a container as a child of its own, a leaf refuses it with its warning.
    if (parent) {
      auto literal = SkSVGTextLiteral::Make();
      literal->setText(SkString(dom.getName(xml)));
      parent->appendChild(literal);
    }
    return nullptr;
  }
  const char* name = dom.getName(xml);
  sk_sp<SkSVGNode> node;
  // Not in the table because its type depends on where it stands: without a parent it is the root,
  // nested it is the inner kind. createElement uses the table alone and so makes no svg.
  if (std::strcmp(name, "svg") == 0)
    node = SkSVGSVG::Make(parent ? SkSVGSVG::Type::kInner : SkSVGSVG::Type::kRoot);
  else
    node = makeFromTable(name);
  if (!node) return nullptr;

  SkDOM::AttrIter attrs(dom, xml);
  const char* value;
  while (const char* attr = attrs.next(&value)) {
    if (std::strcmp(attr, "id") == 0) {
      node->setAttribute("id", value);
      ids->set(SkString(value), node);
    } else if (*value == '\0') {
      node->removeAttribute(attr);
    } else {
      setByName(node.get(), attr, value);
    }
  }
  for (const SkDOMNode* c = dom.getFirstChild(xml); c; c = dom.getNextSibling(c)) {
    sk_sp<SkSVGNode> child = construct(dom, c, node.get(), ids);
    // Null for character data, which has already been added to this node, and for unknown
    // elements.
    if (!child) continue;
    // A positive order set by the attributes is kept and sorted in; otherwise the child goes on
    // top and is numbered there. After children up to order 5, the next child without one gets 6.
    if (child->getZOrder() > 0)
      node->insertInOrder(child);
    else
      node->appendChild(child);
  }
  return node;
}

class NullResourceProvider final : public skresources::ResourceProvider {};

}  // namespace

bool SkSVGNode::setAttribute(const char* name, const char* value) {
  if (!name || !value) return false;
  sk_sp<SkSVGNode> keep = sk_ref_sp(this);  // a setter may drop the last other reference
  if (*value == '\0') {
    removeAttribute(name);
    return true;
  }
  return setByName(this, name, value);
}

SkSVGDOM::SkSVGDOM(sk_sp<SkSVGSVG> root, sk_sp<SkFontMgr> fm, sk_sp<skresources::ResourceProvider> rp, IdMap&& ids)
    : root_(std::move(root)), fontMgr_(std::move(fm)), resources_(std::move(rp)), ids_(std::move(ids)) {
  // Needs a non-null root, and reads root_ because the parameter has been moved from. No container
  // is known yet, so the size is measured against an empty viewport.
  containerSize_ = root_->intrinsicSize(SkSVGLengthContext(SkSize::Make(0, 0), 90));
}

SkSVGDOM::~SkSVGDOM() {
  // Released in a set order, not in reverse order of declaration: the id map gives up its
  // references first, and the tree goes last with root_.
  ids_.reset();
  resources_.reset();
  fontMgr_.reset();
  root_.reset();
}

sk_sp<SkSVGDOM> SkSVGDOM::Builder::make(SkStream& stream) const {
  SkDOM xml;
  const SkDOMNode* root = xml.build(stream);
  if (!root) return nullptr;
  // The XML nodes belong to the local xml, so the whole tree is built before it goes out of scope.
  return make(xml, root);
}

sk_sp<SkSVGDOM> SkSVGDOM::Builder::make(SkDOM& dom, const SkDOMNode* node) const {
  if (!node) return nullptr;
  IdMap ids;
  sk_sp<SkSVGNode> root = construct(dom, node, nullptr, &ids);
  // The tag check is what allows the static_cast below: a document whose outermost element is,
  // say, a g builds a node but gives no DOM.
  if (!root || root->tag() != SkSVGTag::kSvg) return nullptr;
  // Rendering is thus handed a provider object even when the builder was given none.
  sk_sp<skresources::ResourceProvider> rp = resources_ ? resources_ : sk_make_sp<NullResourceProvider>();
  sk_sp<SkSVGSVG> svg(static_cast<SkSVGSVG*>(root.release()));
  return sk_sp<SkSVGDOM>(new SkSVGDOM(std::move(svg), fontMgr_, std::move(rp), std::move(ids)));
}

// Points at the map's own entry, or is null for an unknown id. Don't keep it across createElement
// or destroyElement, which change the map.
sk_sp<SkSVGNode>* SkSVGDOM::findNodeById(const char* id) { return id ? ids_.find(SkString(id)) : nullptr; }

sk_sp<SkSVGNode> SkSVGDOM::createElement(const char* tag, const char* id) {
  sk_sp<SkSVGNode> node = tag ? makeFromTable(tag) : nullptr;
  if (!node) {
    logger::logE("<SVGDOM>: failed to create element: <%s>", tag ? tag : "");
    return nullptr;
  }
  // The element has no parent yet; the map's reference keeps it alive until it is destroyed, even
  // if the caller drops the returned one.
  ids_.set(SkString(id ? id : ""), node);
  return node;
}

void SkSVGDOM::destroyElement(sk_sp<SkSVGNode>& node) {
  if (!node) return;
  if (node->hasChildNodes()) {
    // Children go first, each taking its own descendants along. The reference passed down is the
    // entry in the child list, so it is reset in place, not erased, and the running walk stays
    // valid. Returning false keeps the walk going to the last child.
    node->walkTreeShallow([this](sk_sp<SkSVGNode>& child) {
      destroyElement(child);
      return false;
    });
  }
  // The caller may hand in the map's own entry (from findNodeById); removing it then is the
  // reset, and touching the reference afterwards would use freed memory.
  SkString id = node->getId();
  sk_sp<SkSVGNode>* entry = ids_.find(id);
  if (entry == &node) {
    ids_.remove(id);
    return;
  }
  ids_.remove(id);
  node.reset();
}

void SkSVGDOM::render(SkCanvas* canvas, const sk_sp<SkSVGDOM>* linked) {
  if (!root_) return;
  // These contexts live only for this call. The id map goes in with them, so references are looked
  // up in its state at the time of drawing.
  SkSVGLengthContext lctx(containerSize_, 90);
  SkSVGPresentationContext pctx;
  SkSVGRenderContext ctx(canvas, fontMgr_, resources_, ids_, lctx, pctx, {}, linked);
  root_->render(ctx);
}

// Draws with the caller's context, so the viewport and inherited properties are those of ctx, not
// the ones the other render sets up from containerSize_.
void SkSVGDOM::render(SkCanvas*, const SkSVGNode::NodeFilter& filter, SkSVGRenderContext& ctx) {
  if (root_) root_->render(ctx, filter);
}
