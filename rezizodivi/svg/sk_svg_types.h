/*
 * Small value classes, most of which pair a kind code with the payload that the code selects. They
 * nest: a paint holds a colour and an IRI, while a dash array and a font size hold lengths. The
 * payload getters do not look at the kind and hand back whatever is stored, so callers test type()
 * before they rely on color(), iri() or size(). Equality compares the kind together with the
 * payload, even a payload the kind does not use. Lengths and references are kept unresolved here;
 * code that knows the viewport or the document resolves them later.
 */
#pragma once
// The value types of element attributes. Kind and keyword codes are the stored values that
// other code compares against, so their numbers are fixed.
#include <vector>

#include "platform/gfx/core/sk_string.h"
#include "platform/gfx/core/sk_tdarray.h"
#include "platform/gfx/core/sk_types.h"
#include "platform/gfx/geom/sk_point.h"

using SkSVGNumberType = SkScalar;
using SkSVGIntegerType = int32_t;

// A default object is a real colour, opaque black, and not the current colour.
class SkSVGColor {
 public:
  enum class Type { kCurrentColor = 0, kColor = 1 };
  SkSVGColor() = default;
  explicit SkSVGColor(SkColor c) : type_(Type::kColor), color_(c) {}
  // Only the kind changes, so color_ keeps its default black and two current colours compare
  // equal. color() on the result gives that black, not the inherited colour, which the caller has
  // to supply.
  static SkSVGColor CurrentColor() {
    SkSVGColor c;
    c.type_ = Type::kCurrentColor;
    return c;
  }
  Type type() const { return type_; }
  SkColor color() const { return color_; }
  bool operator==(const SkSVGColor& o) const { return type_ == o.type_ && color_ == o.color_; }

 private:
  Type type_ = Type::kColor;
  SkColor color_ = SK_ColorBLACK;
};

// A number with its unit, not converted. Equality looks at the stored pair, so 10 kMM and 1 kCM
// differ although they measure the same.
class SkSVGLength {
 public:
  // kUnknown holds code 0, so a zeroed unit is not a plain number; value_ and unit_ therefore have
  // explicit defaults that make an unset length 0 kNumber.
  enum class Unit { kUnknown, kNumber, kPercentage, kEMS, kEXS, kPX, kCM, kMM, kIN, kPT, kPC };
  constexpr SkSVGLength() = default;
  constexpr explicit SkSVGLength(SkScalar v, Unit u = Unit::kNumber) : value_(v), unit_(u) {}
  SkScalar value() const { return value_; }
  Unit unit() const { return unit_; }
  bool operator==(const SkSVGLength& o) const { return value_ == o.value_ && unit_ == o.unit_; }

 private:
  SkScalar value_ = 0;
  Unit unit_ = Unit::kNumber;
};

// The default is kLocal with an empty string. There is no kind for "no reference", so a user of
// this type tests iri().isEmpty(), as SkSVGUse does before it renders.
class SkSVGIRI {
 public:
  enum class Type { kLocal = 0, kNonlocal = 1, kDataURI = 2 };
  SkSVGIRI() = default;
  SkSVGIRI(Type t, SkString iri) : type_(t), iri_(std::move(iri)) {}
  Type type() const { return type_; }
  const SkString& iri() const { return iri_; }
  bool operator==(const SkSVGIRI& o) const { return type_ == o.type_ && iri_ == o.iri_; }

 private:
  Type type_ = Type::kLocal;
  SkString iri_;
};

// Unlike a bare SkSVGIRI this type has a kNone kind, so an absent reference can be told apart from
// one whose string is empty.
class SkSVGFuncIRI {
 public:
  enum class Type { kNone = 0, kIRI = 1 };
  SkSVGFuncIRI() = default;
  explicit SkSVGFuncIRI(SkSVGIRI iri) : type_(Type::kIRI), iri_(std::move(iri)) {}
  Type type() const { return type_; }
  const SkSVGIRI& iri() const { return iri_; }
  bool operator==(const SkSVGFuncIRI& o) const { return type_ == o.type_ && iri_ == o.iri_; }

 private:
  Type type_ = Type::kNone;
  SkSVGIRI iri_;
};

class SkSVGPaint {
 public:
  enum class Type { kNone = 0, kColor = 1, kIRI = 2 };
  SkSVGPaint() = default;
  explicit SkSVGPaint(SkSVGColor c) : type_(Type::kColor), color_(c) {}
  // color_ has a second role here: it carries the fallback for a reference that cannot be used.
  // color() therefore has meaning for kIRI as well as for kColor, and only kNone leaves it idle.
  SkSVGPaint(SkSVGIRI iri, SkSVGColor fallback) : type_(Type::kIRI), color_(fallback), iri_(std::move(iri)) {}
  Type type() const { return type_; }
  const SkSVGColor& color() const { return color_; }
  const SkSVGIRI& iri() const { return iri_; }
  bool operator==(const SkSVGPaint& o) const { return type_ == o.type_ && color_ == o.color_ && iri_ == o.iri_; }

 private:
  Type type_ = Type::kNone;
  SkSVGColor color_;
  SkSVGIRI iri_;
};

class SkSVGDashArray {
 public:
  enum class Type { kNone = 0, kDashArray = 1, kInherit = 2 };
  SkSVGDashArray() = default;
  // Meant for the kinds without a list, kNone and kInherit; passing kDashArray gives that kind
  // with an empty list.
  explicit SkSVGDashArray(Type t) : type_(t) {}
  explicit SkSVGDashArray(SkTDArray<SkSVGLength> dashes) : type_(Type::kDashArray), dashes_(std::move(dashes)) {}
  Type type() const { return type_; }
  const SkTDArray<SkSVGLength>& dashArray() const { return dashes_; }
  bool operator==(const SkSVGDashArray& o) const { return type_ == o.type_ && dashes_ == o.dashes_; }

 private:
  Type type_ = Type::kNone;
  SkTDArray<SkSVGLength> dashes_;
};

// The default kind is kInherit, which has code 1, so a zeroed object would instead read as kFamily
// with an empty name.
class SkSVGFontFamily {
 public:
  enum class Type { kFamily = 0, kInherit = 1 };
  SkSVGFontFamily() = default;
  explicit SkSVGFontFamily(const char* family) : type_(Type::kFamily), family_(family) {}
  Type type() const { return type_; }
  const SkString& family() const { return family_; }
  bool operator==(const SkSVGFontFamily& o) const { return type_ == o.type_ && family_ == o.family_; }

 private:
  Type type_ = Type::kInherit;
  SkString family_;
};

// Starts as kInherit with a stored size of 0, so reading size() without testing type() would give
// text of no height.
class SkSVGFontSize {
 public:
  enum class Type { kLength = 0, kInherit = 1 };
  SkSVGFontSize() = default;
  explicit SkSVGFontSize(SkSVGLength s) : type_(Type::kLength), size_(s) {}
  Type type() const { return type_; }
  const SkSVGLength& size() const { return size_; }
  bool operator==(const SkSVGFontSize& o) const { return type_ == o.type_ && size_ == o.size_; }

 private:
  Type type_ = Type::kInherit;
  SkSVGLength size_;
};

// Keyword types with a nested Type, as the element code names them.
#define VELACORD_SVG_KEYWORD_CLASS(Name, ...)                           \
  class Name {                                                          \
   public:                                                              \
    enum class Type { __VA_ARGS__ };                                    \
    constexpr Name() = default;                                         \
    constexpr explicit Name(Type t) : type_(t) {}                       \
    Type type() const { return type_; }                                 \
    bool operator==(const Name& o) const { return type_ == o.type_; }   \
                                                                        \
   private:                                                             \
    Type type_ = Type(0);                                               \
  };

// Codes count from 0 in the order listed, so a new keyword put anywhere but at the end shifts the
// codes after it. In the weights, k100 to k900 take 0 to 8, which makes kNormal 9, kBold 10 and
// kInherit 13; k700 and kBold are thus different values. A default object holds the first keyword
// of its list.
VELACORD_SVG_KEYWORD_CLASS(SkSVGFontStyle, kNormal, kItalic, kOblique, kInherit)
VELACORD_SVG_KEYWORD_CLASS(SkSVGFontWeight, k100, k200, k300, k400, k500, k600, k700, k800, k900,
                           kNormal, kBold, kBolder, kLighter, kInherit)
VELACORD_SVG_KEYWORD_CLASS(SkSVGTextAnchor, kStart, kMiddle, kEnd, kInherit)
VELACORD_SVG_KEYWORD_CLASS(SkSVGFillRule, kNonZero, kEvenOdd, kInherit)
VELACORD_SVG_KEYWORD_CLASS(SkSVGVisibility, kVisible, kHidden, kCollapse, kInherit)
VELACORD_SVG_KEYWORD_CLASS(SkSVGLineJoin, kMiter, kRound, kBevel, kInherit)
#undef VELACORD_SVG_KEYWORD_CLASS

enum class SkSVGLineCap { kButt = 0, kRound = 1, kSquare = 2 };
enum class SkSVGColorspace { kAuto = 0, kSRGB = 1, kLinearRGB = 2 };
enum class SkSVGDisplay { kInline = 0, kNone = 1 };
enum class SkSVGVectorEffect {
  kNone = 0,
  kNonScalingStroke = 1,
  kNonScalingSize = 2,
  kNonRotation = 3,
  kFixedPosition = 4
};

struct SkSVGObjectBoundingBoxUnits {
  enum class Type { kUserSpaceOnUse = 0, kObjectBoundingBox = 1 };
  Type fType = Type::kUserSpaceOnUse;
  Type type() const { return fType; }
  bool operator==(const SkSVGObjectBoundingBoxUnits& o) const { return fType == o.fType; }
};

// Defaults to centring on both axes with kMeet.
struct SkSVGPreserveAspectRatio {
  // Bits 0-1: horizontal (min, mid, max); bits 2-3: vertical; 16: no uniform scaling.
  enum Align : uint8_t {
    // The low two bits and the next two each hold 0, 1 or 2. For example kXMaxYMid is 0x06, binary
    // 0110: horizontal 2 (max) and vertical 1 (mid). The low four bits of kNone are zero and would
    // read as kXMinYMin, so kNone has to be tested before the bits are split.
    kXMinYMin = 0x00, kXMidYMin = 0x01, kXMaxYMin = 0x02,
    kXMinYMid = 0x04, kXMidYMid = 0x05, kXMaxYMid = 0x06,
    kXMinYMax = 0x08, kXMidYMax = 0x09, kXMaxYMax = 0x0a,
    kNone = 0x10,
  };
  enum Scale { kMeet = 0, kSlice = 1, kFidelity = 2 };
  Align fAlign = kXMidYMid;
  Scale fScale = kMeet;
  bool operator==(const SkSVGPreserveAspectRatio& o) const { return fAlign == o.fAlign && fScale == o.fScale; }
};

using SkSVGPointsType = SkTDArray<SkPoint>;
