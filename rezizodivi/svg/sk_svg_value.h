#pragma once
// A typed attribute value handed to an element for the duration of one call. The kind codes
// are fixed; an element that receives a kind it does not expect ignores it.
#include "platform/gfx/core/sk_string.h"
#include "platform/gfx/geom/sk_matrix.h"
#include "rezizodivi/svg/sk_svg_types.h"

class SkSVGValue {
 public:
  enum class Type {
    kColor = 0,
    kLength = 2,
    kObjectBoundingBoxUnits = 4,
    kPreserveAspectRatio = 5,
    kString = 7,
    kTransform = 8,
    kViewBox = 9,
  };
  SkSVGValue(Type type, const void* value) : type_(type), value_(value) {}
  explicit SkSVGValue(const SkColor& v) : SkSVGValue(Type::kColor, &v) {}
  explicit SkSVGValue(const SkSVGLength& v) : SkSVGValue(Type::kLength, &v) {}
  explicit SkSVGValue(const SkSVGObjectBoundingBoxUnits& v) : SkSVGValue(Type::kObjectBoundingBoxUnits, &v) {}
  explicit SkSVGValue(const SkSVGPreserveAspectRatio& v) : SkSVGValue(Type::kPreserveAspectRatio, &v) {}
  explicit SkSVGValue(const SkString& v) : SkSVGValue(Type::kString, &v) {}
  explicit SkSVGValue(const SkMatrix& v) : SkSVGValue(Type::kTransform, &v) {}
  static SkSVGValue ViewBox(const SkRect& v) { return SkSVGValue(Type::kViewBox, &v); }

  Type type() const { return type_; }
  // The value when it is of the given kind, else null.
  template <typename T>
  const T* as(Type expected) const {
    return type_ == expected ? static_cast<const T*>(value_) : nullptr;
  }

 private:
  Type type_;
  const void* value_;
};
