#pragma once
// Attribute text to typed values. Attribute values come from page files and from peers, so
// every parse reads only up to the text's NUL, never throws and never logs: it returns false
// (or an empty optional) and the caller keeps what it had.
#include <cstring>
#include <vector>

#include "platform/gfx/core/sk_t_lazy.h"
#include "platform/gfx/geom/sk_matrix.h"
#include "platform/gfx/geom/sk_path.h"
#include "rezizodivi/svg/sk_svg_attribute.h"
#include "rezizodivi/svg/sk_svg_types.h"

class SkSVGAttributeParser {
 public:
  explicit SkSVGAttributeParser(const char* text) : cur_(text ? text : "") {}

  // Tokens: true and past what was read, or false without moving.
  bool parseEOSToken() const { return *cur_ == '\0'; }
  bool parseCommaWspToken();
  bool parseExpectedStringToken(const char* expected);
  bool parseLengthUnitToken(SkSVGLength::Unit* unit);
  bool parseColorComponentToken(int32_t* component);
  bool parseRGBColorToken(SkColor* color);
  bool parseMatrixToken(SkMatrix* matrix);
  bool parseTranslateToken(SkMatrix* matrix);
  bool parseScaleToken(SkMatrix* matrix);
  bool parseRotateToken(SkMatrix* matrix);
  bool parseSkewXToken(SkMatrix* matrix);
  bool parseSkewYToken(SkMatrix* matrix);
  bool parseFuncIRI(SkSVGFuncIRI* iri);
  bool parseInteger(SkSVGIntegerType* value);
  bool parseViewBox(SkRect* box);
  bool parsePreserveAspectRatio(SkSVGPreserveAspectRatio* par);

  template <typename E>
  struct EnumEntry {
    const char* keyword;
    E value;
  };
  // The longest keyword of the table that the text begins with.
  template <typename E, size_t N>
  bool parseEnumMap(const EnumEntry<E> (&table)[N], E* value);

  bool parse(SkScalar* value);
  bool parse(SkColor* value);
  bool parse(SkSVGColor* value);
  bool parse(SkSVGLength* value);
  bool parse(SkSVGIRI* value);
  bool parse(SkSVGFuncIRI* value);
  bool parse(SkSVGPaint* value);
  bool parse(SkString* value);
  bool parse(SkMatrix* value);
  bool parse(SkSVGPointsType* value);
  bool parse(SkSVGDashArray* value);
  bool parse(SkRect* value);
  bool parse(SkSVGFontFamily* value);
  bool parse(SkSVGFontSize* value);
  bool parse(SkSVGFontStyle* value);
  bool parse(SkSVGFontWeight* value);
  bool parse(SkSVGTextAnchor* value);
  bool parse(SkSVGFillRule* value);
  bool parse(SkSVGVisibility* value);
  bool parse(SkSVGLineCap* value);
  bool parse(SkSVGLineJoin* value);
  bool parse(SkSVGColorspace* value);
  bool parse(SkSVGDisplay* value);
  bool parse(SkSVGVectorEffect* value);
  bool parse(SkSVGObjectBoundingBoxUnits* value);
  bool parse(SkSVGPreserveAspectRatio* value) { return parsePreserveAspectRatio(value); }
  bool parse(std::vector<SkSVGLength>* value) { return parseList(value); }
  bool parse(std::vector<SkScalar>* value) { return parseList(value); }
  bool parseList(std::vector<SkSVGLength>* value);
  bool parseList(std::vector<SkScalar>* value);

  // A presentation property: empty when name is not expectedName (whole-name byte comparison);
  // state inherit for exactly "inherit"; otherwise the value in its grammar, or empty.
  template <typename PropertyT>
  static SkTLazy<PropertyT> parseProperty(const char* expectedName, const char* name, const char* value) {
    SkTLazy<PropertyT> result;
    if (!name || !value || std::strcmp(name, expectedName) != 0) return result;
    if (std::strcmp(value, "inherit") == 0) {
      result.init(SkSVGPropertyState::kInherit);
      return result;
    }
    typename PropertyT::ValueT v{};
    if (SkSVGAttributeParser(value).parse(&v)) result.init(v);
    return result;
  }

  // Parses the whole text as T; no end check beyond T's own grammar.
  template <typename T>
  static SkTLazy<T> parse(const char* text) {
    SkTLazy<T> result;
    T value{};
    if (SkSVGAttributeParser(text).parse(&value)) result.set(std::move(value));
    return result;
  }

 private:
  bool parseWSToken();
  bool parseSepToken();
  bool parseScalarToken(SkScalar* value);
  bool parseHexToken(uint32_t* value);
  bool parseNamedColorToken(SkColor* color);
  bool parseNumberAndSkipSeparators(SkScalar* value);
  bool parseLengthAndSkipSeparators(SkSVGLength* value);
  // Reads count numbers with at least one separator between them, then WS and ")".
  bool parseArguments(SkScalar* out, int count);
  template <typename F>
  bool parseParenthesized(const char* prefix, F&& body);
  template <typename T, typename E, size_t N>
  bool parseWholeKeyword(const EnumEntry<E> (&table)[N], T* value);

  const char* cur_;
};

template <>
SkTLazy<SkPath> SkSVGAttributeParser::parse<SkPath>(const char* text);

template <typename E, size_t N>
bool SkSVGAttributeParser::parseEnumMap(const EnumEntry<E> (&table)[N], E* value) {
  size_t best = 0;
  const EnumEntry<E>* match = nullptr;
  for (const auto& e : table) {
    size_t len = std::char_traits<char>::length(e.keyword);
    if (len > best && std::strncmp(cur_, e.keyword, len) == 0) {
      best = len;
      match = &e;
    }
  }
  if (!match) return false;
  *value = match->value;
  cur_ += best;
  return true;
}
