/*
 * Pairs a property's state with a lazily held value, and gathers one such property per styling
 * attribute into a record. The set overloads change state and value together, so a reader can test
 * the state first and then take the value. Whether a property inherits is part of its type.
 * Nothing here resolves inheritance; the getters only report what was stored.
 */
#pragma once
// Presentation properties: each one is unspecified, "inherit" or a value; the record of all 32
// is a plain value type copied property by property.
#include "platform/gfx/core/sk_t_lazy.h"
#include "rezizodivi/svg/sk_svg_types.h"

// Codes of attributes set as typed values; the gaps are unused.
enum class SkSVGAttribute {
  kBackgroundColor = 1,
  kColorInterpolationFilters = 3,
  kCx = 4,
  kCy = 5,
  kFill = 6,
  kFillOpacity = 7,
  kFillRule = 8,
  kFilter = 9,
  kFilterUnits = 10,
  kFontFamily = 11,
  kFontSize = 12,
  kFontStyle = 13,
  kFontWeight = 14,
  kFx = 15,
  kFy = 16,
  kHeight = 19,
  kHref = 20,
  kOpacity = 21,
  kPreserveAspectRatio = 23,
  kR = 24,
  kRx = 25,
  kRy = 26,
  kStroke = 28,
  kStrokeDashArray = 29,
  kStrokeDashOffset = 30,
  kStrokeOpacity = 31,
  kStrokeLineCap = 32,
  kStrokeLineJoin = 33,
  kStrokeMiterLimit = 34,
  kStrokeWidth = 35,
  kTransform = 36,
  kText = 37,
  kTextAnchor = 38,
  kViewBox = 39,
  kVisibility = 40,
  kWidth = 41,
  kX = 42,
  kX1 = 43,
  kX2 = 44,
  kY = 45,
  kY1 = 46,
  kY2 = 47,
  kStyle = 48,
};

// Zero is the state of a default-constructed property, so a fresh record specifies nothing.
enum class SkSVGPropertyState { kUnspecified = 0, kInherit = 1, kValue = 2 };

// Two properties with the same T but different kInheritable are different types and cannot be
// assigned to each other.
template <typename T, bool kInheritable>
class SkSVGProperty {
 public:
  using ValueT = T;
  SkSVGProperty() = default;
  explicit SkSVGProperty(SkSVGPropertyState state) : state_(state) {}
  explicit SkSVGProperty(const T& value) : state_(SkSVGPropertyState::kValue) { value_.set(value); }

  // Static, so generic code can branch on it at compile time; isInheritable() gives the same
  // answer through an object.
  static constexpr bool IsInheritable() { return kInheritable; }
  SkSVGPropertyState getState() const { return state_; }
  bool isValue() const { return state_ == SkSVGPropertyState::kValue; }
  bool isInheritable() const { return kInheritable; }
  const T* getMaybeNull() const { return value_.get(); }
  // Does not check the state: call it only when isValue() holds, or use getMaybeNull(), which
  // gives null when nothing is stored.
  const T& operator*() const { return *value_; }
  const T* operator->() const { return value_.get(); }

  // A state other than value clears the value.
  void set(SkSVGPropertyState state) {
    state_ = state;
    if (state != SkSVGPropertyState::kValue) value_.reset();
  }
  void set(const T& value) {
    state_ = SkSVGPropertyState::kValue;
    value_.set(value);
  }

 private:
  SkSVGPropertyState state_ = SkSVGPropertyState::kUnspecified;
  // No T exists until a value is set.
  SkTLazy<T> value_;
};

struct SkSVGPresentationAttributes {
  // The initial values of a page's root: fill none, round caps and joins, "PingFang" 24.
  static SkSVGPresentationAttributes MakeInitial();

  // The 21 properties from here to fTextAnchor are inheritable; the 11 from fOpacity on are not.
  SkSVGProperty<SkSVGPaint, true> fFill;
  SkSVGProperty<SkSVGNumberType, true> fFillOpacity;
  SkSVGProperty<SkSVGFillRule, true> fFillRule;
  SkSVGProperty<SkSVGFillRule, true> fClipRule;
  SkSVGProperty<SkSVGPaint, true> fStroke;
  SkSVGProperty<SkSVGDashArray, true> fStrokeDashArray;
  SkSVGProperty<SkSVGLength, true> fStrokeDashOffset;
  SkSVGProperty<SkSVGLineCap, true> fStrokeLineCap;
  SkSVGProperty<SkSVGLineJoin, true> fStrokeLineJoin;
  SkSVGProperty<SkSVGNumberType, true> fStrokeMiterLimit;
  SkSVGProperty<SkSVGNumberType, true> fStrokeOpacity;
  SkSVGProperty<SkSVGLength, true> fStrokeWidth;
  SkSVGProperty<SkSVGVisibility, true> fVisibility;
  // A plain SkColor, unlike fStopColor, so the currentColor form of SkSVGColor cannot be stored
  // here.
  SkSVGProperty<SkColor, true> fColor;
  SkSVGProperty<SkSVGColorspace, true> fColorInterpolation;
  SkSVGProperty<SkSVGColorspace, true> fColorInterpolationFilters;
  SkSVGProperty<SkSVGFontFamily, true> fFontFamily;
  SkSVGProperty<SkSVGFontStyle, true> fFontStyle;
  SkSVGProperty<SkSVGFontSize, true> fFontSize;
  SkSVGProperty<SkSVGFontWeight, true> fFontWeight;
  SkSVGProperty<SkSVGTextAnchor, true> fTextAnchor;
  SkSVGProperty<SkSVGNumberType, false> fOpacity;
  SkSVGProperty<SkSVGFuncIRI, false> fClipPath;
  SkSVGProperty<SkSVGDisplay, false> fDisplay;
  SkSVGProperty<SkSVGFuncIRI, false> fMask;
  SkSVGProperty<SkSVGFuncIRI, false> fFilter;
  SkSVGProperty<SkSVGColor, false> fStopColor;
  SkSVGProperty<SkSVGNumberType, false> fStopOpacity;
  SkSVGProperty<SkSVGColor, false> fFloodColor;
  SkSVGProperty<SkSVGNumberType, false> fFloodOpacity;
  SkSVGProperty<SkSVGColor, false> fLightingColor;
  SkSVGProperty<SkSVGVectorEffect, false> fVectorEffect;
};
