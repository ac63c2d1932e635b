/*
 * Builds, edits, measures and hit-tests paths kept as parallel lists of verbs, points and conic
 * weights. Each verb owns a fixed number of points, and RawIter walks the lists in step to rebuild
 * segments for bounds and for copying with a matrix. Drawing calls share lastMoveIndex_, which
 * tells whether a contour is open and where the next one begins. Shapes and arcs are assembled
 * from the basic verbs, with round parts stored as conics. Bounds are cached, so code that changes
 * points directly has to set boundsDirty_.
 */
#include "platform/gfx/geom/sk_path.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/gfx/geom/path_geometry.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The roots of a*t² + b*t + c in (0, 1).
int unitQuadRoots(double a, double b, double c, double roots[2]) {
  int n = 0;
  auto keep = [&](double t) {
    // The ends are left out because the callers add the segment's end points to the bounds
    // themselves.
    if (t > 0 && t < 1) roots[n++] = t;
  };
  // With almost no t² term the division by 2a would blow up, so the equation is solved as linear;
  // if b vanishes too there is no root.
  if (std::fabs(a) < 1e-12) {
    if (std::fabs(b) > 1e-12) keep(-c / b);
    return n;
  }
  double disc = b * b - 4 * a * c;
  if (disc < 0) return 0;
  double s = std::sqrt(disc);
  keep((-b + s) / (2 * a));
  keep((-b - s) / (2 * a));
  return n;
}

void growTo(SkRect* r, bool* any, SkPoint p) {
  // The first point replaces the rectangle instead of extending it, otherwise its initial contents
  // would be counted in the bounds.
  if (!*any) {
    *r = {p.fX, p.fY, p.fX, p.fY};
    *any = true;
    return;
  }
  r->fLeft = std::min(r->fLeft, p.fX);
  r->fTop = std::min(r->fTop, p.fY);
  r->fRight = std::max(r->fRight, p.fX);
  r->fBottom = std::max(r->fBottom, p.fY);
}

// Appends conic segments of the unit circle from angle a0 to a1 (radians, |a1 - a0| <= 2π),
// mapped through m, each at most a quarter turn.
void appendUnitArc(SkPath* path, double a0, double a1, const SkMatrix& m, const SkPoint* exactEnd) {
  // Huge radii or coordinates can leave no finite angle: the arc degenerates to
  // a straight line to its end.
  if (!std::isfinite(a0) || !std::isfinite(a1)) {
    if (exactEnd) path->lineTo(*exactEnd);
    return;
  }
  // A quarter turn per piece at most: 100° gives two pieces of 50° and a full circle four. The
  // 1e-9 slack stops rounding from splitting an exact 90° in two. The step is signed, so negative
  // sweeps work too.
  int n = std::max(1, int(std::ceil(std::fabs(a1 - a0) / (kPi / 2) - 1e-9)));
  double step = (a1 - a0) / n;
  // A conic whose weight is the cosine of half its angle traces a circular arc exactly; for a
  // quarter turn that is about 0.7071.
  double w = std::cos(step / 2);
  for (int i = 0; i < n; ++i) {
    double s = a0 + step * i, e = s + step, mid = (s + e) / 2;
    // The end tangents meet on the middle direction at distance 1/w from the centre, about 1.414
    // for a quarter turn.
    SkPoint ctrl = m.mapXY(SkScalar(std::cos(mid) / w), SkScalar(std::sin(mid) / w));
    // The last piece ends on the caller's own point when one is given, so rounding in the
    // trigonometry leaves no gap before the next segment.
    SkPoint end = (i == n - 1 && exactEnd) ? *exactEnd : m.mapXY(SkScalar(std::cos(e)), SkScalar(std::sin(e)));
    path->conicTo(ctrl, end, SkScalar(w));
  }
}

}  // namespace

SkPath SkPath::Rect(const SkRect& r, SkPathDirection dir, unsigned start) {
  // addRect() returns a reference to the temporary, and returning by value copies the path out
  // before that temporary dies. The factories below rely on the same.
  return SkPath().addRect(r, dir, start);
}
SkPath SkPath::Oval(const SkRect& r, SkPathDirection dir, unsigned start) {
  return SkPath().addOval(r, dir, start);
}
SkPath SkPath::Circle(SkScalar cx, SkScalar cy, SkScalar radius, SkPathDirection dir) {
  return SkPath().addCircle(cx, cy, radius, dir);
}
SkPath SkPath::RRect(const SkRRect& rr, SkPathDirection dir) { return SkPath().addRRect(rr, dir); }
SkPath SkPath::Line(SkPoint a, SkPoint b) { return SkPath().moveTo(a).lineTo(b); }
SkPath SkPath::Polygon(const SkPoint pts[], int count, bool isClosed, SkPathFillType ft) {
  SkPath p(ft);
  p.addPoly(pts, count, isClosed);
  return p;
}

bool SkPath::isFinite() const {
  // Weights need no check here, since conicTo() stores none that is not finite. A path without
  // points counts as finite.
  for (const SkPoint& p : points_)
    if (!p.isFinite()) return false;
  return true;
}

int SkPath::getPoints(SkPoint dst[], int max) const {
  // Copies at most max points but returns the full count, so a caller can ask with max 0 first and
  // size its buffer. A negative max copies nothing.
  int n = std::min(max, countPoints());
  std::copy_n(points_.begin(), std::max(n, 0), dst);
  return countPoints();
}

int SkPath::getVerbs(uint8_t dst[], int max) const {
  int n = std::min(max, countVerbs());
  std::copy_n(verbs_.begin(), std::max(n, 0), dst);
  return countVerbs();
}

// Gives the last stored point, which after close() is still the end of the last segment and not
// the contour's start: after M0 0 L10 0 Z it is (10, 0).
bool SkPath::getLastPt(SkPoint* lastPt) const {
  if (points_.empty()) {
    if (lastPt) *lastPt = {0, 0};
    return false;
  }
  if (lastPt) *lastPt = points_.back();
  return true;
}

void SkPath::setLastPt(SkScalar x, SkScalar y) {
  if (points_.empty()) {
    moveTo(x, y);
    return;
  }
  points_.back() = {x, y};
  boundsDirty_ = true;
}

bool SkPath::isLine(SkPoint line[2]) const {
  // Just a move and one line qualify; a trailing close or a further move makes the answer false.
  if (verbs_.size() != 2 || verbs_[0] != kMove_Verb || verbs_[1] != kLine_Verb) return false;
  if (line) line[0] = points_[0], line[1] = points_[1];
  return true;
}

bool SkPath::isRect(SkRect* rect) const {
  size_t nv = verbs_.size();
  if (nv < 4 || verbs_[0] != kMove_Verb) return false;
  size_t lines = 0;
  for (size_t i = 1; i < nv; ++i) {
    if (verbs_[i] == kLine_Verb)
      ++lines;
    else if (!(verbs_[i] == kClose_Verb && i == nv - 1))
      return false;
  }
  // Four sides come either as three lines and a close, or as four lines whose last point repeats
  // the first.
  if (lines < 3 || lines > 4) return false;
  std::vector<SkPoint> pts(points_.begin(), points_.begin() + 1 + long(lines));
  if (lines == 4 && pts[4] != pts[0]) return false;
  if (lines == 3 && verbs_.back() != kClose_Verb) return false;
  // The index wraps so that the closing side is tested too. Each side must be horizontal or
  // vertical and have some length.
  for (int i = 0; i < 4; ++i) {
    SkPoint a = pts[size_t(i)], b = pts[size_t((i + 1) % 4)];
    if (a.fX != b.fX && a.fY != b.fY) return false;
    if (a == b) return false;
  }
  SkRect r;
  r.setBounds(pts.data(), 4);
  if (r.isEmpty()) return false;
  for (const SkPoint& p : pts)
    if ((p.fX != r.fLeft && p.fX != r.fRight) || (p.fY != r.fTop && p.fY != r.fBottom)) return false;
  if (rect) *rect = r;
  return true;
}

SkPath& SkPath::reset() {
  // The fill type survives a reset; everything else returns to the state of a new path.
  SkPathFillType ft = fillType_;
  *this = SkPath();
  fillType_ = ft;
  return *this;
}

void SkPath::injectMoveToIfNeeded() {
  // lastMoveIndex_ holds three states: 0 or more is the point index of the open contour's move, -1
  // means no contour yet, and lower values encode the start of a closed contour as -index - 2.
  if (lastMoveIndex_ >= 0) return;
  SkPoint p{0, 0};
  // Drawing after a close resumes at that contour's start: index 3 was stored as -5, and 5 - 2
  // gives 3 back. With no contour yet the start is (0, 0).
  if (lastMoveIndex_ < -1) p = points_[size_t(-lastMoveIndex_ - 2)];
  moveTo(p);
}

SkPath& SkPath::moveTo(SkScalar x, SkScalar y) {
  // Consecutive moves collapse into the last one, so no contour consists of a move that another
  // move replaces.
  if (!verbs_.empty() && verbs_.back() == kMove_Verb) {
    points_.back() = {x, y};
    boundsDirty_ = true;
    lastMoveIndex_ = countPoints() - 1;
    return *this;
  }
  // Taken before the push, when the point count equals the index the new point will get.
  lastMoveIndex_ = countPoints();
  points_.push_back({x, y});
  addVerb(kMove_Verb);
  return *this;
}

SkPath& SkPath::rMoveTo(SkScalar dx, SkScalar dy) {
  SkPoint p;
  getLastPt(&p);
  return moveTo(p.fX + dx, p.fY + dy);
}

SkPath& SkPath::lineTo(SkScalar x, SkScalar y) {
  injectMoveToIfNeeded();
  points_.push_back({x, y});
  addVerb(kLine_Verb);
  return *this;
}

SkPath& SkPath::rLineTo(SkScalar dx, SkScalar dy) {
  // Must come before points_.back() is read: it guarantees that a point exists, and after a close
  // it makes the offset relative to the contour's start.
  injectMoveToIfNeeded();
  SkPoint p = points_.back();
  return lineTo(p.fX + dx, p.fY + dy);
}

SkPath& SkPath::quadTo(SkScalar x1, SkScalar y1, SkScalar x2, SkScalar y2) {
  injectMoveToIfNeeded();
  points_.push_back({x1, y1});
  points_.push_back({x2, y2});
  addVerb(kQuad_Verb);
  return *this;
}

SkPath& SkPath::rQuadTo(SkScalar dx1, SkScalar dy1, SkScalar dx2, SkScalar dy2) {
  injectMoveToIfNeeded();
  SkPoint p = points_.back();
  return quadTo(p.fX + dx1, p.fY + dy1, p.fX + dx2, p.fY + dy2);
}

SkPath& SkPath::conicTo(SkScalar x1, SkScalar y1, SkScalar x2, SkScalar y2, SkScalar w) {
  // Weight 1 is a quad; a non-positive or non-finite weight degenerates to a line.
  if (!(w > 0) || !std::isfinite(w)) return lineTo(x2, y2);
  if (w == 1) return quadTo(x1, y1, x2, y2);
  injectMoveToIfNeeded();
  points_.push_back({x1, y1});
  points_.push_back({x2, y2});
  // One weight per conic verb, in verb order; RawIter counts conics to find the matching entry, so
  // the lists must grow together.
  weights_.push_back(w);
  addVerb(kConic_Verb);
  return *this;
}

SkPath& SkPath::cubicTo(SkScalar x1, SkScalar y1, SkScalar x2, SkScalar y2, SkScalar x3, SkScalar y3) {
  injectMoveToIfNeeded();
  points_.push_back({x1, y1});
  points_.push_back({x2, y2});
  points_.push_back({x3, y3});
  addVerb(kCubic_Verb);
  return *this;
}

SkPath& SkPath::rCubicTo(SkScalar dx1, SkScalar dy1, SkScalar dx2, SkScalar dy2, SkScalar dx3, SkScalar dy3) {
  injectMoveToIfNeeded();
  SkPoint p = points_.back();
  return cubicTo(p.fX + dx1, p.fY + dy1, p.fX + dx2, p.fY + dy2, p.fX + dx3, p.fY + dy3);
}

SkPath& SkPath::close() {
  // Closing an empty path or closing twice adds no verb.
  if (!verbs_.empty() && verbs_.back() != kClose_Verb) addVerb(kClose_Verb);
  // The encoding keeps the start's index while marking the contour closed: 0 becomes -2. Negative
  // values are left alone, so a second close does not decode it again.
  if (lastMoveIndex_ >= 0) lastMoveIndex_ = -lastMoveIndex_ - 2;
  return *this;
}

// Turns SVG's end-point form of an arc into a centre, a start angle and a sweep, then draws it as
// part of a unit circle mapped onto the ellipse.
SkPath& SkPath::arcTo(SkScalar rxIn, SkScalar ryIn, SkScalar xAxisRotate, ArcSize largeArc,
                      SkPathDirection sweep, SkScalar x, SkScalar y) {
  injectMoveToIfNeeded();
  SkPoint src = points_.back(), end{x, y};
  double rx = std::fabs(double(rxIn)), ry = std::fabs(double(ryIn));
  // The negated tests catch NaN as well as zero. An arc that ends where it starts also becomes a
  // line, as no centre could be determined for it.
  if (!(rx > 0) || !(ry > 0) || src == end || !std::isfinite(rx) || !std::isfinite(ry)) return lineTo(end);

  double phi = double(xAxisRotate) * kPi / 180, cp = std::cos(phi), sp = std::sin(phi);
  // Half the vector from end to start, then rotated into the ellipse's own axes, where the centre
  // is easier to solve for.
  double hx = (double(src.fX) - end.fX) / 2, hy = (double(src.fY) - end.fY) / 2;
  double x1 = cp * hx + sp * hy, y1 = -sp * hx + cp * hy;
  // Radii too small to reach the end point grow just enough (SVG's out-of-range rule).
  double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
  if (lambda > 1) {
    // Radii of 5 across a chord of 20 give lambda = 100 / 25 = 4, so both double to 10 and the
    // centre falls on the chord's midpoint.
    double s = std::sqrt(lambda);
    rx *= s;
    ry *= s;
  }
  // A radius tiny beside the other (1e-45 against 5) grows the other past what a float holds: at
  // float's precision the radius is 0, and the arc the straight segment SVG draws for that.
  if (rx > std::numeric_limits<float>::max() || ry > std::numeric_limits<float>::max())
    return lineTo(end);
  double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
  double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
  // With radii that just reach, num should be 0 but rounding can make it slightly negative, and
  // sqrt would then return NaN.
  double coef = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0;
  // Two centres fit, one on each side of the chord, and the two flags choose. With radius 10 from
  // (0, 0) to (10, 10), a small clockwise arc keeps coef = 1 and centre (0, 10); a large one flips
  // it and gets (10, 0).
  if ((largeArc == kLarge_ArcSize) == (sweep == SkPathDirection::kCW)) coef = -coef;
  double cxp = coef * rx * y1 / ry, cyp = -coef * ry * x1 / rx;
  double cx = cp * cxp - sp * cyp + (double(src.fX) + end.fX) / 2;
  double cy = sp * cxp + cp * cyp + (double(src.fY) + end.fY) / 2;

  // Dividing by the radii gives angles on the unit circle, the form that appendUnitArc() expects.
  double theta1 = std::atan2((y1 - cyp) / ry, (x1 - cxp) / rx);
  double theta2 = std::atan2((-y1 - cyp) / ry, (-x1 - cxp) / rx);
  double dtheta = theta2 - theta1;
  // atan2 yields the difference in either direction, so a full turn is added where the sign
  // disagrees with the sweep. In the large arc above the angles are 180° and 90°, and -90° becomes
  // 270°.
  if (sweep == SkPathDirection::kCW && dtheta < 0) dtheta += 2 * kPi;
  if (sweep == SkPathDirection::kCCW && dtheta > 0) dtheta -= 2 * kPi;

  // The order matters: scale the unit circle to the radii, tilt it, then move it to the centre.
  // Rotating before scaling would skew the ellipse.
  SkMatrix m = SkMatrix::Scale(SkScalar(rx), SkScalar(ry));
  m.postRotate(xAxisRotate);
  m.postTranslate(SkScalar(cx), SkScalar(cy));
  appendUnitArc(this, theta1, theta1 + dtheta, m, &end);
  return *this;
}

SkPath& SkPath::rArcTo(SkScalar rx, SkScalar ry, SkScalar xAxisRotate, ArcSize largeArc,
                       SkPathDirection sweep, SkScalar dx, SkScalar dy) {
  SkPoint p;
  getLastPt(&p);
  return arcTo(rx, ry, xAxisRotate, largeArc, sweep, p.fX + dx, p.fY + dy);
}

SkPath& SkPath::arcTo(const SkRect& oval, SkScalar startAngle, SkScalar sweepAngle, bool forceMoveTo) {
  if (oval.width() < 0 || oval.height() < 0 || !std::isfinite(startAngle) || !std::isfinite(sweepAngle))
    return *this;
  // Limited to one turn either way, the range appendUnitArc() is written for.
  double sweep = std::clamp(double(sweepAngle), -360.0, 360.0) * kPi / 180;
  double a0 = double(startAngle) * kPi / 180;
  SkMatrix m = SkMatrix::Scale(oval.width() / 2, oval.height() / 2);
  m.postTranslate(oval.centerX(), oval.centerY());
  SkPoint start = m.mapXY(SkScalar(std::cos(a0)), SkScalar(std::sin(a0)));
  SkPoint last;
  // A new contour starts when asked for or when none is open. Otherwise the arc is joined by a
  // line, left out if the path already stands on the start point.
  if (forceMoveTo || lastMoveIndex_ < 0)
    moveTo(start);
  else if (!getLastPt(&last) || last != start)
    lineTo(start);
  if (sweep != 0) appendUnitArc(this, a0, a0 + sweep, m, nullptr);
  return *this;
}

SkPath& SkPath::addRect(const SkRect& r, SkPathDirection dir, unsigned start) {
  const SkPoint c[4] = {{r.fLeft, r.fTop}, {r.fRight, r.fTop}, {r.fRight, r.fBottom}, {r.fLeft, r.fBottom}};
  // Adding 3 modulo 4 steps one corner back: start 1 counter-clockwise visits corners 1, 0, 3, 2.
  int step = dir == SkPathDirection::kCW ? 1 : 3;
  int i = int(start % 4);
  moveTo(c[i]);
  for (int k = 0; k < 3; ++k) {
    i = (i + step) % 4;
    lineTo(c[i]);
  }
  // Three lines and a close: the fourth side is the close itself, a form that isRect() recognises.
  return close();
}

SkPath& SkPath::addOval(const SkRect& oval, SkPathDirection dir, unsigned start) {
  SkScalar cx = oval.centerX(), cy = oval.centerY();
  const SkPoint p[4] = {{cx, oval.fTop}, {oval.fRight, cy}, {cx, oval.fBottom}, {oval.fLeft, cy}};
  // corner[k] lies between point k and point k+1.
  const SkPoint corner[4] = {{oval.fRight, oval.fTop}, {oval.fRight, oval.fBottom},
                             {oval.fLeft, oval.fBottom}, {oval.fLeft, oval.fTop}};
  // The cosine of 45°, the weight that makes each conic an exact quarter of the ellipse.
  const SkScalar w = SkScalar(std::sqrt(0.5));
  int i = int(start % 4);
  moveTo(p[i]);
  for (int k = 0; k < 4; ++k) {
    if (dir == SkPathDirection::kCW) {
      int j = (i + 1) % 4;
      conicTo(corner[i], p[j], w);
      i = j;
    } else {
      // Going backwards, the quarter between points j and i has its control at corner[j]: from the
      // right point (1) to the top (0) that is corner[0], the top right.
      int j = (i + 3) % 4;
      conicTo(corner[j], p[j], w);
      i = j;
    }
  }
  return close();
}

SkPath& SkPath::addCircle(SkScalar x, SkScalar y, SkScalar radius, SkPathDirection dir) {
  // A zero, negative or NaN radius adds nothing.
  if (radius > 0) addOval({x - radius, y - radius, x + radius, y + radius}, dir);
  return *this;
}

SkPath& SkPath::addRRect(const SkRRect& rrect, SkPathDirection dir) {
  // Point 6 clockwise and point 7 counter-clockwise both make the left edge the first segment.
  return addRRect(rrect, dir, dir == SkPathDirection::kCW ? 6 : 7);
}

SkPath& SkPath::addRRect(const SkRRect& rrect, SkPathDirection dir, unsigned start) {
  if (rrect.isEmpty()) return *this;
  const SkRect& r = rrect.rect();
  // The eight start points are folded onto four corners: 7 and 0, beside the top left corner, give
  // (7 + 1) / 2 % 4 = 0 and 1 / 2 = 0.
  if (rrect.isRect()) return addRect(r, dir, (start + 1) / 2 % 4);
  // An oval has no edges left, so both ends of each edge fold onto one side's midpoint: 6 and 7
  // give 3, the left.
  if (rrect.isOval()) return addOval(r, dir, start / 2 % 4);
  SkVector rad = rrect.getSimpleRadii();
  const SkPoint p[8] = {{r.fLeft + rad.fX, r.fTop},     {r.fRight - rad.fX, r.fTop},
                        {r.fRight, r.fTop + rad.fY},    {r.fRight, r.fBottom - rad.fY},
                        {r.fRight - rad.fX, r.fBottom}, {r.fLeft + rad.fX, r.fBottom},
                        {r.fLeft, r.fBottom - rad.fY},  {r.fLeft, r.fTop + rad.fY}};
  // The segment from point k to k+1 is an edge for even k and a corner for odd k.
  const SkPoint corner[8] = {{}, {r.fRight, r.fTop}, {}, {r.fRight, r.fBottom},
                             {}, {r.fLeft, r.fBottom}, {}, {r.fLeft, r.fTop}};
  const SkScalar w = SkScalar(std::sqrt(0.5));
  int i = int(start % 8);
  moveTo(p[i]);
  for (int n = 0; n < 8; ++n) {
    int j = dir == SkPathDirection::kCW ? (i + 1) % 8 : (i + 7) % 8;
    // Segments are numbered by their lower clockwise end, so going backwards from i to j the
    // segment is j.
    int seg = dir == SkPathDirection::kCW ? i : j;
    if (seg % 2 == 0) {
      // If the final segment is an edge it leads back to the start, and close() draws it, so no
      // duplicate line is stored.
      if (n < 7 || p[j] != p[int(start % 8)]) lineTo(p[j]);
    } else {
      conicTo(corner[seg], p[j], w);
    }
    i = j;
  }
  return close();
}

SkPath& SkPath::addPoly(const SkPoint pts[], int count, bool closeIt) {
  if (count <= 0 || !pts) return *this;
  moveTo(pts[0]);
  for (int i = 1; i < count; ++i) lineTo(pts[i]);
  if (closeIt) close();
  return *this;
}

SkPath& SkPath::addPath(const SkPath& srcIn, const SkMatrix& matrix, AddPathMode mode) {
  const SkPath src = srcIn;  // the source may be this path
  RawIter iter(src);
  SkPoint pts[4];
  bool first = true;
  for (Verb v; (v = iter.next(pts)) != kDone_Verb;) {
    switch (v) {
      case kMove_Verb: {
        SkPoint p = matrix.mapPoint(pts[0]);
        // Extending affects the very first move alone, and just when this path has an open
        // contour; later contours of the source still start on their own.
        if (first && mode == kExtend_AddPathMode && lastMoveIndex_ >= 0)
          lineTo(p);
        else
          moveTo(p);
        break;
      }
      case kLine_Verb:
        lineTo(matrix.mapPoint(pts[1]));
        break;
      case kQuad_Verb:
        quadTo(matrix.mapPoint(pts[1]), matrix.mapPoint(pts[2]));
        break;
      case kConic_Verb:
        conicTo(matrix.mapPoint(pts[1]), matrix.mapPoint(pts[2]), iter.conicWeight());
        break;
      case kCubic_Verb:
        cubicTo(matrix.mapPoint(pts[1]), matrix.mapPoint(pts[2]), matrix.mapPoint(pts[3]));
        break;
      case kClose_Verb:
        close();
        break;
      default:
        break;
    }
    first = false;
  }
  return *this;
}

void SkPath::offset(SkScalar dx, SkScalar dy, SkPath* dst) const { transform(SkMatrix::Translate(dx, dy), dst); }

void SkPath::transform(const SkMatrix& matrix, SkPath* dst) const {
  if (!dst) return;
  // dst may be this path, in which case the points are mapped in place. Verbs and weights are
  // carried over unchanged.
  if (dst != this) *dst = *this;
  matrix.mapPoints(dst->points_.data(), int(dst->points_.size()));
  dst->boundsDirty_ = true;
}

const SkRect& SkPath::getBounds() const {
  // These are the bounds of all stored points, control points included, so they can be larger than
  // the drawn curve. The method is const yet writes the cache, so threads sharing a path have to
  // synchronise.
  if (boundsDirty_) {
    bounds_.setBounds(points_.data(), countPoints());
    boundsDirty_ = false;
  }
  return bounds_;
}

SkRect SkPath::computeTightBounds() const {
  SkRect r;
  bool any = false;
  RawIter iter(*this);
  SkPoint p[4];
  for (Verb v; (v = iter.next(p)) != kDone_Verb;) {
    switch (v) {
      case kMove_Verb:
        growTo(&r, &any, p[0]);
        break;
      case kLine_Verb:
        // Adding the end is enough, as the segment's start was already added by the verb before
        // it.
        growTo(&r, &any, p[1]);
        break;
      case kQuad_Verb: {
        growTo(&r, &any, p[2]);
        for (int axis = 0; axis < 2; ++axis) {
          auto c = [&](int i) { return double(axis ? p[i].fY : p[i].fX); };
          double roots[2];
          // A quad's derivative is linear, so a is 0. For y values 0, 10, 0 it is -40t + 20, whose
          // root t = 0.5 is the curve's peak.
          int n = unitQuadRoots(0, 2 * (c(0) - 2 * c(1) + c(2)), 2 * (c(1) - c(0)), roots);
          for (int k = 0; k < n; ++k) growTo(&r, &any, gfx::evalQuad(p, SkScalar(roots[k])));
        }
        break;
      }
      case kCubic_Verb: {
        growTo(&r, &any, p[3]);
        for (int axis = 0; axis < 2; ++axis) {
          auto c = [&](int i) { return double(axis ? p[i].fY : p[i].fX); };
          // The coefficients of the cubic's derivative divided by 3, which leaves the roots
          // unchanged. Values 0, 10, 10, 0 give a = 0, b = -20, cc = 10 and the turn at t = 0.5.
          double a = -c(0) + 3 * c(1) - 3 * c(2) + c(3), b = 2 * (c(0) - 2 * c(1) + c(2)), cc = c(1) - c(0);
          double roots[2];
          int n = unitQuadRoots(a, b, cc, roots);
          for (int k = 0; k < n; ++k) growTo(&r, &any, gfx::evalCubic(p, SkScalar(roots[k])));
        }
        break;
      }
      case kConic_Verb: {
        growTo(&r, &any, p[2]);
        SkScalar w = iter.conicWeight();
        // Extremes where the derivative changes sign, found by bisection on a fine grid.
        for (int axis = 0; axis < 2; ++axis) {
          auto at = [&](double t) {
            SkPoint q = gfx::evalConic(p, w, SkScalar(t));
            return double(axis ? q.fY : q.fX);
          };
          // A central difference, with t held inside 0 to 1 so that it becomes one-sided at the
          // ends. Just its sign is used.
          auto slope = [&](double t) { return at(std::min(1.0, t + 1e-5)) - at(std::max(0.0, t - 1e-5)); };
          constexpr int kSteps = 32;
          for (int i = 0; i < kSteps; ++i) {
            double lo = double(i) / kSteps, hi = double(i + 1) / kSteps;
            double slo = slope(lo), shi = slope(hi);
            // No sign change between the ends of this step, so there is nothing to bisect.
            if ((slo > 0) == (shi > 0)) continue;
            for (int it = 0; it < 40; ++it) {
              double mid = (lo + hi) / 2;
              // Keeps the sign change between lo and hi; 40 halvings narrow the step far below
              // float precision.
              if ((slope(mid) > 0) == (slo > 0))
                lo = mid;
              else
                hi = mid;
            }
            growTo(&r, &any, gfx::evalConic(p, w, SkScalar((lo + hi) / 2)));
          }
        }
        break;
      }
      default:
        break;
    }
  }
  // The flag tells a path without segments from one whose bounds are a single point.
  return any ? r : SkRect::MakeEmpty();
}

bool SkPath::contains(SkScalar x, SkScalar y) const {
  bool inverse = isInverseFillType();
  if (isEmpty()) return inverse;
  const SkRect& b = getBounds();
  // A quick rejection: the curves lie within the bounds of their control points. Written as a
  // negation so that a NaN coordinate counts as outside.
  if (!(x >= b.fLeft && x <= b.fRight && y >= b.fTop && y <= b.fBottom)) return inverse;
  int winding = 0;
  for (const gfx::Polyline& line : gfx::flattenPath(*this, 0.05f)) {
    size_t n = line.points.size();
    for (size_t i = 0; i < n; ++i) {
      // The wrap to the first point closes open contours too, as filling does.
      SkPoint a = line.points[i], c = line.points[(i + 1) % n];
      double cross = (double(c.fX) - a.fX) * (double(y) - a.fY) - (double(x) - a.fX) * (double(c.fY) - a.fY);
      double len = std::hypot(double(c.fX) - a.fX, double(c.fY) - a.fY);
      bool within = x >= std::min(a.fX, c.fX) && x <= std::max(a.fX, c.fX) && y >= std::min(a.fY, c.fY) &&
                    y <= std::max(a.fY, c.fY);
      // A point on an edge counts as part of the shape, within a small tolerance that grows with
      // the edge's length because cross does too.
      if (within && std::fabs(cross) <= 1e-5 * std::max(1.0, len)) return !inverse;
      // Counts edges to the right of the point, downward ones as +1 and upward ones as -1.
      // Including one end of each edge and excluding the other counts a shared vertex once. For
      // (5, 5) and an edge from (10, 0) to (10, 10), cross is 50 and the winding rises.
      if (a.fY <= y) {
        if (c.fY > y && cross > 0) ++winding;
      } else if (c.fY <= y && cross < 0) {
        --winding;
      }
    }
  }
  // Two turns in the same direction give 2, which is outside by the even-odd rule and inside by
  // the winding rule.
  bool in = SkPathFillType_IsEvenOdd(fillType_) ? (winding & 1) != 0 : winding != 0;
  return in != inverse;
}

SkPath::Verb SkPath::RawIter::peek() const {
  if (!path_ || verb_ >= path_->verbs_.size()) return kDone_Verb;
  return Verb(path_->verbs_[verb_]);
}

SkPath::Verb SkPath::RawIter::next(SkPoint pts[4]) {
  if (!path_ || verb_ >= path_->verbs_.size()) return kDone_Verb;
  Verb v = Verb(path_->verbs_[verb_++]);
  const auto& P = path_->points_;
  // The point before the current segment is the last one consumed, since segments share their
  // joints and store them once.
  auto prev = [&] { return pt_ > 0 ? P[pt_ - 1] : SkPoint{}; };
  switch (v) {
    case kMove_Verb:
      pts[0] = P[pt_++];
      break;
    case kLine_Verb:
      pts[0] = prev();
      pts[1] = P[pt_++];
      break;
    case kConic_Verb:
      // Advanced before returning, so conicWeight() called after next() belongs to this conic.
      ++weight_;
      [[fallthrough]];
    case kQuad_Verb:
      pts[0] = prev();
      pts[1] = P[pt_++];
      pts[2] = P[pt_++];
      break;
    case kCubic_Verb:
      pts[0] = prev();
      pts[1] = P[pt_++];
      pts[2] = P[pt_++];
      pts[3] = P[pt_++];
      break;
    case kClose_Verb:
      // Consumes no point and reports where the contour ended, not the start it returns to.
      pts[0] = prev();
      break;
    default:
      break;
  }
  return v;
}

bool operator==(const SkPath& a, const SkPath& b) {
  // Compares the stored description, not the area covered: the same rectangle begun at another
  // corner is unequal. Cached bounds play no part.
  return a.fillType_ == b.fillType_ && a.verbs_ == b.verbs_ && a.points_ == b.points_ && a.weights_ == b.weights_;
}
