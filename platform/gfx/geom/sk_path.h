#pragma once
// Paths: contours of lines, quadratic, conic and cubic Béziers, with a fill rule.
#include <vector>

#include "platform/gfx/geom/sk_matrix.h"
#include "platform/gfx/geom/sk_path_types.h"
#include "platform/gfx/geom/sk_rrect.h"

class SkPath {
 public:
  enum Verb { kMove_Verb, kLine_Verb, kQuad_Verb, kConic_Verb, kCubic_Verb, kClose_Verb, kDone_Verb };
  enum ArcSize { kSmall_ArcSize, kLarge_ArcSize };
  enum AddPathMode { kAppend_AddPathMode, kExtend_AddPathMode };

  SkPath() = default;
  explicit SkPath(SkPathFillType ft) : fillType_(ft) {}

  static SkPath Rect(const SkRect& r, SkPathDirection dir = SkPathDirection::kCW, unsigned start = 0);
  static SkPath Oval(const SkRect& r, SkPathDirection dir = SkPathDirection::kCW, unsigned start = 1);
  static SkPath Circle(SkScalar cx, SkScalar cy, SkScalar radius, SkPathDirection dir = SkPathDirection::kCW);
  static SkPath RRect(const SkRRect& rr, SkPathDirection dir = SkPathDirection::kCW);
  static SkPath Line(SkPoint a, SkPoint b);
  static SkPath Polygon(const SkPoint pts[], int count, bool isClosed,
                        SkPathFillType ft = SkPathFillType::kWinding);

  SkPathFillType getFillType() const { return fillType_; }
  void setFillType(SkPathFillType ft) { fillType_ = ft; }
  bool isInverseFillType() const { return SkPathFillType_IsInverse(fillType_); }
  void toggleInverseFillType() { fillType_ = SkPathFillType(int(fillType_) ^ 2); }

  bool isEmpty() const { return verbs_.empty(); }
  bool isFinite() const;
  int countPoints() const { return int(points_.size()); }
  int countVerbs() const { return int(verbs_.size()); }
  SkPoint getPoint(int index) const { return index >= 0 && index < countPoints() ? points_[size_t(index)] : SkPoint{}; }
  int getPoints(SkPoint dst[], int max) const;
  int getVerbs(uint8_t dst[], int max) const;
  // False (and (0, 0)) for an empty path.
  bool getLastPt(SkPoint* lastPt) const;
  void setLastPt(SkScalar x, SkScalar y);
  const std::vector<SkPoint>& points() const { return points_; }
  const std::vector<uint8_t>& verbs() const { return verbs_; }
  const std::vector<SkScalar>& conicWeights() const { return weights_; }
  bool isLine(SkPoint line[2]) const;
  // True when the path is one closed axis-aligned rectangle (as addRect makes it).
  bool isRect(SkRect* rect) const;

  SkPath& reset();
  SkPath& rewind() { return reset(); }

  SkPath& moveTo(SkScalar x, SkScalar y);
  SkPath& moveTo(SkPoint p) { return moveTo(p.fX, p.fY); }
  SkPath& rMoveTo(SkScalar dx, SkScalar dy);
  SkPath& lineTo(SkScalar x, SkScalar y);
  SkPath& lineTo(SkPoint p) { return lineTo(p.fX, p.fY); }
  SkPath& rLineTo(SkScalar dx, SkScalar dy);
  SkPath& quadTo(SkScalar x1, SkScalar y1, SkScalar x2, SkScalar y2);
  SkPath& quadTo(SkPoint p1, SkPoint p2) { return quadTo(p1.fX, p1.fY, p2.fX, p2.fY); }
  SkPath& rQuadTo(SkScalar dx1, SkScalar dy1, SkScalar dx2, SkScalar dy2);
  SkPath& conicTo(SkScalar x1, SkScalar y1, SkScalar x2, SkScalar y2, SkScalar w);
  SkPath& conicTo(SkPoint p1, SkPoint p2, SkScalar w) { return conicTo(p1.fX, p1.fY, p2.fX, p2.fY, w); }
  SkPath& cubicTo(SkScalar x1, SkScalar y1, SkScalar x2, SkScalar y2, SkScalar x3, SkScalar y3);
  SkPath& cubicTo(SkPoint p1, SkPoint p2, SkPoint p3) {
    return cubicTo(p1.fX, p1.fY, p2.fX, p2.fY, p3.fX, p3.fY);
  }
  SkPath& rCubicTo(SkScalar dx1, SkScalar dy1, SkScalar dx2, SkScalar dy2, SkScalar dx3, SkScalar dy3);
  // The SVG elliptical arc from the last point to (x, y). A zero radius or an arc that ends
  // where it starts gives a line.
  SkPath& arcTo(SkScalar rx, SkScalar ry, SkScalar xAxisRotate, ArcSize largeArc, SkPathDirection sweep,
                SkScalar x, SkScalar y);
  SkPath& rArcTo(SkScalar rx, SkScalar ry, SkScalar xAxisRotate, ArcSize largeArc, SkPathDirection sweep,
                 SkScalar dx, SkScalar dy);
  // An arc of the oval from startAngle sweeping sweepAngle degrees (clockwise positive);
  // forceMoveTo starts a new contour, otherwise a line joins the arc to the last point.
  SkPath& arcTo(const SkRect& oval, SkScalar startAngle, SkScalar sweepAngle, bool forceMoveTo);
  SkPath& addArc(const SkRect& oval, SkScalar startAngle, SkScalar sweepAngle) {
    return arcTo(oval, startAngle, sweepAngle, true);
  }
  SkPath& close();

  // Start indices: rectangle corners clockwise from the top left; oval points top, right,
  // bottom, left; rounded-rectangle points clockwise from the left end of the top edge.
  SkPath& addRect(const SkRect& rect, SkPathDirection dir = SkPathDirection::kCW, unsigned start = 0);
  SkPath& addRect(SkScalar l, SkScalar t, SkScalar r, SkScalar b, SkPathDirection dir = SkPathDirection::kCW) {
    return addRect({l, t, r, b}, dir);
  }
  SkPath& addOval(const SkRect& oval, SkPathDirection dir = SkPathDirection::kCW) { return addOval(oval, dir, 1); }
  SkPath& addOval(const SkRect& oval, SkPathDirection dir, unsigned start);
  SkPath& addCircle(SkScalar x, SkScalar y, SkScalar radius, SkPathDirection dir = SkPathDirection::kCW);
  SkPath& addRRect(const SkRRect& rrect, SkPathDirection dir = SkPathDirection::kCW);
  SkPath& addRRect(const SkRRect& rrect, SkPathDirection dir, unsigned start);
  SkPath& addRoundRect(const SkRect& rect, SkScalar rx, SkScalar ry, SkPathDirection dir = SkPathDirection::kCW) {
    return addRRect(SkRRect::MakeRectXY(rect, rx, ry), dir);
  }
  SkPath& addPoly(const SkPoint pts[], int count, bool close);
  SkPath& addPath(const SkPath& src, SkScalar dx, SkScalar dy, AddPathMode mode = kAppend_AddPathMode) {
    return addPath(src, SkMatrix::Translate(dx, dy), mode);
  }
  SkPath& addPath(const SkPath& src, AddPathMode mode = kAppend_AddPathMode) {
    return addPath(src, SkMatrix::I(), mode);
  }
  SkPath& addPath(const SkPath& src, const SkMatrix& matrix, AddPathMode mode = kAppend_AddPathMode);

  void offset(SkScalar dx, SkScalar dy, SkPath* dst = nullptr) const;
  void offset(SkScalar dx, SkScalar dy) { offset(dx, dy, this); }
  void transform(const SkMatrix& matrix, SkPath* dst) const;
  void transform(const SkMatrix& matrix) { transform(matrix, this); }
  SkPath makeTransform(const SkMatrix& m) const {
    SkPath p;
    transform(m, &p);
    return p;
  }

  // The bounds of every point, control points included; empty for an empty path.
  const SkRect& getBounds() const;
  // The bounds of the curves themselves.
  SkRect computeTightBounds() const;
  // Whether (x, y) is inside under the fill rule; points on an edge count as inside.
  bool contains(SkScalar x, SkScalar y) const;

  // Walks the verbs with the points each one needs: a move gives 1 point, a line 2, a quad
  // and a conic 3, a cubic 4 (the first being the previous end), a close none.
  class RawIter {
   public:
    RawIter() = default;
    explicit RawIter(const SkPath& path) { setPath(path); }
    void setPath(const SkPath& path) {
      path_ = &path;
      verb_ = pt_ = weight_ = 0;
    }
    Verb next(SkPoint pts[4]);
    Verb peek() const;
    SkScalar conicWeight() const { return weight_ > 0 ? path_->weights_[weight_ - 1] : 1; }

   private:
    const SkPath* path_ = nullptr;
    size_t verb_ = 0, pt_ = 0, weight_ = 0;
  };
  using Iter = RawIter;

  friend bool operator==(const SkPath& a, const SkPath& b);
  friend bool operator!=(const SkPath& a, const SkPath& b) { return !(a == b); }

 private:
  void injectMoveToIfNeeded();
  void addVerb(Verb v) {
    verbs_.push_back(uint8_t(v));
    boundsDirty_ = true;
  }

  std::vector<SkPoint> points_;
  std::vector<uint8_t> verbs_;
  std::vector<SkScalar> weights_;
  SkPathFillType fillType_ = SkPathFillType::kWinding;
  int lastMoveIndex_ = -1;  // index of the current contour's move point; ~index after a close
  mutable SkRect bounds_;
  mutable bool boundsDirty_ = true;
};

// Builds a path and hands it out; the builder can be reused afterwards.
class SkPathBuilder {
 public:
  SkPathBuilder() = default;
  explicit SkPathBuilder(SkPathFillType ft) { path_.setFillType(ft); }
  SkPathBuilder& moveTo(SkPoint p) { return path_.moveTo(p), *this; }
  SkPathBuilder& moveTo(SkScalar x, SkScalar y) { return path_.moveTo(x, y), *this; }
  SkPathBuilder& lineTo(SkPoint p) { return path_.lineTo(p), *this; }
  SkPathBuilder& lineTo(SkScalar x, SkScalar y) { return path_.lineTo(x, y), *this; }
  SkPathBuilder& quadTo(SkPoint a, SkPoint b) { return path_.quadTo(a, b), *this; }
  SkPathBuilder& quadTo(SkScalar x1, SkScalar y1, SkScalar x2, SkScalar y2) {
    return path_.quadTo(x1, y1, x2, y2), *this;
  }
  SkPathBuilder& conicTo(SkPoint a, SkPoint b, SkScalar w) { return path_.conicTo(a, b, w), *this; }
  SkPathBuilder& cubicTo(SkPoint a, SkPoint b, SkPoint c) { return path_.cubicTo(a, b, c), *this; }
  SkPathBuilder& cubicTo(SkScalar x1, SkScalar y1, SkScalar x2, SkScalar y2, SkScalar x3, SkScalar y3) {
    return path_.cubicTo(x1, y1, x2, y2, x3, y3), *this;
  }
  SkPathBuilder& close() { return path_.close(), *this; }
  SkPathBuilder& addRect(const SkRect& r, SkPathDirection dir = SkPathDirection::kCW, unsigned start = 0) {
    return path_.addRect(r, dir, start), *this;
  }
  SkPathBuilder& addOval(const SkRect& r, SkPathDirection dir = SkPathDirection::kCW, unsigned start = 1) {
    return path_.addOval(r, dir, start), *this;
  }
  SkPathBuilder& addCircle(SkScalar x, SkScalar y, SkScalar r, SkPathDirection dir = SkPathDirection::kCW) {
    return path_.addCircle(x, y, r, dir), *this;
  }
  SkPathBuilder& addRRect(const SkRRect& rr, SkPathDirection dir = SkPathDirection::kCW) {
    return path_.addRRect(rr, dir), *this;
  }
  SkPathBuilder& addPolygon(const SkPoint pts[], int count, bool close) {
    return path_.addPoly(pts, count, close), *this;
  }
  SkPathBuilder& addPath(const SkPath& p) { return path_.addPath(p), *this; }
  SkPathBuilder& setFillType(SkPathFillType ft) { return path_.setFillType(ft), *this; }
  SkPathFillType fillType() const { return path_.getFillType(); }
  SkRect computeBounds() const { return path_.getBounds(); }
  bool isEmpty() const { return path_.isEmpty(); }
  SkPath snapshot() const { return path_; }
  SkPath detach() {
    SkPath p = path_;
    path_ = SkPath(p.getFillType());
    path_.setFillType(SkPathFillType::kWinding);
    return p;
  }
  void reset() { path_ = SkPath(); }

 private:
  SkPath path_;
};
