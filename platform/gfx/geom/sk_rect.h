/*
 * Supplies the rectangle arithmetic used for bounds, clipping and pixel areas. Edges are stored
 * rather than a size, and nothing forces them into order, so an inset can leave a rectangle
 * inverted, which then counts as empty. Intersection and union depend on that emptiness test: a
 * failed intersect leaves its target alone, and join ignores empty operands. Containment of a
 * point is half-open, so neighbouring rectangles do not both claim their shared edge. SkRect
 * converts to SkIRect by rounding to the nearest integers or outwards.
 */
#pragma once
// Axis-aligned rectangles, integer and float. A rectangle is empty unless left < right and
// top < bottom. Integer offsets and outsets saturate at the int range, so edges moved by a
// document's huge values stay defined.
#include <algorithm>
#include <cstdint>

#include "platform/gfx/geom/sk_point.h"

// The sum is formed in 64 bits, where two 32-bit values cannot overflow, and then clamped:
// INT32_MAX plus 1 stays INT32_MAX.
constexpr int32_t Sk32_sat_add(int32_t a, int32_t b) {
  int64_t s = int64_t(a) + b;
  return s > INT32_MAX ? INT32_MAX : s < INT32_MIN ? INT32_MIN : int32_t(s);
}
constexpr int32_t Sk32_sat_sub(int32_t a, int32_t b) {
  int64_t s = int64_t(a) - b;
  return s > INT32_MAX ? INT32_MAX : s < INT32_MIN ? INT32_MIN : int32_t(s);
}

struct SkIRect {
  int32_t fLeft = 0, fTop = 0, fRight = 0, fBottom = 0;

  static constexpr SkIRect MakeEmpty() { return {0, 0, 0, 0}; }
  static constexpr SkIRect MakeWH(int32_t w, int32_t h) { return {0, 0, w, h}; }
  static constexpr SkIRect MakeSize(const SkISize& s) { return {0, 0, s.fWidth, s.fHeight}; }
  static constexpr SkIRect MakeLTRB(int32_t l, int32_t t, int32_t r, int32_t b) { return {l, t, r, b}; }
  // A far edge past the int range is clamped, which shortens the rectangle: x 2147483640 with w
  // 100 gives a right edge of 2147483647, so 7 wide.
  static constexpr SkIRect MakeXYWH(int32_t x, int32_t y, int32_t w, int32_t h) {
    return {x, y, Sk32_sat_add(x, w), Sk32_sat_add(y, h)};
  }
  int32_t left() const { return fLeft; }
  int32_t top() const { return fTop; }
  int32_t right() const { return fRight; }
  int32_t bottom() const { return fBottom; }
  int32_t x() const { return fLeft; }
  int32_t y() const { return fTop; }
  int32_t width() const { return fRight - fLeft; }
  int32_t height() const { return fBottom - fTop; }
  SkISize size() const { return {width(), height()}; }
  bool isEmpty() const {
    // The difference of two int edges can need 33 bits, so it is taken in 64; a very wide
    // rectangle would otherwise look negative and thus empty.
    int64_t w = int64_t(fRight) - fLeft, h = int64_t(fBottom) - fTop;
    return w <= 0 || h <= 0;
  }
  bool contains(int32_t x, int32_t y) const { return x >= fLeft && x < fRight && y >= fTop && y < fBottom; }
  // An empty r is contained nowhere, even when its edges lie inside this one.
  bool contains(const SkIRect& r) const {
    return !r.isEmpty() && !isEmpty() && fLeft <= r.fLeft && fTop <= r.fTop && fRight >= r.fRight && fBottom >= r.fBottom;
  }
  void setLTRB(int32_t l, int32_t t, int32_t r, int32_t b) { *this = {l, t, r, b}; }
  void setEmpty() { *this = {}; }
  void offset(int32_t dx, int32_t dy) { *this = makeOffset(dx, dy); }
  // Each edge saturates on its own, so a move near the limit can shrink the rectangle or leave it
  // empty once both edges reach the same bound.
  SkIRect makeOffset(int32_t dx, int32_t dy) const {
    return {Sk32_sat_add(fLeft, dx), Sk32_sat_add(fTop, dy), Sk32_sat_add(fRight, dx), Sk32_sat_add(fBottom, dy)};
  }
  void outset(int32_t dx, int32_t dy) { *this = makeOutset(dx, dy); }
  // Negative amounts inset. Insetting a rectangle from 0 to 10 by 6 gives left 6 and right 4,
  // which is empty and not sorted.
  SkIRect makeOutset(int32_t dx, int32_t dy) const {
    return {Sk32_sat_sub(fLeft, dx), Sk32_sat_sub(fTop, dy), Sk32_sat_add(fRight, dx), Sk32_sat_add(fBottom, dy)};
  }
  // On false this keeps its old edges, so a caller must check the result before using it as the
  // overlap. Touching edges give a zero width and count as no overlap.
  bool intersect(const SkIRect& r) {
    SkIRect i{std::max(fLeft, r.fLeft), std::max(fTop, r.fTop), std::min(fRight, r.fRight), std::min(fBottom, r.fBottom)};
    if (i.isEmpty()) return false;
    *this = i;
    return true;
  }
  static bool Intersects(const SkIRect& a, const SkIRect& b) {
    // Works on a copy, because intersect overwrites its target.
    SkIRect t = a;
    return t.intersect(b);
  }
  void join(const SkIRect& r) {
    if (r.isEmpty()) return;
    // Without this case the edges of an empty rectangle would enter the union: {0, 0, 0, 0} joined
    // with {5, 5, 9, 9} would reach back to the origin.
    if (isEmpty()) {
      *this = r;
      return;
    }
    fLeft = std::min(fLeft, r.fLeft);
    fTop = std::min(fTop, r.fTop);
    fRight = std::max(fRight, r.fRight);
    fBottom = std::max(fBottom, r.fBottom);
  }
  friend bool operator==(const SkIRect& a, const SkIRect& b) {
    return a.fLeft == b.fLeft && a.fTop == b.fTop && a.fRight == b.fRight && a.fBottom == b.fBottom;
  }
  friend bool operator!=(const SkIRect& a, const SkIRect& b) { return !(a == b); }
};

struct SkRect {
  SkScalar fLeft = 0, fTop = 0, fRight = 0, fBottom = 0;

  static constexpr SkRect MakeEmpty() { return {0, 0, 0, 0}; }
  static constexpr SkRect MakeWH(SkScalar w, SkScalar h) { return {0, 0, w, h}; }
  static constexpr SkRect MakeIWH(int w, int h) { return {0, 0, SkScalar(w), SkScalar(h)}; }
  static constexpr SkRect MakeSize(const SkSize& s) { return {0, 0, s.fWidth, s.fHeight}; }
  static constexpr SkRect MakeLTRB(SkScalar l, SkScalar t, SkScalar r, SkScalar b) { return {l, t, r, b}; }
  // Plain float addition, with no saturation as in SkIRect; a sum too large becomes infinite,
  // which isFinite detects.
  static constexpr SkRect MakeXYWH(SkScalar x, SkScalar y, SkScalar w, SkScalar h) { return {x, y, x + w, y + h}; }
  static SkRect Make(const SkIRect& r) {
    return {SkScalar(r.fLeft), SkScalar(r.fTop), SkScalar(r.fRight), SkScalar(r.fBottom)};
  }
  static SkRect Make(const SkISize& s) { return {0, 0, SkScalar(s.fWidth), SkScalar(s.fHeight)}; }

  SkScalar left() const { return fLeft; }
  SkScalar top() const { return fTop; }
  SkScalar right() const { return fRight; }
  SkScalar bottom() const { return fBottom; }
  SkScalar x() const { return fLeft; }
  SkScalar y() const { return fTop; }
  SkScalar width() const { return fRight - fLeft; }
  SkScalar height() const { return fBottom - fTop; }
  // Added in double so that two large edges of the same sign do not overflow to infinity before
  // being halved.
  SkScalar centerX() const { return SkScalar(0.5 * (double(fLeft) + fRight)); }
  SkScalar centerY() const { return SkScalar(0.5 * (double(fTop) + fBottom)); }
  SkPoint center() const { return {centerX(), centerY()}; }
  SkSize size() const { return {width(), height()}; }
  // NaN edges make a rectangle empty as well.
  bool isEmpty() const { return !(fLeft < fRight && fTop < fBottom); }
  // Weaker than not being empty: a zero width or height still counts as sorted. NaN edges do not.
  bool isSorted() const { return fLeft <= fRight && fTop <= fBottom; }
  bool isFinite() const {
    return std::isfinite(fLeft) && std::isfinite(fTop) && std::isfinite(fRight) && std::isfinite(fBottom);
  }

  void setEmpty() { *this = {}; }
  void setLTRB(SkScalar l, SkScalar t, SkScalar r, SkScalar b) { *this = {l, t, r, b}; }
  void setXYWH(SkScalar x, SkScalar y, SkScalar w, SkScalar h) { *this = {x, y, x + w, y + h}; }
  void setWH(SkScalar w, SkScalar h) { *this = {0, 0, w, h}; }
  void set(const SkIRect& r) { *this = Make(r); }
  // The bounds of the points; empty (all zero) for no points or a non-finite coordinate.
  bool setBoundsCheck(const SkPoint pts[], int count);
  // Drops the finiteness result, so a caller cannot tell bad coordinates from an empty set of
  // points.
  void setBounds(const SkPoint pts[], int count) { setBoundsCheck(pts, count); }
  // Accepts opposite corners in either order: (5, 1) and (2, 7) give {2, 1, 5, 7}.
  void set(const SkPoint& a, const SkPoint& b) {
    *this = {std::min(a.fX, b.fX), std::min(a.fY, b.fY), std::max(a.fX, b.fX), std::max(a.fY, b.fY)};
  }
  static SkRect MakeBounds(const SkPoint pts[], int count) {
    SkRect r;
    r.setBounds(pts, count);
    return r;
  }

  void offset(SkScalar dx, SkScalar dy) {
    fLeft += dx;
    fRight += dx;
    fTop += dy;
    fBottom += dy;
  }
  void offset(const SkPoint& d) { offset(d.fX, d.fY); }
  SkRect makeOffset(SkScalar dx, SkScalar dy) const { return {fLeft + dx, fTop + dy, fRight + dx, fBottom + dy}; }
  void offsetTo(SkScalar x, SkScalar y) {
    // The far edges move first, while fLeft and fTop still hold the old position needed for the
    // distance. Moving {2, 2, 6, 6} to (10, 10) makes the right edge 6 + 8 = 14.
    fRight += x - fLeft;
    fBottom += y - fTop;
    fLeft = x;
    fTop = y;
  }
  // The edges are not clamped when they cross; call isEmpty afterwards if the amounts may exceed
  // half the size.
  void inset(SkScalar dx, SkScalar dy) {
    fLeft += dx;
    fTop += dy;
    fRight -= dx;
    fBottom -= dy;
  }
  void outset(SkScalar dx, SkScalar dy) { inset(-dx, -dy); }
  SkRect makeInset(SkScalar dx, SkScalar dy) const { return {fLeft + dx, fTop + dy, fRight - dx, fBottom - dy}; }
  SkRect makeOutset(SkScalar dx, SkScalar dy) const { return makeInset(-dx, -dy); }
  SkRect makeSorted() const {
    return {std::min(fLeft, fRight), std::min(fTop, fBottom), std::max(fLeft, fRight), std::max(fTop, fBottom)};
  }
  void sort() { *this = makeSorted(); }

  bool intersect(const SkRect& r);
  bool intersect(SkScalar l, SkScalar t, SkScalar r, SkScalar b) { return intersect({l, t, r, b}); }
  bool intersects(const SkRect& r) const {
    SkRect t = *this;
    return t.intersect(r);
  }
  static bool Intersects(const SkRect& a, const SkRect& b) { return a.intersects(b); }
  // Grows to include r; an empty r changes nothing, an empty this becomes r.
  void join(const SkRect& r);
  // Goes through join, so an empty r is still ignored.
  void joinNonEmptyArg(const SkRect& r) { join(r); }
  // Takes the minimum and maximum without testing for emptiness, so a zero-width line still widens
  // the bounds, but an all-zero rectangle pulls in the origin.
  void joinPossiblyEmptyRect(const SkRect& r) {
    fLeft = std::min(fLeft, r.fLeft);
    fTop = std::min(fTop, r.fTop);
    fRight = std::max(fRight, r.fRight);
    fBottom = std::max(fBottom, r.fBottom);
  }
  // The left and top edges are inside, the right and bottom edges outside; an empty rectangle
  // therefore contains no point.
  bool contains(SkScalar x, SkScalar y) const { return x >= fLeft && x < fRight && y >= fTop && y < fBottom; }
  bool contains(const SkRect& r) const {
    return !r.isEmpty() && !isEmpty() && fLeft <= r.fLeft && fTop <= r.fTop && fRight >= r.fRight && fBottom >= r.fBottom;
  }

  SkIRect round() const {
    return {SkScalarRoundToInt(fLeft), SkScalarRoundToInt(fTop), SkScalarRoundToInt(fRight), SkScalarRoundToInt(fBottom)};
  }
  void round(SkIRect* dst) const { *dst = round(); }
  // The smallest integer rectangle that covers this one: {0.2, 0.2, 1.1, 1.1} becomes {0, 0, 2,
  // 2}, where round may cut off partly covered pixels.
  SkIRect roundOut() const {
    return {SkScalarFloorToInt(fLeft), SkScalarFloorToInt(fTop), SkScalarCeilToInt(fRight), SkScalarCeilToInt(fBottom)};
  }
  void roundOut(SkIRect* dst) const { *dst = roundOut(); }

  // The four corners, clockwise from the top left.
  void toQuad(SkPoint quad[4]) const {
    quad[0] = {fLeft, fTop};
    quad[1] = {fRight, fTop};
    quad[2] = {fRight, fBottom};
    quad[3] = {fLeft, fBottom};
  }

  friend bool operator==(const SkRect& a, const SkRect& b) {
    return a.fLeft == b.fLeft && a.fTop == b.fTop && a.fRight == b.fRight && a.fBottom == b.fBottom;
  }
  friend bool operator!=(const SkRect& a, const SkRect& b) { return !(a == b); }
};
