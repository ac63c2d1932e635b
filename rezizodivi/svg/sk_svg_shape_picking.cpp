/*
 * Answers the pointer and selection queries of the shapes: whether a point hits one, whether one
 * lies wholly inside a selection rectangle, and where a prompt belongs. Points and rectangles are
 * in canvas coordinates, the same as the cached geometry they are compared with. A hit test runs
 * from cheap to costly: the shape's state, its bounding box, its filled area, then its stroke. The
 * length context is ignored except by some of the promptPosition functions, which resolve the
 * lengths and apply the shape's transform.
 */
#include <cmath>

#include "rezizodivi/api/config_attrs.h"
#include "rezizodivi/svg/sk_svg_length_context.h"
#include "rezizodivi/svg/sk_svg_shape.h"

namespace {

using LT = SkSVGLengthContext::LengthType;

// Slack added around a stroke so that thin ones can be hit. It is read from the configuration at
// each call, so a new value needs no redraw where it is used directly.
float margin() { return Singleton<rodezi::ConfigAttrs>::instance()->PickShapeMargin; }
bool debugPick() { return Singleton<rodezi::ConfigAttrs>::instance()->DebugPickShape; }

// The left and top edges belong to the box, the right and bottom ones do not: for a box from 0 to
// 10, x = 0 is in and x = 10 is out. An empty box holds no point.
bool insideHalfOpen(const SkRect& b, SkPoint p) {
  return b.fLeft <= p.fX && p.fX < b.fRight && b.fTop <= p.fY && p.fY < b.fBottom;
}

// Shared edges count as contained. Both boxes need a positive width and height, so a shape whose
// box is still empty is not selected by any rectangle.
bool containedIn(const SkRect& b, const SkRect& s) {
  return b.fRight > b.fLeft && b.fBottom > b.fTop && s.fRight > s.fLeft && s.fBottom > s.fTop &&
         s.fLeft <= b.fLeft && s.fRight >= b.fRight && s.fTop <= b.fTop && s.fBottom >= b.fBottom;
}

SkPoint topLeft(const SkRect& r) { return {r.fLeft, r.fTop}; }

}  // namespace

bool SkSVGShape::pickable() const {
  const auto& p = presentationAttributes();
  // isValue() has to come first, since the property may hold no value to look at. An unset
  // visibility or display does not stop a pick.
  bool hidden = p.fVisibility.isValue() && p.fVisibility->type() == SkSVGVisibility::Type::kHidden;
  bool none = p.fDisplay.isValue() && *p.fDisplay == SkSVGDisplay::kNone;
  return !hidden && !none;
}

bool SkSVGShape::filled() const {
  const auto& f = presentationAttributes().fFill;
  return f.isValue() && f->type() != SkSVGPaint::Type::kNone;
}

// ---- circle

SkRect SkSVGCircle::canvasCoordsBBox() {
  return SkRect::MakeXYWH(center_.fX - radius_, center_.fY - radius_, 2 * radius_, 2 * radius_);
}

bool SkSVGCircle::isMouseTarget(const SkSVGLengthContext&, SkPoint p) {
  if (!cacheValid_ || !pickable() || !insideHalfOpen(canvasCoordsBBox(), p)) return false;
  SkScalar d = SkPoint::Distance(p, center_);
  if (filled() && d <= radius_) return true;
  SkScalar sw;
  // The stroke is a band around the circle's edge. With radius 10, stroke width 2 and margin 3, a
  // point 6 from the centre is 4 off the edge and hits, while one 4 from the centre is 6 off and
  // misses.
  return strokeOf(&sw) && std::fabs(d - radius_) <= sw + margin();
}

bool SkSVGCircle::isContainedInBBox(const SkSVGLengthContext&, SkRect s) { return containedIn(canvasCoordsBBox(), s); }
std::vector<SkPoint> SkSVGCircle::canvasCoordsOutline(const SkSVGLengthContext&) { return outline_; }

SkPoint SkSVGCircle::promptPosition(const SkSVGLengthContext& lctx) {
  // (0, 0) stands for "nothing to place a prompt at" here and in the other promptPosition
  // functions.
  if (r_.value() <= 0) return {0, 0};
  if (nonScalingStroke()) return {center_.fX - radius_, center_.fY - radius_};
  SkScalar cx = lctx.resolve(cx_, LT::kHorizontal), cy = lctx.resolve(cy_, LT::kVertical);
  SkScalar r = lctx.resolve(r_, LT::kOther);
  // The corner of the untransformed box is mapped, so under a rotation this is where that corner
  // lands, not the top left of the rotated shape's bounds.
  return getTransform().mapXY(cx - r, cy - r);
}

// ---- ellipse

SkRect SkSVGEllipse::canvasCoordsBBox() { return bounds_; }

bool SkSVGEllipse::isMouseTarget(const SkSVGLengthContext&, SkPoint p) {
  if (!cacheValid_ || !pickable() || !insideHalfOpen(bounds_, p)) return false;
  SkVector d = p - center_;
  // The point in the ellipse's own frame: its distances from the centre along the two axes, which
  // makes any rotation drop out of the tests below.
  SkPoint u{SkPoint::DotProduct(d, xAxis_), SkPoint::DotProduct(d, yAxis_)};
  if (debugPick()) {
    pickVectors_[0] = xAxis_ * u.fX;
    pickVectors_[1] = yAxis_ * u.fY;
  }
  // At most 1 means inside or on the edge. For radii 10 and 5, u = (6, 4) gives 0.36 + 0.64 = 1,
  // exactly on it. Radii must not be 0, which is why each use checks them first.
  auto inside = [&](SkScalar rx, SkScalar ry) { return u.fX * u.fX / (rx * rx) + u.fY * u.fY / (ry * ry); };
  if (filled() && crx_ > 0 && cry_ > 0 && inside(crx_, cry_) <= 1) return true;
  SkScalar sw;
  if (!strokeOf(&sw)) return false;
  SkScalar t = (sw + margin()) * 0.5f;
  // The stroke is tested as a ring t wide on each side. With width 2 and margin 4, t is 3, so
  // radii 10 and 5 give a hole of 7 by 2 and an outer edge of 13 by 8. When a hole radius is not
  // positive there is no hole and the outer edge decides alone.
  if (crx_ - t > 0 && cry_ - t > 0 && inside(crx_ - t, cry_ - t) < 1) return false;
  // The radii are squared in the test, so a negative one would pass for a valid one without this
  // check.
  if (crx_ + t <= 0 || cry_ + t <= 0) return false;
  return inside(crx_ + t, cry_ + t) <= 1;
}

bool SkSVGEllipse::isContainedInBBox(const SkSVGLengthContext&, SkRect s) { return containedIn(bounds_, s); }
std::vector<SkPoint> SkSVGEllipse::canvasCoordsOutline(const SkSVGLengthContext&) { return outline_; }

SkPoint SkSVGEllipse::promptPosition(const SkSVGLengthContext& lctx) {
  if (rx_.value() <= 0 || ry_.value() <= 0) return {0, 0};
  if (nonScalingStroke()) return topLeft(bounds_);
  SkScalar cx = lctx.resolve(cx_, LT::kHorizontal), cy = lctx.resolve(cy_, LT::kVertical);
  SkScalar rx = lctx.resolve(rx_, LT::kHorizontal), ry = lctx.resolve(ry_, LT::kVertical);
  return getTransform().mapXY(cx - rx, cy - ry);
}

// ---- line

SkRect SkSVGLine::canvasCoordsBBox() { return bounds_; }

bool SkSVGLine::isMouseTarget(const SkSVGLengthContext&, SkPoint p) {
  // The last refresh is used even when the cache is invalid: a changed line picks where it
  // was drawn until it is drawn again.
  SkScalar sw;
  if (!pickable() || !insideHalfOpen(bounds_, p) || !strokeOf(&sw)) return false;
  // n is at right angles to the line, so the dot product below is the distance to the endless line
  // through both ends. The bounds check above is what keeps hits near the segment itself.
  SkVector n{-(end_.fY - start_.fY), end_.fX - start_.fX};
  // With both ends equal n becomes (0, 0), the distance is 0, and the bounds check alone has
  // decided.
  n.normalize();
  SkScalar d = std::fabs(SkPoint::DotProduct(p - start_, n));
  if (debugPick()) pickVector_ = n * d;
  // Half the stroke width, rounded up, plus the slack: a width of 3 reaches 2 units and the margin
  // to each side.
  return d <= std::ceil(sw * 0.5f) + margin();
}

bool SkSVGLine::isContainedInBBox(const SkSVGLengthContext&, SkRect s) { return containedIn(bounds_, s); }

std::vector<SkPoint> SkSVGLine::canvasCoordsOutline(const SkSVGLengthContext&) {
  // The midpoint comes last: ends (0, 0) and (10, 4) add (5, 2).
  return {start_, end_, {(start_.fX + end_.fX) / 2, (start_.fY + end_.fY) / 2}};
}

SkPoint SkSVGLine::promptPosition(const SkSVGLengthContext&) {
  if (x1_ == x2_ && y1_ == y2_) return {0, 0};
  // Already in canvas coordinates, so no transform is applied here.
  return start_;
}

// ---- rect

SkRect SkSVGRect::canvasCoordsBBox() { return path_.getBounds(); }

bool SkSVGRect::isMouseTarget(const SkSVGLengthContext&, SkPoint p) {
  if (!cacheValid_ || !pickable() || !insideHalfOpen(path_.getBounds(), p)) return false;
  if (filled() && path_.contains(p.fX, p.fY)) return true;
  // Needed as an output argument; the width itself plays no part, because pick_ is tested as it
  // stands.
  SkScalar sw;
  return strokeOf(&sw) && pick_.contains(p.fX, p.fY);
}

bool SkSVGRect::isContainedInBBox(const SkSVGLengthContext&, SkRect s) { return containedIn(path_.getBounds(), s); }
std::vector<SkPoint> SkSVGRect::canvasCoordsOutline(const SkSVGLengthContext&) { return outline_; }

SkPoint SkSVGRect::promptPosition(const SkSVGLengthContext& lctx) {
  if (width_.value() <= 0 || height_.value() <= 0) return {0, 0};
  return getTransform().mapXY(lctx.resolve(x_, LT::kHorizontal), lctx.resolve(y_, LT::kVertical));
}

// ---- path

SkRect SkSVGPath::canvasCoordsBBox() { return pick_.isEmpty() ? canvasPath_.getBounds() : pick_.getBounds(); }

bool SkSVGPath::isMouseTarget(const SkSVGLengthContext&, SkPoint p) {
  // The box is that of pick_ when there is one, so the area tested last is not cut off by the
  // bounds of the path alone.
  if (!cacheValid_ || !pickable() || !insideHalfOpen(canvasCoordsBBox(), p)) return false;
  // The area a freehand stroke encloses picks it, filled or not.
  return canvasPath_.contains(p.fX, p.fY) || pick_.contains(p.fX, p.fY);
}

bool SkSVGPath::isContainedInBBox(const SkSVGLengthContext&, SkRect s) { return containedIn(canvasCoordsBBox(), s); }
std::vector<SkPoint> SkSVGPath::canvasCoordsOutline(const SkSVGLengthContext&) { return outline_; }

SkPoint SkSVGPath::promptPosition(const SkSVGLengthContext&) {
  if (path_.isEmpty()) return {0, 0};
  // Under an identity transform both paths share their coordinates, so path_ serves even before
  // the cache has been filled.
  if (nonScalingStroke() && !getTransform().isIdentity()) return canvasPath_.getPoint(0);
  return path_.getPoint(0);
}

// ---- polygon and polyline

SkRect SkSVGPoly::canvasCoordsBBox() { return canvasPath_.getBounds(); }

bool SkSVGPoly::isMouseTarget(const SkSVGLengthContext&, SkPoint p) {
  if (!cacheValid_ || !pickable() || !insideHalfOpen(canvasPath_.getBounds(), p)) return false;
  if (filled() && canvasPath_.contains(p.fX, p.fY)) return true;
  SkScalar sw;
  return strokeOf(&sw) && pick_.contains(p.fX, p.fY);
}

bool SkSVGPoly::isContainedInBBox(const SkSVGLengthContext&, SkRect s) {
  return containedIn(canvasPath_.getBounds(), s);
}
std::vector<SkPoint> SkSVGPoly::canvasCoordsOutline(const SkSVGLengthContext&) { return outline_; }

SkPoint SkSVGPoly::promptPosition(const SkSVGLengthContext&) {
  if (path_.isEmpty()) return {0, 0};
  // The corner of the bounds, which need not be one of the points.
  return topLeft(nonScalingStroke() ? canvasPath_.getBounds() : path_.getBounds());
}
