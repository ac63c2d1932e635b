/*
 * Turns attribute text into typed values by moving one cursor, cur_, through a null-terminated
 * string. Small token methods step over what they match, and the parse overloads chain them,
 * mostly under a RestoreOnFailure guard so that another alternative can start from the same place.
 * Overloads for colours, keywords, transforms and lists insist on reaching the end of the text,
 * while those for a single number, length or IRI stop after their value and leave the rest to the
 * caller. A result should be used only when the method returned true.
 */
#include "rezizodivi/svg/sk_svg_attribute_parser.h"

#include <cmath>
#include <cstring>

#include "platform/gfx/core/sk_parse.h"
#include "platform/gfx/geom/sk_parse_path.h"

namespace {

// The terminating null is not whitespace, so the skipping loops stop at the end of the text. Bytes
// of 0x80 and above fail the test whether char is signed or not.
bool isWhitespace(char c) { return c >= 1 && c <= 32; }
bool isSeparator(char c) { return isWhitespace(c) || c == ',' || c == ';'; }

// Restores the position unless the alternative succeeded, so a failed alternative never
// leaves the parser part way through the text.
class RestoreOnFailure {
 public:
  // Takes the position at construction, so the guard must be declared before the first token is
  // read. There is no destructor: a return that does not go through operator() keeps the cursor
  // where it is, which is what the success paths rely on.
  explicit RestoreOnFailure(const char** cur) : cur_(cur), saved_(*cur) {}
  bool operator()(bool ok) {
    if (!ok) *cur_ = saved_;
    return ok;
  }

 private:
  const char** cur_;
  const char* saved_;
};

using P = SkSVGAttributeParser;

constexpr P::EnumEntry<SkSVGFontStyle::Type> kFontStyles[] = {
    {"normal", SkSVGFontStyle::Type::kNormal},
    {"italic", SkSVGFontStyle::Type::kItalic},
    {"oblique", SkSVGFontStyle::Type::kOblique},
    {"inherit", SkSVGFontStyle::Type::kInherit},
};
// Numeric and named weights stay distinct: "400" and "normal" give different enumerators.
constexpr P::EnumEntry<SkSVGFontWeight::Type> kFontWeights[] = {
    {"100", SkSVGFontWeight::Type::k100},       {"200", SkSVGFontWeight::Type::k200},
    {"300", SkSVGFontWeight::Type::k300},       {"400", SkSVGFontWeight::Type::k400},
    {"500", SkSVGFontWeight::Type::k500},       {"600", SkSVGFontWeight::Type::k600},
    {"700", SkSVGFontWeight::Type::k700},       {"800", SkSVGFontWeight::Type::k800},
    {"900", SkSVGFontWeight::Type::k900},       {"normal", SkSVGFontWeight::Type::kNormal},
    {"bold", SkSVGFontWeight::Type::kBold},     {"bolder", SkSVGFontWeight::Type::kBolder},
    {"lighter", SkSVGFontWeight::Type::kLighter}, {"inherit", SkSVGFontWeight::Type::kInherit},
};
constexpr P::EnumEntry<SkSVGTextAnchor::Type> kTextAnchors[] = {
    {"start", SkSVGTextAnchor::Type::kStart},
    {"middle", SkSVGTextAnchor::Type::kMiddle},
    {"end", SkSVGTextAnchor::Type::kEnd},
    {"inherit", SkSVGTextAnchor::Type::kInherit},
};
constexpr P::EnumEntry<SkSVGFillRule::Type> kFillRules[] = {
    {"nonzero", SkSVGFillRule::Type::kNonZero},
    {"evenodd", SkSVGFillRule::Type::kEvenOdd},
    {"inherit", SkSVGFillRule::Type::kInherit},
};
constexpr P::EnumEntry<SkSVGVisibility::Type> kVisibilities[] = {
    {"visible", SkSVGVisibility::Type::kVisible},
    {"hidden", SkSVGVisibility::Type::kHidden},
    {"collapse", SkSVGVisibility::Type::kCollapse},
    {"inherit", SkSVGVisibility::Type::kInherit},
};
// Unlike the joins below, caps have no "inherit" row.
constexpr P::EnumEntry<SkSVGLineCap> kLineCaps[] = {
    {"butt", SkSVGLineCap::kButt}, {"round", SkSVGLineCap::kRound}, {"square", SkSVGLineCap::kSquare}};
constexpr P::EnumEntry<SkSVGLineJoin::Type> kLineJoins[] = {
    {"miter", SkSVGLineJoin::Type::kMiter},
    {"round", SkSVGLineJoin::Type::kRound},
    {"bevel", SkSVGLineJoin::Type::kBevel},
    {"inherit", SkSVGLineJoin::Type::kInherit},
};
constexpr P::EnumEntry<SkSVGColorspace> kColorspaces[] = {
    {"auto", SkSVGColorspace::kAuto}, {"sRGB", SkSVGColorspace::kSRGB}, {"linearRGB", SkSVGColorspace::kLinearRGB}};
constexpr P::EnumEntry<SkSVGDisplay> kDisplays[] = {{"inline", SkSVGDisplay::kInline}, {"none", SkSVGDisplay::kNone}};
constexpr P::EnumEntry<SkSVGVectorEffect> kVectorEffects[] = {
    {"none", SkSVGVectorEffect::kNone},
    {"non-scaling-stroke", SkSVGVectorEffect::kNonScalingStroke},
    {"non-scaling-size", SkSVGVectorEffect::kNonScalingSize},
    {"non-rotation", SkSVGVectorEffect::kNonRotation},
    {"fixed-position", SkSVGVectorEffect::kFixedPosition},
};
constexpr P::EnumEntry<SkSVGObjectBoundingBoxUnits::Type> kBoxUnits[] = {
    {"userSpaceOnUse", SkSVGObjectBoundingBoxUnits::Type::kUserSpaceOnUse},
    {"objectBoundingBox", SkSVGObjectBoundingBoxUnits::Type::kObjectBoundingBox},
};
constexpr P::EnumEntry<SkSVGPreserveAspectRatio::Align> kAligns[] = {
    {"xMinYMin", SkSVGPreserveAspectRatio::kXMinYMin}, {"xMidYMin", SkSVGPreserveAspectRatio::kXMidYMin},
    {"xMaxYMin", SkSVGPreserveAspectRatio::kXMaxYMin}, {"xMinYMid", SkSVGPreserveAspectRatio::kXMinYMid},
    {"xMidYMid", SkSVGPreserveAspectRatio::kXMidYMid}, {"xMaxYMid", SkSVGPreserveAspectRatio::kXMaxYMid},
    {"xMinYMax", SkSVGPreserveAspectRatio::kXMinYMax}, {"xMidYMax", SkSVGPreserveAspectRatio::kXMidYMax},
    {"xMaxYMax", SkSVGPreserveAspectRatio::kXMaxYMax}, {"none", SkSVGPreserveAspectRatio::kNone},
};
constexpr P::EnumEntry<SkSVGPreserveAspectRatio::Scale> kScales[] = {
    {"meet", SkSVGPreserveAspectRatio::kMeet},
    {"slice", SkSVGPreserveAspectRatio::kSlice},
    {"fidelity", SkSVGPreserveAspectRatio::kFidelity},
};

struct UnitKeyword {
  const char* text;
  SkSVGLength::Unit unit;
};
// Matched in order by prefix and case. No entry is the start of another, so the order does not
// matter; a new unit must keep that true or come before its shorter relative.
constexpr UnitKeyword kUnits[] = {
    {"%", SkSVGLength::Unit::kPercentage}, {"em", SkSVGLength::Unit::kEMS}, {"ex", SkSVGLength::Unit::kEXS},
    {"px", SkSVGLength::Unit::kPX},        {"cm", SkSVGLength::Unit::kCM},  {"mm", SkSVGLength::Unit::kMM},
    {"in", SkSVGLength::Unit::kIN},        {"pt", SkSVGLength::Unit::kPT},  {"pc", SkSVGLength::Unit::kPC},
};

// Angles in transform text are in degrees, while std::tan takes radians.
constexpr float kDegreesToRadians = 0.017453292f;

}  // namespace

// The result tells whether anything was skipped. Callers for which whitespace is optional ignore
// it.
bool SkSVGAttributeParser::parseWSToken() {
  const char* start = cur_;
  while (isWhitespace(*cur_)) ++cur_;
  return cur_ != start;
}

// Swallows a whole run of blanks, commas and semicolons as one separator, so "1 , 2" has a single
// separator between its numbers.
bool SkSVGAttributeParser::parseSepToken() {
  const char* start = cur_;
  while (isSeparator(*cur_)) ++cur_;
  return cur_ != start;
}

// Takes either a run of whitespace or one comma in a call, not both, which makes it stricter than
// parseSepToken.
bool SkSVGAttributeParser::parseCommaWspToken() {
  if (parseWSToken()) return true;
  if (*cur_ == ',') {
    ++cur_;
    return true;
  }
  return false;
}

// A prefix match: "nonesuch" matches "none" and leaves the cursor at "such". Callers that need the
// whole word must check for the end of the text afterwards. The comparison stops at the
// terminator, so text shorter than the keyword is not read past its end.
bool SkSVGAttributeParser::parseExpectedStringToken(const char* expected) {
  size_t len = std::strlen(expected);
  if (std::strncmp(cur_, expected, len) != 0) return false;
  cur_ += len;
  return true;
}

// The cursor moves only on success, so a caller may try something else at the same place.
bool SkSVGAttributeParser::parseScalarToken(SkScalar* value) {
  const char* next = SkParse::FindScalar(cur_, value);
  if (!next) return false;
  cur_ = next;
  return true;
}

bool SkSVGAttributeParser::parseHexToken(uint32_t* value) {
  const char* next = SkParse::FindHex(cur_, value);
  if (!next) return false;
  cur_ = next;
  return true;
}

// When no unit matches, *unit is left alone, so the value the caller put there stands as the
// default.
bool SkSVGAttributeParser::parseLengthUnitToken(SkSVGLength::Unit* unit) {
  for (const auto& u : kUnits) {
    if (parseExpectedStringToken(u.text)) {
      *unit = u.unit;
      return true;
    }
  }
  return false;
}

bool SkSVGAttributeParser::parseNamedColorToken(SkColor* color) {
  size_t len = std::strlen(cur_);
  if (len == 0) return false;
  const char* next = SkParse::FindNamedColor(cur_, len, color);
  if (!next) return false;
  cur_ = next;
  return true;
}

// Reads one rgb() component as an integer, an integer percentage or a decimal percentage, and
// delivers 0 to 255. "300" gives 255, "-5" gives 0, and "50%" gives floor(127.5 + 0.5) = 128.
bool SkSVGAttributeParser::parseColorComponentToken(int32_t* component) {
  RestoreOnFailure restore(&cur_);
  int32_t integer;
  const char* afterInt = SkParse::FindS32(cur_, &integer);
  // A '.' after the digits means the integer scan saw only part of the number, so the text is read
  // again as a decimal. That form must end in '%': "12.5%" gives 32, while "12.5" is refused.
  if (afterInt && *afterInt != '.') {
    cur_ = afterInt;
    if (*cur_ == '%') {
      ++cur_;
      // Clamped as a float: a huge percentage does not fit an int.
      float scaled = std::floor(float(integer) * 255 / 100 + 0.5f);
      integer = !(scaled > 0) ? 0 : scaled > 255 ? 255 : int32_t(scaled);
    }
  } else {
    SkScalar number;
    const char* afterNumber = SkParse::FindScalar(cur_, &number);
    if (!afterNumber || *afterNumber != '%') return restore(false);
    cur_ = afterNumber + 1;
    float scaled = std::floor(number * 255 / 100 + 0.5f);
    // The negated test also sends NaN to 0, so the conversion to int sees only values above 0 and
    // up to 255.
    integer = !(scaled > 0) ? 0 : scaled > 255 ? 255 : int32_t(scaled);
  }
  *component = integer < 0 ? 0 : integer > 255 ? 255 : integer;
  return true;
}

// Whitespace alone will do between components, since parseSepToken accepts it, but some separator
// is required. "rgb(255, 50%, 0)" gives 255, 128, 0. The cursor stops just after the closing
// parenthesis; the caller checks what follows.
bool SkSVGAttributeParser::parseRGBColorToken(SkColor* color) {
  RestoreOnFailure restore(&cur_);
  int32_t r, g, b;
  if (!parseExpectedStringToken("rgb")) return restore(false);
  parseWSToken();
  if (!parseExpectedStringToken("(")) return restore(false);
  parseWSToken();
  if (!parseColorComponentToken(&r) || !parseSepToken() || !parseColorComponentToken(&g) ||
      !parseSepToken() || !parseColorComponentToken(&b))
    return restore(false);
  parseWSToken();
  if (!parseExpectedStringToken(")")) return restore(false);
  *color = SkColorSetRGB(unsigned(r), unsigned(g), unsigned(b));
  return true;
}

// Accepts a hex form, a colour name or rgb(), with blanks around it, and requires that nothing
// else follows. That last rule lets the paint parser try a colour first without mistaking the
// start of a longer value for one.
bool SkSVGAttributeParser::parse(SkColor* color) {
  RestoreOnFailure restore(&cur_);
  parseWSToken();
  bool ok = false;
  if (*cur_ == '#') {
    const char* digits = cur_ + 1;
    uint32_t v;
    // The digit count below is the distance from digits to end, so a blank right after '#' is
    // refused here rather than risk being counted as a digit.
    const char* end = (*digits != '\0' && !isWhitespace(*digits)) ? SkParse::FindHex(digits, &v) : nullptr;
    if (!end) return restore(false);
    // Three digits are each doubled: "#F80" becomes FF, 88, 00. Six digits get opaque alpha. Eight
    // digits carry alpha last, so it is rotated to the top byte: "#11223380" becomes 0x80112233.
    // Other lengths are refused.
    switch (end - digits) {
      case 3:
        *color = SkColorSetRGB(((v >> 8) & 0xF) * 0x11, ((v >> 4) & 0xF) * 0x11, (v & 0xF) * 0x11);
        break;
      case 6:
        *color = 0xFF000000 | v;
        break;
      case 8:
        *color = (v >> 8) | (v << 24);  // alpha is written last
        break;
      default:
        return restore(false);
    }
    cur_ = end;
    ok = true;
  } else {
    ok = parseNamedColorToken(color) || parseRGBColorToken(color);
  }
  if (!ok) return restore(false);
  parseWSToken();
  return restore(parseEOSToken());
}

// A failed plain colour puts the cursor back, so "currentColor" is then matched from the start of
// the text.
bool SkSVGAttributeParser::parse(SkSVGColor* color) {
  RestoreOnFailure restore(&cur_);
  SkColor c;
  if (parse(&c)) {
    *color = SkSVGColor(c);
    return true;
  }
  parseWSToken();
  if (parseExpectedStringToken("currentColor") && parseEOSToken()) {
    *color = SkSVGColor::CurrentColor();
    return true;
  }
  return restore(false);
}

// Has no guard: on failure the leading whitespace stays consumed, and the callers restore the
// position. The separator after the number is optional, so the last number of a list is accepted.
bool SkSVGAttributeParser::parseNumberAndSkipSeparators(SkScalar* value) {
  parseWSToken();
  if (!parseScalarToken(value)) return false;
  parseSepToken();
  return true;
}

// Does not require the end of the text: "12 abc" succeeds with 12 and leaves the cursor at "abc".
bool SkSVGAttributeParser::parse(SkScalar* value) {
  RestoreOnFailure restore(&cur_);
  return restore(parseNumberAndSkipSeparators(value));
}

bool SkSVGAttributeParser::parseInteger(SkSVGIntegerType* value) {
  RestoreOnFailure restore(&cur_);
  parseWSToken();
  // The sign is optional, so the result is ignored.
  parseExpectedStringToken("+");
  const char* next = SkParse::FindS32(cur_, value);
  if (!next) return restore(false);
  cur_ = next;
  parseSepToken();
  return true;
}

// A number must be followed by a known unit, a separator or the end: "10px", "10," and "10" pass,
// "10q" is refused. A failed call leaves the cursor in place, which is how the list loops end: the
// last call fails and the end-of-text check then decides whether the list was complete.
bool SkSVGAttributeParser::parseLengthAndSkipSeparators(SkSVGLength* length) {
  RestoreOnFailure restore(&cur_);
  SkScalar v;
  if (!parseScalarToken(&v)) return restore(false);
  SkSVGLength::Unit unit = SkSVGLength::Unit::kNumber;
  if (!parseLengthUnitToken(&unit) && !(isSeparator(*cur_) || parseEOSToken())) return restore(false);
  *length = SkSVGLength(v, unit);
  parseSepToken();
  return true;
}

bool SkSVGAttributeParser::parse(SkSVGLength* length) { return parseLengthAndSkipSeparators(length); }

// Reads up to a ')' or the end of the text, so it serves both a bare reference and the inside of
// url(). A local reference loses its '#': "#g1)" gives "g1" with the cursor on ')'. A data URI
// keeps its "data:" prefix in the string. An empty reference, such as "#" alone, is refused.
bool SkSVGAttributeParser::parse(SkSVGIRI* iri) {
  RestoreOnFailure restore(&cur_);
  parseWSToken();
  SkSVGIRI::Type type = SkSVGIRI::Type::kNonlocal;
  if (*cur_ == '#') {
    type = SkSVGIRI::Type::kLocal;
    ++cur_;
  } else if (std::strncmp(cur_, "data:", 5) == 0) {
    type = SkSVGIRI::Type::kDataURI;
  }
  const char* start = cur_;
  while (*cur_ != '\0' && *cur_ != ')') ++cur_;
  if (cur_ == start) return restore(false);
  *iri = SkSVGIRI(type, SkString(start, size_t(cur_ - start)));
  return true;
}

// Stops after the closing parenthesis without checking for the end, because a paint may have a
// fallback colour there.
bool SkSVGAttributeParser::parseFuncIRI(SkSVGFuncIRI* iri) {
  RestoreOnFailure restore(&cur_);
  parseWSToken();
  if (!parseExpectedStringToken("url")) return restore(false);
  parseWSToken();
  if (!parseExpectedStringToken("(")) return restore(false);
  parseWSToken();
  SkSVGIRI ref;
  if (!parse(&ref) || !parseExpectedStringToken(")")) return restore(false);
  *iri = SkSVGFuncIRI(std::move(ref));
  return true;
}

bool SkSVGAttributeParser::parse(SkSVGFuncIRI* iri) {
  RestoreOnFailure restore(&cur_);
  if (parseExpectedStringToken("none")) {
    // The word matched only as a prefix, so anything after it makes the whole value invalid; url()
    // is not tried.
    if (!parseEOSToken()) return restore(false);
    *iri = SkSVGFuncIRI();
    return true;
  }
  return restore(parseFuncIRI(iri) && parseEOSToken());
}

// Tries a colour, then "none", then url() with an optional fallback. "url(#g) red" fails as a
// colour, which restores the cursor, and then gives the reference "g" with red as fallback.
bool SkSVGAttributeParser::parse(SkSVGPaint* paint) {
  RestoreOnFailure restore(&cur_);
  SkSVGColor color;
  if (parse(&color)) {
    *paint = SkSVGPaint(color);
    return true;
  }
  parseWSToken();
  if (parseExpectedStringToken("none")) {
    if (parseEOSToken()) {
      *paint = SkSVGPaint();
      return true;
    }
    return restore(false);
  }
  SkSVGFuncIRI iri;
  if (!parseFuncIRI(&iri)) return restore(false);
  parseWSToken();
  SkSVGColor fallback;  // opaque black unless one is given
  // The end is tested first, so a missing fallback is not an error. When one is present, its
  // parser requires it to reach the end of the text.
  if (!parseEOSToken() && !parse(&fallback)) return restore(false);
  *paint = SkSVGPaint(iri.iri(), fallback);
  return true;
}

// Takes all the remaining text unchanged, blanks included, and refuses only empty text.
bool SkSVGAttributeParser::parse(SkString* value) {
  if (parseEOSToken()) return false;
  value->set(cur_);
  cur_ += std::strlen(cur_);
  return true;
}

// Reads exactly count numbers with a separator required between them, so "10-5" is not two
// arguments. The cursor and out may be partly advanced on failure; callers have a guard for the
// cursor.
bool SkSVGAttributeParser::parseArguments(SkScalar* out, int count) {
  for (int i = 0; i < count; ++i) {
    if (i > 0 && !parseSepToken()) return false;
    if (!parseScalarToken(out + i)) return false;
  }
  return true;
}

// Handles the keyword, the parentheses and the restore for each transform function, so a body can
// just return false. A body may already have written its matrix when a missing ')' fails the call,
// as in "scale(2 3 4)", so the matrix counts only on true.
template <typename F>
bool SkSVGAttributeParser::parseParenthesized(const char* prefix, F&& body) {
  RestoreOnFailure restore(&cur_);
  parseWSToken();
  if (!parseExpectedStringToken(prefix)) return restore(false);
  parseWSToken();
  if (!parseExpectedStringToken("(")) return restore(false);
  parseWSToken();
  if (!body()) return restore(false);
  parseWSToken();
  return restore(parseExpectedStringToken(")"));
}

bool SkSVGAttributeParser::parseMatrixToken(SkMatrix* matrix) {
  return parseParenthesized("matrix", [&] {
    SkScalar m[6];
    if (!parseArguments(m, 6)) return false;
    // The text lists the matrix by columns and setAll takes rows: "matrix(1 2 3 4 5 6)" gives rows
    // 1 3 5, 2 4 6 and 0 0 1.
    matrix->setAll(m[0], m[2], m[4], m[1], m[3], m[5], 0, 0, 1);
    return true;
  });
}

bool SkSVGAttributeParser::parseTranslateToken(SkMatrix* matrix) {
  return parseParenthesized("translate", [&] {
    SkScalar tx, ty = 0;
    if (!parseScalarToken(&tx)) return false;
    const char* save = cur_;
    // The second number is optional. In "translate(10 )" the blank is read as a separator and no
    // number follows, so the cursor goes back and ty is set to 0 again in case the failed scan
    // wrote to it. In "translate(10,)" the comma is put back, and the missing ')' then refuses the
    // text.
    if (!(parseSepToken() && parseScalarToken(&ty))) {
      cur_ = save;
      ty = 0;
    }
    matrix->setTranslate(tx, ty);
    return true;
  });
}

bool SkSVGAttributeParser::parseScaleToken(SkMatrix* matrix) {
  return parseParenthesized("scale", [&] {
    SkScalar sx, sy;
    if (!parseScalarToken(&sx)) return false;
    const char* save = cur_;
    if (!(parseSepToken() && parseScalarToken(&sy))) {
      cur_ = save;
      // One factor scales both axes: "scale(2)" equals "scale(2 2)".
      sy = sx;
    }
    matrix->setScale(sx, sy);
    return true;
  });
}

bool SkSVGAttributeParser::parseRotateToken(SkMatrix* matrix) {
  return parseParenthesized("rotate", [&] {
    SkScalar angle, c[2];
    if (!parseScalarToken(&angle)) return false;
    const char* save = cur_;
    // A second number commits to the centred form: "rotate(30 10 20)" turns about (10, 20) and
    // "rotate(30 10)" is refused. With the angle alone, the rotation is about the origin.
    if (parseSepToken() && parseScalarToken(&c[0])) {
      // A centre needs both coordinates.
      if (!parseSepToken() || !parseScalarToken(&c[1])) return false;
      matrix->setRotate(angle, c[0], c[1]);
      return true;
    }
    cur_ = save;
    matrix->setRotate(angle);
    return true;
  });
}

bool SkSVGAttributeParser::parseSkewXToken(SkMatrix* matrix) {
  return parseParenthesized("skewX", [&] {
    SkScalar angle;
    if (!parseScalarToken(&angle)) return false;
    // The skew factor is the tangent of the angle: 45 degrees gives about 1, which shifts x by the
    // value of y.
    matrix->setSkew(std::tan(angle * kDegreesToRadians), 0);
    return true;
  });
}

bool SkSVGAttributeParser::parseSkewYToken(SkMatrix* matrix) {
  return parseParenthesized("skewY", [&] {
    SkScalar angle;
    if (!parseScalarToken(&angle)) return false;
    matrix->setSkew(0, std::tan(angle * kDegreesToRadians));
    return true;
  });
}

// Multiplies a list of transform functions into one matrix and leaves *matrix untouched unless the
// whole text is valid. Empty text is refused, since at least one function is needed.
bool SkSVGAttributeParser::parse(SkMatrix* matrix) {
  RestoreOnFailure restore(&cur_);
  SkMatrix result;
  bool any = false;
  for (;;) {
    SkMatrix m;
    if (!(parseMatrixToken(&m) || parseTranslateToken(&m) || parseScaleToken(&m) || parseRotateToken(&m) ||
          parseSkewXToken(&m) || parseSkewYToken(&m)))
      break;
    // Pre-concatenation makes the last function act on a point first: with "translate(10 0)
    // scale(2)", the point (1, 0) is scaled to (2, 0) and then moved to (12, 0).
    result.preConcat(m);
    any = true;
    parseCommaWspToken();
  }
  parseWSToken();
  if (!any || !parseEOSToken()) return restore(false);
  // A number beyond float's range, or a product of functions that overflows, would be written
  // back as "inf" or "nan", which no peer reads as the same page.
  if (!result.isFinite()) return restore(false);
  *matrix = result;
  return true;
}

// Collects coordinate pairs into a local list and hands it over only when the text is used up and
// holds at least one pair.
bool SkSVGAttributeParser::parse(SkSVGPointsType* points) {
  RestoreOnFailure restore(&cur_);
  SkSVGPointsType result;
  parseWSToken();
  for (;;) {
    if (result.count() > 0 && !parseCommaWspToken()) break;
    SkPoint p;
    if (!parseScalarToken(&p.fX)) break;
    // A minus sign can itself separate x from y: "10-5" is the point (10, -5). The terminator is
    // let through so that a lone last coordinate ends the loop at the next scan.
    if (!parseCommaWspToken() && *cur_ != '-' && *cur_ != '\0') break;
    if (!parseScalarToken(&p.fY)) break;
    result.push_back(p);
  }
  // A trailing lone coordinate or comma was read and is dropped.
  if (result.count() == 0 || !parseEOSToken()) return restore(false);
  *points = std::move(result);
  return true;
}

bool SkSVGAttributeParser::parse(SkSVGDashArray* dashes) {
  RestoreOnFailure restore(&cur_);
  // Compares the whole remaining text, so a keyword with blanks around it does not match. The
  // cursor is still moved to the end, so that a caller checking for leftovers finds none.
  if (std::strcmp(cur_, "none") == 0) {
    *dashes = SkSVGDashArray(SkSVGDashArray::Type::kNone);
    cur_ += 4;
    return true;
  }
  if (std::strcmp(cur_, "inherit") == 0) {
    *dashes = SkSVGDashArray(SkSVGDashArray::Type::kInherit);
    cur_ += 7;
    return true;
  }
  SkTDArray<SkSVGLength> list;
  SkSVGLength len;
  while (parseLengthAndSkipSeparators(&len)) list.push_back(len);
  if (list.count() == 0 || !parseEOSToken()) return restore(false);
  *dashes = SkSVGDashArray(std::move(list));
  return true;
}

bool SkSVGAttributeParser::parseViewBox(SkRect* box) {
  RestoreOnFailure restore(&cur_);
  SkScalar v[4];
  parseWSToken();
  if (!parseArguments(v, 4)) return restore(false);
  parseWSToken();
  if (!parseEOSToken()) return restore(false);
  *box = SkRect::MakeXYWH(v[0], v[1], v[2], v[3]);
  return true;
}

bool SkSVGAttributeParser::parse(SkRect* value) { return parseViewBox(value); }

// Keeps only the first family of a comma-separated list, exactly as written: "First, Second" gives
// "First". The cursor still goes to the end, so the dropped names count as read. Empty text
// succeeds with an empty name.
bool SkSVGAttributeParser::parse(SkSVGFontFamily* family) {
  if (std::strcmp(cur_, "inherit") == 0) {
    *family = SkSVGFontFamily();
    cur_ += 7;
    return true;
  }
  const char* comma = std::strchr(cur_, ',');
  size_t len = comma ? size_t(comma - cur_) : std::strlen(cur_);
  *family = SkSVGFontFamily(std::string(cur_, len).c_str());
  cur_ += std::strlen(cur_);
  return true;
}

bool SkSVGAttributeParser::parse(SkSVGFontSize* size) {
  RestoreOnFailure restore(&cur_);
  if (std::strcmp(cur_, "inherit") == 0) {
    *size = SkSVGFontSize();
    cur_ += 7;
    return true;
  }
  SkSVGLength len;
  // A size must start with a number, so a word such as "large" is refused.
  if (!parseLengthAndSkipSeparators(&len) || !parseEOSToken()) return restore(false);
  *size = SkSVGFontSize(len);
  return true;
}

// E is the table's enumerator and T the attribute's type, either a wrapper built from E or E
// itself. The end check refuses a longer word that merely begins with a keyword, such as
// "rounded".
template <typename T, typename E, size_t N>
bool SkSVGAttributeParser::parseWholeKeyword(const EnumEntry<E> (&table)[N], T* value) {
  RestoreOnFailure restore(&cur_);
  E e;
  if (!parseEnumMap(table, &e) || !parseEOSToken()) return restore(false);
  *value = T(e);
  return true;
}

bool SkSVGAttributeParser::parse(SkSVGFontStyle* v) { return parseWholeKeyword(kFontStyles, v); }
bool SkSVGAttributeParser::parse(SkSVGFontWeight* v) { return parseWholeKeyword(kFontWeights, v); }
bool SkSVGAttributeParser::parse(SkSVGTextAnchor* v) { return parseWholeKeyword(kTextAnchors, v); }
bool SkSVGAttributeParser::parse(SkSVGFillRule* v) { return parseWholeKeyword(kFillRules, v); }
bool SkSVGAttributeParser::parse(SkSVGVisibility* v) { return parseWholeKeyword(kVisibilities, v); }
bool SkSVGAttributeParser::parse(SkSVGLineCap* v) { return parseWholeKeyword(kLineCaps, v); }
bool SkSVGAttributeParser::parse(SkSVGLineJoin* v) { return parseWholeKeyword(kLineJoins, v); }
bool SkSVGAttributeParser::parse(SkSVGColorspace* v) { return parseWholeKeyword(kColorspaces, v); }
bool SkSVGAttributeParser::parse(SkSVGDisplay* v) { return parseWholeKeyword(kDisplays, v); }
bool SkSVGAttributeParser::parse(SkSVGVectorEffect* v) { return parseWholeKeyword(kVectorEffects, v); }
bool SkSVGAttributeParser::parse(SkSVGObjectBoundingBoxUnits* v) {
  RestoreOnFailure restore(&cur_);
  SkSVGObjectBoundingBoxUnits::Type t;
  if (!parseEnumMap(kBoxUnits, &t) || !parseEOSToken()) return restore(false);
  // Sets the field directly instead of building a new object from the enumerator, which is why
  // parseWholeKeyword is not used.
  v->fType = t;
  return true;
}

bool SkSVGAttributeParser::parsePreserveAspectRatio(SkSVGPreserveAspectRatio* par) {
  RestoreOnFailure restore(&cur_);
  // "defer" is accepted and has no effect.
  if (parseExpectedStringToken("defer")) parseWSToken();
  else parseWSToken();
  SkSVGPreserveAspectRatio::Align align;
  if (!parseEnumMap(kAligns, &align)) return restore(false);
  parseWSToken();
  // The scale is optional and starts from what the caller already has: "xMidYMid" alone changes
  // the alignment and keeps par->fScale. Both fields are written only after the whole text has
  // been accepted.
  SkSVGPreserveAspectRatio::Scale scale = par->fScale;
  if (!parseEOSToken()) {
    if (!parseEnumMap(kScales, &scale) || !parseEOSToken()) return restore(false);
  }
  par->fAlign = align;
  par->fScale = scale;
  return true;
}

// Builds a separate list and moves it in at the end, so a failure leaves the caller's list as it
// was. "1px, 2 3em" gives three lengths; an empty list is refused.
bool SkSVGAttributeParser::parseList(std::vector<SkSVGLength>* list) {
  RestoreOnFailure restore(&cur_);
  std::vector<SkSVGLength> out;
  SkSVGLength v;
  while (parseLengthAndSkipSeparators(&v)) out.push_back(v);
  if (out.empty() || !parseEOSToken()) return restore(false);
  *list = std::move(out);
  return true;
}

// Plain numbers only: in "1px" the number is read, the unit stops the loop, and the end check
// refuses the text.
bool SkSVGAttributeParser::parseList(std::vector<SkScalar>* list) {
  RestoreOnFailure restore(&cur_);
  std::vector<SkScalar> out;
  SkScalar v;
  while (parseNumberAndSkipSeparators(&v)) out.push_back(v);
  if (out.empty() || !parseEOSToken()) return restore(false);
  *list = std::move(out);
  return true;
}

// Path text goes straight to SkParsePath without using the cursor. Null is treated as empty text,
// and the returned lazy value stays empty when the path is refused, so callers must test it before
// use.
template <>
SkTLazy<SkPath> SkSVGAttributeParser::parse<SkPath>(const char* text) {
  SkTLazy<SkPath> result;
  SkPath path;
  if (SkParsePath::FromSVGString(text ? text : "", &path)) result.set(std::move(path));
  return result;
}
