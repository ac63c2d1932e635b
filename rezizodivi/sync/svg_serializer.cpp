/*
 * Turns board elements, packages of pages and loose attribute sets into compact XML text for the
 * peers. Each public call writes through writer_ into stream_ and ends with fetchXML(), which
 * takes the text out and empties the stream for the next call. makeXML() walks an element tree,
 * writing the common attributes first, then those of the element's kind, then its children. All
 * calls share the stream, the writer and the buffer escaped_, so one serializer handles one
 * document at a time.
 */
#include "rezizodivi/sync/svg_serializer.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/gfx/core/sk_stream.h"
#include "platform/gfx/core/sk_utf.h"
#include "platform/gfx/geom/sk_parse_path.h"
#include "platform/gfx/xml/sk_xml_writer.h"
#include "rezizodivi/api/logger.h"
#include "rezizodivi/api/singleton.h"
#include "rezizodivi/svg/sk_svg_clip_path.h"
#include "rezizodivi/svg/sk_svg_dom.h"
#include "rezizodivi/svg/sk_svg_gradient.h"
#include "rezizodivi/svg/sk_svg_image.h"
#include "rezizodivi/svg/sk_svg_paragraph.h"
#include "rezizodivi/svg/sk_svg_pattern.h"
#include "rezizodivi/svg/sk_svg_shape.h"
#include "rezizodivi/svg/sk_svg_svg.h"
#include "rezizodivi/svg/sk_svg_text.h"
#include "rezizodivi/svg/sk_svg_use.h"
#include "rezizodivi/sync/image_transceiver.h"
#include "rezizodivi/view/escape_xml.h"
#include "rezizodivi/view/sk_package.h"

namespace {

constexpr char kSvgNamespace[] = "http://www.w3.org/2000/svg";
constexpr char kXlinkNamespace[] = "http://www.w3.org/1999/xlink";
// An opacity this close to 1 counts as opaque and is not written: 0.9999 is left out, 0.999 is
// written.
constexpr float kOpacityTolerance = 1.0f / 4096;

// Appends the text with what XML cannot carry in an attribute value replaced by an entity.
// Control characters other than tab, line feed and carriage return have no XML form at all and
// are left out, and bytes that are not UTF-8 become U+FFFD: the peers' parser, and ours,
// refuse the whole document otherwise. False (and nothing appended) when the text needs no
// escaping.
// The length of the character that starts at p when it is one XML can carry, else 0.
size_t xmlCharLength(const char* p, const char* end) {
  // NextUTF8 moves q past the character, or returns a negative value for malformed bytes. U+FFFE
  // and U+FFFF are well-formed UTF-8 but no XML characters. A two-byte letter such as U+00E9 gives
  // 2.
  const char* q = p;
  const SkUnichar c = SkUTF::NextUTF8(&q, end);
  return c < 0 || c == 0xFFFE || c == 0xFFFF ? 0 : size_t(q - p);
}

bool escapeInto(std::string& out, const char* text) {
  // Works in two passes: the first only looks for a byte that needs a change, so that ordinary
  // text is never copied. When it returns false, out still holds the result of an earlier call,
  // and the caller must use text itself. The text must not lie inside out, which the second pass
  // overwrites.
  const char* end = text + std::strlen(text);
  const char* p = text;
  while (p < end) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c == '&' || c == '<' || c == '>' || c == '"' || c == '\'') break;
    if (c >= 0x80) {
      const size_t n = xmlCharLength(p, end);
      // Leaves the scan at the bad byte, which the second pass then replaces.
      if (n == 0) break;
      p += n;
      continue;
    }
    ++p;
  }
  if (p == end) return false;
  // The part found to need no change is taken over in one piece and replaces the old contents; the
  // loop below goes on from p.
  out.assign(text, size_t(p - text));
  while (p < end) {
    switch (*p) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      // XML readers turn a literal tab or line break in an attribute value into a space; written
      // as a character reference it survives.
      case '\t':
        out += "&#x0009;";
        break;
      case '\n':
        out += "&#x000A;";
        break;
      case '\r':
        out += "&#x000D;";
        break;
      default: {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 0x80) {
          const size_t n = xmlCharLength(p, end);
          if (n == 0) {
            // These three bytes are U+FFFD in UTF-8. Only one input byte is consumed, by the
            // shared step at the end, so decoding starts afresh at the next byte: two stray bytes
            // give two replacement characters.
            out += "\xEF\xBF\xBD";
          } else {
            out.append(p, n);
            // The whole character is consumed here, and the continue skips the shared step, which
            // would jump over one byte more.
            p += n;
            continue;
          }
        } else if (c >= 0x20) {
          out += *p;
        }
        break;
      }
    }
    ++p;
  }
  return true;
}

// Whether the text can stand as an attribute name: ASCII letters, digits, '_', '-', '.', and
// ':' inside a prefixed name ("xlink:href"). Names come from the host's attribute objects, and
// one that is no XML name would break the element for every reader.
bool isAttributeName(const std::string& name) {
  if (name.empty()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    const bool other = (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
    // The first character must be a letter or '_': "x1" passes, "1x" and "-x" do not.
    if (!letter && (i == 0 || !other)) return false;
  }
  // A leading colon has already failed in the loop; this also refuses a prefix with nothing after
  // it, such as "xlink:".
  return name.front() != ':' && name.back() != ':';
}

// "%.8g" of the single-precision value.
void scalarInto(fmt::memory_buffer& out, float v) {
  // Written out by hand because printf may put a sign before nan.
  if (std::isnan(v)) {
    out.append(std::string_view("nan"));
  } else if (std::isinf(v)) {
    out.append(std::string_view(v < 0 ? "-inf" : "inf"));
  } else if (v == std::floor(v) && std::fabs(v) < 1e8f && !(v == 0 && std::signbit(v))) {
    // A whole number of at most eight digits is what "%.8g" writes, and much faster.
    fmt::format_to(fmt::appender(out), "{}", int32_t(v));
  } else {
    // Left for this path are fractions, numbers from 1e8 on and minus zero, whose sign the integer
    // conversion would lose: 0.1f gives "0.1", 1e9f gives "1e+09" and minus zero "-0".
    char buf[32];
    int n = std::snprintf(buf, sizeof buf, "%.8g", double(v));
    out.append(buf, buf + n);
  }
}

std::string scalarText(float v) {
  fmt::memory_buffer b;
  scalarInto(b, v);
  return fmt::to_string(b);
}

// The shortest text that reads back as the same single-precision value.
void shortestInto(fmt::memory_buffer& out, float v) { fmt::format_to(fmt::appender(out), "{}", v); }

std::string matrixText(const SkMatrix& m) {
  fmt::memory_buffer b;
  b.append(std::string_view("matrix("));
  // SVG lists a matrix by columns, so skewY stands before skewX. A move by (10, 5) fills the array
  // with 1 0 0 1 10 5. The perspective row has no place in this form and is not written.
  const float values[6] = {m.getScaleX(), m.getSkewY(),      m.getSkewX(),
                           m.getScaleY(), m.getTranslateX(), m.getTranslateY()};
  for (int i = 0; i < 6; ++i) {
    if (i) b.push_back(' ');
    shortestInto(b, values[i]);
  }
  b.push_back(')');
  return fmt::to_string(b);
}

std::string rectText(const SkRect& r) {
  char buf[128];
  // Width and height follow the corner, not right and bottom: a rectangle from (10, 20) to (110,
  // 70) gives "10 20 100 50".
  std::snprintf(buf, sizeof buf, "%g %g %g %g", double(r.left()), double(r.top()),
                double(r.width()), double(r.height()));
  return buf;
}

std::string pointsText(const SkSVGPointsType& points) {
  fmt::memory_buffer b;
  for (int i = 0; i < points.count(); ++i) {
    if (i) b.push_back(' ');
    shortestInto(b, points[i].fX);
    b.push_back(',');
    shortestInto(b, points[i].fY);
  }
  return fmt::to_string(b);
}

// Callers deal with "none" before they come here; a paint that is neither a reference nor the
// current color is read as a plain color.
std::string paintText(const SkSVGPaint& paint) {
  if (paint.type() == SkSVGPaint::Type::kIRI)
    return "url(#" + std::string(paint.iri().iri().c_str()) + ")";
  if (paint.color().type() == SkSVGColor::Type::kCurrentColor) return "currentColor";
  return svg_color(paint.color().color());
}

bool hidden(const SkSVGNode& e) {
  // Hidden visibility and display none count alike, and makeXML() writes both as display "none",
  // so a reader cannot tell which of them was set.
  const auto& p = e.presentationAttributes();
  return (p.fVisibility.isValue() && p.fVisibility->type() == SkSVGVisibility::Type::kHidden) ||
         (p.fDisplay.isValue() && *p.fDisplay == SkSVGDisplay::kNone);
}

const SkMatrix* transformOf(const SkSVGNode& e) {
  // Null for a kind that carries no transform; makeXML() then writes none.
  auto* t = dynamic_cast<const SkSVGTransformableNode*>(&e);
  return t ? &t->getTransform() : nullptr;
}

bool isTextContainer(SkSVGTag t) {
  return t == SkSVGTag::kText || t == SkSVGTag::kTSpan || t == SkSVGTag::kTextPath;
}

bool hasSpecialCharacter(const char* text) {
  // The set contains the blank, which escapeInto() leaves alone, so a paragraph with a single
  // space already takes the EscapeXML path.
  return std::strpbrk(text, "<>\"'&\n \t\r") != nullptr;
}

const char* aspectText(const SkSVGPreserveAspectRatio& par) {
  using P = SkSVGPreserveAspectRatio;
  switch (par.fAlign) {
    case P::kNone:
      return "none";
    case P::kXMinYMin:
      return "xMinYMin";
    case P::kXMidYMin:
      return "xMidYMin";
    case P::kXMaxYMin:
      return "xMaxYMin";
    case P::kXMinYMid:
      return "xMinYMid";
    case P::kXMidYMid:
      return "xMidYMid";
    case P::kXMaxYMid:
      return "xMaxYMid";
    case P::kXMinYMax:
      return "xMinYMax";
    case P::kXMidYMax:
      return "xMidYMax";
    case P::kXMaxYMax:
      return "xMaxYMax";
  }
  // Reached only with a value outside the enumeration; it then gets SVG's default alignment.
  return "xMidYMid";
}

}  // namespace

std::string svg_color(SkColor color) {
  // Full transparency has a text of its own. Any other alpha is dropped from the text, so
  // half-transparent red is still "red".
  if (SkColorGetA(color) == 0) return "#00000000";
  const uint32_t rgb = color & 0xFFFFFF;
  static const struct {
    uint32_t rgb;
    const char* name;
  } kNames[] = {
      {0x000000, "black"},  {0x000080, "navy"},    {0x0000FF, "blue"},   {0x008000, "green"},
      {0x008080, "teal"},   {0x00FF00, "lime"},    {0x00FFFF, "aqua"},   {0x800000, "maroon"},
      {0x800080, "purple"}, {0x808000, "olive"},   {0x808080, "gray"},   {0xC0C0C0, "silver"},
      {0xFF0000, "red"},    {0xFF00FF, "fuchsia"}, {0xFFFF00, "yellow"}, {0xFFFFFF, "white"}};
  // Names are tried before the hex forms, so white comes out as "white" and never as "#FFF".
  for (const auto& n : kNames)
    if (n.rgb == rgb) return n.name;
  const unsigned r = SkColorGetR(color), g = SkColorGetG(color), b = SkColorGetB(color);
  // Room for '#', six digits and the terminating zero.
  char buf[8];
  // A channel fits one digit when its two hex digits are equal, and the short form needs that of
  // all three: 0x336699 gives "#369", 0x336698 gives "#336698".
  if (r >> 4 == (r & 15) && g >> 4 == (g & 15) && b >> 4 == (b & 15)) {
    std::snprintf(buf, sizeof buf, "#%1X%1X%1X", r & 15, g & 15, b & 15);
  } else {
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", r, g, b);
  }
  return buf;
}

// The writer keeps a plain pointer to the stream, so the class must declare stream_ before
// writer_: members are initialized in that order. Without pretty printing no indentation gets
// between the tags, where a text element's reader would take it for content.
SVGSerializer::SVGSerializer()
    : stream_(std::make_unique<SkDynamicMemoryWStream>()),
      writer_(
          std::make_unique<SkXMLStreamWriter>(stream_.get(), SkXMLStreamWriter::kNoPretty_Flag)) {}

// Defined here, where the types behind the two owning pointers are complete.
SVGSerializer::~SVGSerializer() = default;

void SVGSerializer::addAttribute(const char* name, const char* value) {
  // escaped_ is one buffer used again for each value, so a value passed in must not point into it.
  writer_->addAttribute(name, escapeInto(escaped_, value) ? escaped_.c_str() : value);
}

void SVGSerializer::addScalar(const char* name, float value) {
  addAttribute(name, scalarText(value));
}

std::string SVGSerializer::fetchXML() {
  // Returns what was written since the last call. Every element must be closed by then, or the
  // text is cut in the middle of the document. The stream object itself stays, because the writer
  // still points to it.
  std::string out(stream_->bytesWritten(), '\0');
  stream_->copyTo(out.data());
  stream_->reset();
  return out;
}

std::string SVGSerializer::serialize2XML(const std::string& tag,
                                         const nlohmann::ordered_json& attributes) {
  // Builds the element from the JSON alone, without the element model. The tag goes out as given
  // and must be a valid element name; only attribute names are checked.
  writer_->startElement(tag.c_str());
  auto id = attributes.find("id");
  // The id comes first wherever it stands in the object. One that is not a string is written
  // neither here nor in the loop.
  if (id != attributes.end() && id->is_string())
    addAttribute("id", id->get_ref<const std::string&>());
  for (auto it = attributes.begin(); it != attributes.end(); ++it) {
    if (it.key() == "id") continue;
    if (!isAttributeName(it.key())) {
      logger::logE("<SVGSerializer>: serialize2XML: %s is no attribute name, left out.",
                   escapeInto(escaped_, it.key().c_str()) ? escaped_.c_str() : it.key().c_str());
      continue;
    }
    const auto& v = it.value();
    // Strings, integers and floats are written; a boolean, null, array or object matches no branch
    // and is left out without a log line.
    if (v.is_string()) {
      addAttribute(it.key().c_str(), v.get_ref<const std::string&>());
    } else if (v.is_number_integer()) {
      // Unsigned values too: the peers read 32-bit integers.
      const int32_t n =
          v.is_number_unsigned() ? int32_t(v.get<uint64_t>()) : int32_t(v.get<int64_t>());
      // Values outside the range wrap to 32 bits: 4294967295 is written as "-1".
      addAttribute(it.key().c_str(), std::to_string(n));
    } else if (v.is_number_float()) {
      // A number that is not finite as a float is refused by every reader, the element model
      // too, so the element keeps its last finite value: left out, the peers' copy keeps it as
      // well, where "nan" or "inf" would be refused or read otherwise.
      const double d = v.get<double>();
      // The range is tested on the double, because converting a value beyond the float range is
      // undefined. A value of 1e39 is finite as a double and still left out.
      if (std::isfinite(d) && std::fabs(d) <= double(std::numeric_limits<float>::max()))
        addScalar(it.key().c_str(), float(d));
    }
  }
  writer_->endElement();
  return fetchXML();
}

std::string SVGSerializer::serialize2XML(SkSVGNode* element) {
  // A null element writes nothing, and the result is an empty string.
  makeXML(element);
  return fetchXML();
}

std::string SVGSerializer::serializePackage2XML(const SkPackage& package,
                                                const std::vector<sk_sp<SkSVGDOM>>& pages) {
  writer_->startElement("pkg");
  addAttribute("id", package.fId.c_str());
  addAttribute("window", rectText(package.fWindow));
  addAttribute("camera", matrixText(package.fCamera));
  addAttribute("select-page", package.fSelectPage.c_str());
  // A package has no order among others here, so the value is fixed.
  addAttribute("zorder", "0");
  // The pages become children of the package in the order of the vector; a null page or one
  // without a root is passed over.
  for (const auto& page : pages)
    if (page && page->getRoot()) makeXML(page->getRoot().get());
  writer_->endElement();
  return fetchXML();
}

// Writes one element and, by calling itself, all that lies below it. The writer streams its
// output, so all attributes have to be added before the first child or text: once a child is
// started, an attribute would land on the wrong element.
void SVGSerializer::makeXML(SkSVGNode* element) {
  if (!element) return;
  if (element->tag() == SkSVGTag::kTextLiteral) {
    // A text fragment has no element of its own: readers make one from the character data of
    // its text element, so its text is written as that element's content.
    const SkString& text = static_cast<const SkSVGTextLiteral*>(element)->getText();
    const char* out = escapeInto(escaped_, text.c_str()) ? escaped_.c_str() : text.c_str();
    // Nothing for an empty text: "<text></text>" would read back as "<text/>".
    if (*out) writer_->addText(out, std::strlen(out));
    return;
  }
  writer_->startElement(SkSVGTagName(element->tag()));
  addAttribute("id", element->getId().c_str());
  addAttribute("zorder", std::to_string(element->getZOrder()));
  // Zero stands for an element without a version, and a missing attribute says the same.
  if (element->getVersion() > 0) addAttribute("version", std::to_string(element->getVersion()));
  if (!element->getModifier().isEmpty()) addAttribute("modifier", element->getModifier().c_str());
  // The use element may add a display attribute of its own later and tests hidden() again, so that
  // the name never appears twice in one tag.
  if (hidden(*element)) addAttribute("display", "none");
  addKindAttributes(*element);
  if (const SkMatrix* m = transformOf(*element); m && !m->isIdentity())
    addAttribute("transform", matrixText(*m));
  if (isTextContainer(element->tag())) {
    // Text keeps its fragments in a list of its own.
    for (const auto& fragment : static_cast<const SkSVGTextContainer*>(element)->fragments())
      if (fragment) makeXML(fragment.get());
  } else {
    // Only direct children are needed here, as the recursion goes deeper by itself; visiting
    // grandchildren too would write them twice.
    element->walkTreeShallow([this](sk_sp<SkSVGNode>& child) {
      if (child) makeXML(child.get());
      return false;
    });
  }
  writer_->endElement();
}

void SVGSerializer::addTextAttributes(const SkSVGNode& element) {
  // These are the element's own settings. A value it does not set is left out, so that the reader
  // lets the element inherit it as it does here.
  const auto& p = element.presentationAttributes();
  if (p.fFontFamily.isValue() && p.fFontFamily->type() == SkSVGFontFamily::Type::kFamily)
    addAttribute("font-family", p.fFontFamily->family().c_str());
  // Only a real length has a number to write; a size of another type is left out.
  if (p.fFontSize.isValue() && p.fFontSize->type() == SkSVGFontSize::Type::kLength)
    addScalar("font-size", p.fFontSize->size().value());
  if (p.fFontStyle.isValue()) {
    // Indexed by the enumeration's value, as are the other name tables below: their order must
    // follow the enumeration, and a new enumerator needs its entry here.
    static const char* kStyles[] = {"normal", "italic", "oblique", "inherit"};
    addAttribute("font-style", kStyles[int(p.fFontStyle->type())]);
  }
  if (p.fFontWeight.isValue()) {
    static const char* kWeights[] = {"100",  "200",    "300",     "400",    "500",
                                     "600",  "700",    "800",     "900",    "normal",
                                     "bold", "bolder", "lighter", "inherit"};
    addAttribute("font-weight", kWeights[int(p.fFontWeight->type())]);
  }
  if (p.fTextAnchor.isValue()) {
    static const char* kAnchors[] = {"start", "middle", "end", "inherit"};
    addAttribute("text-anchor", kAnchors[int(p.fTextAnchor->type())]);
  }
}

void SVGSerializer::addPaintAttributes(const SkSVGNode& element) {
  const auto& p = element.presentationAttributes();
  bool strokeNone = false;
  if (p.fStroke.isValue()) {
    // With stroke "none" the width, opacity, caps, joins and dashes have no effect, so they are
    // not written.
    strokeNone = p.fStroke->type() == SkSVGPaint::Type::kNone;
    addAttribute("stroke", strokeNone ? std::string("none") : paintText(*p.fStroke));
  }
  if (!strokeNone) {
    // Without a stroke of its own the element may still set these, for a stroke it inherits from
    // its group.
    if (p.fStrokeWidth.isValue()) addScalar("stroke-width", p.fStrokeWidth->value());
    if (p.fStrokeOpacity.isValue() && std::fabs(*p.fStrokeOpacity - 1) > kOpacityTolerance)
      addScalar("stroke-opacity", *p.fStrokeOpacity);
    if (p.fStrokeLineCap.isValue()) {
      static const char* kCaps[] = {"butt", "round", "square"};
      addAttribute("stroke-linecap", kCaps[int(*p.fStrokeLineCap)]);
    }
    if (p.fStrokeLineJoin.isValue()) {
      static const char* kJoins[] = {"miter", "round", "bevel", "inherit"};
      addAttribute("stroke-linejoin", kJoins[int(p.fStrokeLineJoin->type())]);
    }
    if (p.fStrokeDashArray.isValue() &&
        p.fStrokeDashArray->type() != SkSVGDashArray::Type::kDashArray) {
      // "" would read back as no value: the element would take its group's dashes.
      addAttribute("stroke-dasharray",
                   p.fStrokeDashArray->type() == SkSVGDashArray::Type::kNone ? "none" : "inherit");
    } else if (p.fStrokeDashArray.isValue()) {
      fmt::memory_buffer b;
      const auto& dashes = p.fStrokeDashArray->dashArray();
      for (int i = 0; i < dashes.count(); ++i) {
        if (i) b.push_back(',');
        // Six decimals are always written, so dashes of 4 and 2.5 give "4.000000,2.500000".
        fmt::format_to(fmt::appender(b), "{:f}", double(dashes[i].value()));
      }
      addAttribute("stroke-dasharray", fmt::to_string(b));
    }
  }
  // Fill does not depend on the stroke, so it is written after stroke "none" as well.
  if (p.fFill.isValue()) {
    if (p.fFill->type() == SkSVGPaint::Type::kNone) {
      addAttribute("fill", "none");
    } else {
      addAttribute("fill", paintText(*p.fFill));
      // Written only beside a visible fill of the element's own, and only when it differs from
      // opaque.
      if (p.fFillOpacity.isValue() && std::fabs(*p.fFillOpacity - 1) > kOpacityTolerance)
        addScalar("fill-opacity", *p.fFillOpacity);
    }
  }
}

// The tag decides which class the element is cast to, without a check at run time, so tag and
// class must agree. Lengths go out as bare numbers, without a unit. A new kind of element needs a
// case here, or its geometry is lost on the way to the peers.
void SVGSerializer::addKindAttributes(SkSVGNode& e) {
  switch (e.tag()) {
    case SkSVGTag::kCircle: {
      const auto& c = static_cast<const SkSVGCircle&>(e);
      addPaintAttributes(e);
      addScalar("cx", c.cx().value());
      addScalar("cy", c.cy().value());
      addScalar("r", c.r().value());
      break;
    }
    case SkSVGTag::kEllipse: {
      const auto& c = static_cast<const SkSVGEllipse&>(e);
      addPaintAttributes(e);
      addScalar("cx", c.cx().value());
      addScalar("cy", c.cy().value());
      addScalar("rx", c.rx().value());
      addScalar("ry", c.ry().value());
      break;
    }
    case SkSVGTag::kG:
      addPaintAttributes(e);
      break;
    case SkSVGTag::kLine: {
      const auto& l = static_cast<const SkSVGLine&>(e);
      addPaintAttributes(e);
      addScalar("x1", l.x1().value());
      addScalar("y1", l.y1().value());
      addScalar("x2", l.x2().value());
      addScalar("y2", l.y2().value());
      // Any other type than a reference means no arrowhead to name, and the attribute is left out.
      if (l.markerEnd().type() == SkSVGFuncIRI::Type::kIRI)
        addAttribute("marker-end", "url(#" + std::string(l.markerEnd().iri().iri().c_str()) + ")");
      break;
    }
    case SkSVGTag::kPath:
      addPaintAttributes(e);
      // The path is converted to SVG path data text, which readers parse back into the same kind
      // of commands.
      addAttribute("d", SkParsePath::ToSVGString(static_cast<const SkSVGPath&>(e).path()).c_str());
      break;
    case SkSVGTag::kPolygon:
    case SkSVGTag::kPolyline:
      addPaintAttributes(e);
      addAttribute("points", pointsText(static_cast<const SkSVGPoly&>(e).points()));
      break;
    case SkSVGTag::kRect: {
      const auto& r = static_cast<const SkSVGRect&>(e);
      addPaintAttributes(e);
      addScalar("x", r.x().value());
      addScalar("y", r.y().value());
      addScalar("width", r.width().value());
      addScalar("height", r.height().value());
      // In SVG a missing radius takes the value of the other one. Writing 0 for an unset rx would
      // make the corners square although ry is 20.
      if (r.rx()) addScalar("rx", r.rx()->value());
      if (r.ry()) addScalar("ry", r.ry()->value());
      break;
    }
    case SkSVGTag::kSvg: {
      const auto& s = static_cast<const SkSVGSVG&>(e);
      // Declared on the page's root, so that the xlink:href attributes of the elements below it
      // have a known prefix.
      addAttribute("xmlns", kSvgNamespace);
      addAttribute("xmlns:xlink", kXlinkNamespace);
      if (s.hasBackgroundColor())
        addAttribute("style", "background-color:" + svg_color(s.getBackgroundColor()));
      if (s.getViewBox().isValid()) addAttribute("viewBox", rectText(*s.getViewBox()));
      // The page's view is an attribute of its own, apart from the elements' transforms; leaving
      // it out means the identity.
      if (!s.getCamera().isIdentity()) addAttribute("camera", matrixText(s.getCamera()));
      break;
    }
    case SkSVGTag::kMarker: {
      const auto& m = static_cast<const SkSVGMarker&>(e);
      addScalar("markerWidth", m.markerWidth().value());
      addScalar("markerHeight", m.markerHeight().value());
      addAttribute("markerUnits", m.markerUnits().c_str());
      addScalar("refX", m.refX().value());
      addScalar("refY", m.refY().value());
      // A viewBox of zero width or height turns off drawing in SVG, so it is written only when
      // both are positive.
      if (m.viewBox().width() > 0 && m.viewBox().height() > 0)
        addAttribute("viewBox", rectText(m.viewBox()));
      addAttribute("orient", m.orient().c_str());
      break;
    }
    case SkSVGTag::kImage: {
      const auto& i = static_cast<const SkSVGImage&>(e);
      addScalar("x", i.getX().value());
      addScalar("y", i.getY().value());
      addScalar("width", i.getWidth().value());
      addScalar("height", i.getHeight().value());
      const SkSVGIRI& href = i.getHref();
      // Three cases follow. A reference that is not of the non-local type, such as a data URI, is
      // written as it stands. With embedImageData the cached data takes the name's place, which
      // makes the text complete without a server. Otherwise only a server name is written: an
      // image still waiting for its upload carries its local id, which means nothing to the peers,
      // and goes out without a reference.
      if (href.type() != SkSVGIRI::Type::kNonlocal) {
        addAttribute("xlink:href", href.iri().c_str());
      } else if (embedImageData) {
        // Empty when nothing is cached under the name. The call takes the transceiver's lock, so
        // this branch must not run inside one of the transceiver's sink calls.
        addAttribute("xlink:href",
                     Singleton<ImageTransceiver>::instance()->loadFromCache(href.iri()).c_str());
      } else if (std::strncmp(href.iri().c_str(), "mqz://res", 9) == 0) {
        addAttribute("xlink:href", href.iri().c_str());
      }
      const auto& par = i.getPreserveAspectRatio();
      addAttribute("preserveAspectRatio",
                   std::string(aspectText(par)) +
                       (par.fScale == SkSVGPreserveAspectRatio::kSlice ? "slice" : "meet"));
      break;
    }
    case SkSVGTag::kUse: {
      const auto& u = static_cast<const SkSVGUse&>(e);
      addPaintAttributes(e);
      addScalar("x", u.getX().value());
      addScalar("y", u.getY().value());
      // The model keeps the id without '#': "a7" is written as "#a7". An empty reference stays
      // empty, as a lone '#' would name nothing.
      addAttribute("xlink:href", u.getHref().iri().isEmpty()
                                     ? std::string()
                                     : "#" + std::string(u.getHref().iri().c_str()));
      // A hidden element already got display "none" from makeXML(), and a repeated attribute would
      // make the document malformed.
      if (!hidden(e)) addAttribute("display", "inline");
      break;
    }
    case SkSVGTag::kPattern: {
      const auto& p = static_cast<const SkSVGPattern&>(e);
      // Unset values are left out and not written as 0, so that a reader can tell them from a real
      // 0.
      if (p.getX().isValid()) addScalar("x", p.getX()->value());
      if (p.getY().isValid()) addScalar("y", p.getY()->value());
      if (p.getWidth().isValid()) addScalar("width", p.getWidth()->value());
      if (p.getHeight().isValid()) addScalar("height", p.getHeight()->value());
      if (p.getPatternTransform().isValid())
        addAttribute("patternTransform", matrixText(*p.getPatternTransform()));
      if (!p.getHref().iri().isEmpty()) addAttribute("xlink:href", p.getHref().iri().c_str());
      break;
    }
    case SkSVGTag::kStop: {
      const auto& s = static_cast<const SkSVGStop&>(e);
      const auto& p = e.presentationAttributes();
      addScalar("offset", s.getOffset().value());
      // Only a plain color is written; a stop set to the current color goes out without one.
      if (p.fStopColor.isValue() && p.fStopColor->type() == SkSVGColor::Type::kColor)
        addAttribute("stop-color", svg_color(p.fStopColor->color()));
      // Written even when it is 1, unlike the opacity of fill and stroke.
      if (p.fStopOpacity.isValue()) addScalar("stop-opacity", *p.fStopOpacity);
      break;
    }
    case SkSVGTag::kText: {
      const auto& t = static_cast<const SkSVGText&>(e);
      addTextAttributes(e);
      // The positions are lists, of which the first entry places the text; an empty list writes
      // nothing, and front() must not be called on it.
      if (!t.getX().empty()) addScalar("x", t.getX().front().value());
      if (!t.getY().empty()) addScalar("y", t.getY().front().value());
      break;
    }
    case SkSVGTag::kParagraph: {
      const auto& p = static_cast<const SkSVGParagraph&>(e);
      addTextAttributes(e);
      addScalar("x", p.getX().value());
      addScalar("y", p.getY().value());
      addScalar("width", p.getWidth().value());
      if (p.getMarginX().isValid()) addScalar("margin-x", p.getMarginX()->value());
      if (p.getMarginY().isValid()) addScalar("margin-y", p.getMarginY()->value());
      // Always written, while the margins appear only when they are set.
      addAttribute("font-color", svg_color(p.getFontColor()));
      addAttribute("xml:space", "default");
      // The stored text is already in escaped form; escaped once more (the entity table) so
      // that the peer's XML reader gives back exactly that form.
      const char* content = p.getContent().c_str();
      if (hasSpecialCharacter(content)) {
        SkString escaped;
        EscapeXML::toEscapeMarkup(content, int(p.getContent().size()), escaped);
        // Goes straight to the writer: this class's addAttribute() would escape the ampersands of
        // the new entities once more, and the peer would read back a different text.
        writer_->addAttribute("content", escaped.c_str());
      } else {
        writer_->addAttribute("content", content);
      }
      break;
    }
    // Kinds without a case keep the common attributes and the children that makeXML() writes.
    default:
      break;
  }
}
