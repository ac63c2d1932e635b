/*
 * Provides the small value types that the geometry code computes with, in integer and float form.
 * They are plain aggregates with public fields, so they copy freely and nothing checks their
 * values on construction. Lengths are worked out in double and narrowed at the end, and
 * normalizing reports failure by its return value while also zeroing the vector. SkVector is the
 * same type as SkPoint, so the compiler does not tell positions from directions.
 */
#pragma once
// Points, vectors and sizes.
#include <cmath>
#include <cstdint>

#include "platform/gfx/core/sk_types.h"

struct SkIPoint {
  int32_t fX = 0, fY = 0;
  static constexpr SkIPoint Make(int32_t x, int32_t y) { return {x, y}; }
  int32_t x() const { return fX; }
  int32_t y() const { return fY; }
  bool operator==(const SkIPoint& o) const { return fX == o.fX && fY == o.fY; }
};

struct SkPoint {
  SkScalar fX = 0, fY = 0;

  static constexpr SkPoint Make(SkScalar x, SkScalar y) { return {x, y}; }
  SkScalar x() const { return fX; }
  SkScalar y() const { return fY; }
  void set(SkScalar x, SkScalar y) {
    fX = x;
    fY = y;
  }
  void offset(SkScalar dx, SkScalar dy) {
    fX += dx;
    fY += dy;
  }
  bool isZero() const { return fX == 0 && fY == 0; }
  bool isFinite() const { return std::isfinite(fX) && std::isfinite(fY); }
  SkScalar length() const { return Length(fX, fY); }
  SkScalar distanceToOrigin() const { return length(); }
  // Scales to unit length. A zero (or non-finite) vector becomes (0, 0) and gives false.
  bool normalize();
  // Keeps the direction and fails like normalize. A length of 0 on a usable vector gives (0, 0)
  // but returns true, and a negative length reverses the direction.
  bool setLength(SkScalar length);
  void scale(SkScalar s) {
    fX *= s;
    fY *= s;
  }
  void negate() {
    fX = -fX;
    fY = -fY;
  }

  // The squares are taken in double because a float square overflows early: 1e20 squared is 1e40,
  // above the float maximum of about 3.4e38.
  static SkScalar Length(SkScalar x, SkScalar y) { return SkScalar(std::sqrt(double(x) * x + double(y) * y)); }
  static SkScalar Distance(const SkPoint& a, const SkPoint& b) { return Length(a.fX - b.fX, a.fY - b.fY); }
  static SkScalar DotProduct(const SkPoint& a, const SkPoint& b) { return a.fX * b.fX + a.fY * b.fY; }
  // Twice the signed area of the triangle spanned by a and b: (1, 0) with (0, 1) gives 1, and
  // swapping them gives -1. Parallel vectors give 0.
  static SkScalar CrossProduct(const SkPoint& a, const SkPoint& b) { return a.fX * b.fY - a.fY * b.fX; }
  static bool Normalize(SkPoint* v) { return v->normalize(); }

  SkPoint operator-() const { return {-fX, -fY}; }
  SkPoint& operator+=(const SkPoint& v) {
    fX += v.fX;
    fY += v.fY;
    return *this;
  }
  SkPoint& operator-=(const SkPoint& v) {
    fX -= v.fX;
    fY -= v.fY;
    return *this;
  }
  friend SkPoint operator+(const SkPoint& a, const SkPoint& b) { return {a.fX + b.fX, a.fY + b.fY}; }
  friend SkPoint operator-(const SkPoint& a, const SkPoint& b) { return {a.fX - b.fX, a.fY - b.fY}; }
  friend SkPoint operator*(const SkPoint& a, SkScalar s) { return {a.fX * s, a.fY * s}; }
  // Exact comparison without a tolerance; a point with a NaN coordinate is not equal even to
  // itself.
  friend bool operator==(const SkPoint& a, const SkPoint& b) { return a.fX == b.fX && a.fY == b.fY; }
  friend bool operator!=(const SkPoint& a, const SkPoint& b) { return !(a == b); }
};
using SkVector = SkPoint;

inline bool SkPoint::normalize() { return setLength(1); }
inline bool SkPoint::setLength(SkScalar len) {
  double l = std::sqrt(double(fX) * fX + double(fY) * fY);
  // Written as a negation so that a NaN length fails too, since every comparison with NaN is
  // false.
  if (!(l > 0) || !std::isfinite(l)) {
    fX = fY = 0;
    return false;
  }
  // For (3, 4) and len 10, l is 5 and s is 2, giving (6, 8).
  double s = len / l;
  fX = SkScalar(fX * s);
  fY = SkScalar(fY * s);
  return true;
}

struct SkPoint3 {
  SkScalar fX = 0, fY = 0, fZ = 0;
  static constexpr SkPoint3 Make(SkScalar x, SkScalar y, SkScalar z) { return {x, y, z}; }
  SkScalar length() const { return SkScalar(std::sqrt(double(fX) * fX + double(fY) * fY + double(fZ) * fZ)); }
  bool normalize() {
    double l = length();
    // The length has already been narrowed to float here, so one too large for a float arrives as
    // infinity and is refused.
    if (!(l > 0) || !std::isfinite(l)) {
      fX = fY = fZ = 0;
      return false;
    }
    fX = SkScalar(fX / l);
    fY = SkScalar(fY / l);
    fZ = SkScalar(fZ / l);
    return true;
  }
  static SkScalar DotProduct(const SkPoint3& a, const SkPoint3& b) { return a.fX * b.fX + a.fY * b.fY + a.fZ * b.fZ; }
  friend SkPoint3 operator-(const SkPoint3& a, const SkPoint3& b) { return {a.fX - b.fX, a.fY - b.fY, a.fZ - b.fZ}; }
  friend bool operator==(const SkPoint3& a, const SkPoint3& b) { return a.fX == b.fX && a.fY == b.fY && a.fZ == b.fZ; }
};

struct SkISize {
  int32_t fWidth = 0, fHeight = 0;
  static constexpr SkISize Make(int32_t w, int32_t h) { return {w, h}; }
  static constexpr SkISize MakeEmpty() { return {0, 0}; }
  int32_t width() const { return fWidth; }
  int32_t height() const { return fHeight; }
  bool isEmpty() const { return fWidth <= 0 || fHeight <= 0; }
  // Widened before multiplying: 70000 by 70000 is 4.9 billion, which does not fit 32 bits.
  int64_t area() const { return int64_t(fWidth) * fHeight; }
  bool operator==(const SkISize& o) const { return fWidth == o.fWidth && fHeight == o.fHeight; }
};

struct SkSize {
  SkScalar fWidth = 0, fHeight = 0;
  static constexpr SkSize Make(SkScalar w, SkScalar h) { return {w, h}; }
  static SkSize Make(const SkISize& s) { return {SkScalar(s.fWidth), SkScalar(s.fHeight)}; }
  static constexpr SkSize MakeEmpty() { return {0, 0}; }
  SkScalar width() const { return fWidth; }
  SkScalar height() const { return fHeight; }
  // The negated tests count a NaN dimension as empty.
  bool isEmpty() const { return !(fWidth > 0) || !(fHeight > 0); }
  SkISize toRound() const { return {SkScalarRoundToInt(fWidth), SkScalarRoundToInt(fHeight)}; }
  SkISize toCeil() const { return {SkScalarCeilToInt(fWidth), SkScalarCeilToInt(fHeight)}; }
  SkISize toFloor() const { return {SkScalarFloorToInt(fWidth), SkScalarFloorToInt(fHeight)}; }
  bool operator==(const SkSize& o) const { return fWidth == o.fWidth && fHeight == o.fHeight; }
};

// A rotation and scale (scos, ssin) followed by a translation, as used for sprites and glyphs.
struct SkRSXform {
  // The defaults are the identity: scale 1, no rotation, no translation.
  SkScalar fSCos = 1, fSSin = 0, fTx = 0, fTy = 0;
  static constexpr SkRSXform Make(SkScalar scos, SkScalar ssin, SkScalar tx, SkScalar ty) {
    return {scos, ssin, tx, ty};
  }
  static SkRSXform MakeFromRadians(SkScalar scale, SkScalar radians, SkScalar tx, SkScalar ty,
                                   SkScalar ax, SkScalar ay) {
    SkScalar s = std::sin(radians) * scale, c = std::cos(radians) * scale;
    // Chooses the translation so that the anchor (ax, ay) lands on (tx, ty). With scale 2, no
    // rotation, anchor (5, 5) and target (100, 100), the translation is 100 - 10 = 90 on both
    // axes.
    return {c, s, tx + -c * ax + s * ay, ty + -s * ax - c * ay};
  }
};
