#pragma once
// A rectangle with elliptical corners, all four corners alike here.
#include "platform/gfx/geom/sk_rect.h"

class SkRRect {
 public:
  enum Type { kEmpty_Type, kRect_Type, kOval_Type, kSimple_Type };

  static SkRRect MakeRect(const SkRect& r) {
    SkRRect rr;
    rr.setRect(r);
    return rr;
  }
  static SkRRect MakeRectXY(const SkRect& r, SkScalar rx, SkScalar ry) {
    SkRRect rr;
    rr.setRectXY(r, rx, ry);
    return rr;
  }
  static SkRRect MakeOval(const SkRect& r) {
    SkRRect rr;
    rr.setOval(r);
    return rr;
  }

  void setRect(const SkRect& r) { setRectXY(r, 0, 0); }
  void setOval(const SkRect& r) {
    SkRect s = r.makeSorted();
    setRectXY(s, s.width() / 2, s.height() / 2);
  }
  // Sorts the rectangle; radii that are negative or non-finite become 0, and radii too large
  // for the rectangle shrink together so that the corners keep their shape.
  void setRectXY(const SkRect& rect, SkScalar rx, SkScalar ry);

  Type getType() const { return type_; }
  bool isEmpty() const { return type_ == kEmpty_Type; }
  bool isRect() const { return type_ == kRect_Type; }
  bool isOval() const { return type_ == kOval_Type; }
  bool isSimple() const { return type_ == kSimple_Type; }
  const SkRect& rect() const { return rect_; }
  const SkRect& getBounds() const { return rect_; }
  SkScalar width() const { return rect_.width(); }
  SkScalar height() const { return rect_.height(); }
  SkVector getSimpleRadii() const { return radii_; }
  bool operator==(const SkRRect& o) const { return rect_ == o.rect_ && radii_ == o.radii_ && type_ == o.type_; }

 private:
  SkRect rect_;
  SkVector radii_;
  Type type_ = kEmpty_Type;
};
