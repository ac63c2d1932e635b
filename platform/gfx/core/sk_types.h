/*
 * Defines the float scalar and the packed 32-bit colour, with constants and inline helpers to
 * build, split, compare and round them. The float-to-int conversions all end in
 * SkScalarRoundToInt, which holds the range checks.
 */
#pragma once
// Scalars, colours and the small helpers every graphics header shares.
#include <cmath>
#include <cstdint>

using SkScalar = float;
using SkColor = uint32_t;  // 0xAARRGGBB
using SkAlpha = uint8_t;
using SkPMColor = uint32_t;

constexpr SkScalar SK_Scalar1 = 1.0f;
constexpr SkScalar SK_ScalarHalf = 0.5f;
constexpr SkScalar SK_ScalarPI = 3.14159265f;
// 1/4096, about 0.000244, the default tolerance of the comparisons below.
constexpr SkScalar SK_ScalarNearlyZero = 1.0f / (1 << 12);
constexpr SkScalar SK_ScalarMax = 3.402823466e+38f;
constexpr SkScalar SK_ScalarInfinity = INFINITY;

// Channels are masked, not clamped, so 256 becomes 0. The values 0xFF, 0x12, 0x34, 0x56 pack to
// 0xFF123456.
constexpr SkColor SkColorSetARGB(unsigned a, unsigned r, unsigned g, unsigned b) {
  return (SkColor(a & 0xFF) << 24) | (SkColor(r & 0xFF) << 16) | (SkColor(g & 0xFF) << 8) |
         SkColor(b & 0xFF);
}
constexpr SkColor SkColorSetRGB(unsigned r, unsigned g, unsigned b) {
  return SkColorSetARGB(0xFF, r, g, b);
}
constexpr unsigned SkColorGetA(SkColor c) { return (c >> 24) & 0xFF; }
constexpr unsigned SkColorGetR(SkColor c) { return (c >> 16) & 0xFF; }
constexpr unsigned SkColorGetG(SkColor c) { return (c >> 8) & 0xFF; }
constexpr unsigned SkColorGetB(SkColor c) { return c & 0xFF; }
constexpr SkColor SkColorSetA(SkColor c, unsigned a) { return (c & 0x00FFFFFF) | (SkColor(a & 0xFF) << 24); }

constexpr SkColor SK_ColorTRANSPARENT = 0x00000000;
constexpr SkColor SK_ColorBLACK = 0xFF000000;
constexpr SkColor SK_ColorWHITE = 0xFFFFFFFF;
constexpr SkColor SK_ColorRED = 0xFFFF0000;
constexpr SkColor SK_ColorGREEN = 0xFF00FF00;
constexpr SkColor SK_ColorBLUE = 0xFF0000FF;
constexpr SkColor SK_ColorGRAY = 0xFF888888;

inline bool SkScalarNearlyZero(SkScalar x, SkScalar tol = SK_ScalarNearlyZero) {
  return std::fabs(x) <= tol;
}
inline bool SkScalarNearlyEqual(SkScalar a, SkScalar b, SkScalar tol = SK_ScalarNearlyZero) {
  // Two equal infinities compare false here, because their difference is NaN.
  return std::fabs(a - b) <= tol;
}
inline bool SkScalarIsFinite(SkScalar x) { return std::isfinite(x); }
inline SkScalar SkDegreesToRadians(SkScalar deg) { return deg * (SK_ScalarPI / 180); }
inline SkScalar SkRadiansToDegrees(SkScalar rad) { return rad * (180 / SK_ScalarPI); }

// Round half up, saturating at the int range so huge or NaN inputs stay defined.
inline int SkScalarRoundToInt(SkScalar x) {
  // Gives 3 for 2.5 and -2 for -2.5. In float, the largest value below 0.5 plus 0.5 would round up
  // to 1; double keeps it below.
  double r = std::floor(double(x) + 0.5);
  // The test is negated so that NaN, which fails every ordering comparison, also lands here.
  if (!(r > -2147483648.0)) return INT32_MIN;
  if (r > 2147483647.0) return INT32_MAX;
  return int(r);
}
// The floored value is already whole, so the rounding step leaves it alone and only adds
// saturation.
inline int SkScalarFloorToInt(SkScalar x) { return SkScalarRoundToInt(std::floor(x)); }
inline int SkScalarCeilToInt(SkScalar x) { return SkScalarRoundToInt(std::ceil(x)); }
