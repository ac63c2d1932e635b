#pragma once
// A 3x3 matrix in row-major order (scaleX, skewX, transX, skewY, scaleY, transY, persp0..2),
// mapping (x, y) to (scaleX*x + skewX*y + transX, skewY*x + scaleY*y + transY) over the
// perspective row.
#include <cstdint>

#include "platform/gfx/geom/sk_rect.h"

class SkMatrix {
 public:
  enum { kMScaleX, kMSkewX, kMTransX, kMSkewY, kMScaleY, kMTransY, kMPersp0, kMPersp1, kMPersp2 };
  enum TypeMask {
    kIdentity_Mask = 0,
    kTranslate_Mask = 0x01,
    kScale_Mask = 0x02,
    kAffine_Mask = 0x04,
    kPerspective_Mask = 0x08,
  };
  enum ScaleToFit { kFill_ScaleToFit, kStart_ScaleToFit, kCenter_ScaleToFit, kEnd_ScaleToFit };

  constexpr SkMatrix() : m_{1, 0, 0, 0, 1, 0, 0, 0, 1} {}

  static const SkMatrix& I();
  static SkMatrix Translate(SkScalar dx, SkScalar dy) { return SkMatrix().setTranslate(dx, dy); }
  static SkMatrix Translate(SkVector t) { return Translate(t.fX, t.fY); }
  static SkMatrix Scale(SkScalar sx, SkScalar sy) { return SkMatrix().setScale(sx, sy); }
  static SkMatrix RotateDeg(SkScalar deg) { return SkMatrix().setRotate(deg); }
  static SkMatrix RotateDeg(SkScalar deg, SkPoint pt) { return SkMatrix().setRotate(deg, pt.fX, pt.fY); }
  static SkMatrix Skew(SkScalar kx, SkScalar ky) { return SkMatrix().setSkew(kx, ky); }
  static SkMatrix Concat(const SkMatrix& a, const SkMatrix& b) { return SkMatrix().setConcat(a, b); }
  static SkMatrix MakeAll(SkScalar sx, SkScalar kx, SkScalar tx, SkScalar ky, SkScalar sy, SkScalar ty,
                          SkScalar p0, SkScalar p1, SkScalar p2) {
    return SkMatrix().setAll(sx, kx, tx, ky, sy, ty, p0, p1, p2);
  }
  static SkMatrix MakeRectToRect(const SkRect& src, const SkRect& dst, ScaleToFit stf) {
    SkMatrix m;
    m.setRectToRect(src, dst, stf);
    return m;
  }

  SkScalar operator[](int i) const { return m_[i]; }
  SkScalar get(int i) const { return m_[i]; }
  void set(int i, SkScalar v) { m_[i] = v; }
  SkScalar getScaleX() const { return m_[kMScaleX]; }
  SkScalar getScaleY() const { return m_[kMScaleY]; }
  SkScalar getSkewX() const { return m_[kMSkewX]; }
  SkScalar getSkewY() const { return m_[kMSkewY]; }
  SkScalar getTranslateX() const { return m_[kMTransX]; }
  SkScalar getTranslateY() const { return m_[kMTransY]; }
  SkScalar getPerspX() const { return m_[kMPersp0]; }
  SkScalar getPerspY() const { return m_[kMPersp1]; }
  void get9(SkScalar buffer[9]) const;
  SkMatrix& set9(const SkScalar buffer[9]);

  TypeMask getType() const;
  bool isIdentity() const { return getType() == kIdentity_Mask; }
  bool isScaleTranslate() const { return !(getType() & ~(kScale_Mask | kTranslate_Mask)); }
  bool isTranslate() const { return !(getType() & ~kTranslate_Mask); }
  bool hasPerspective() const { return getType() & kPerspective_Mask; }
  // True when rectangles map to rectangles (no rotation other than by multiples of 90°).
  bool rectStaysRect() const;
  bool preservesAxisAlignment() const { return rectStaysRect(); }
  bool isFinite() const;

  SkMatrix& reset();
  SkMatrix& setIdentity() { return reset(); }
  SkMatrix& setAll(SkScalar sx, SkScalar kx, SkScalar tx, SkScalar ky, SkScalar sy, SkScalar ty,
                   SkScalar p0, SkScalar p1, SkScalar p2);
  SkMatrix& setTranslate(SkScalar dx, SkScalar dy);
  SkMatrix& setScale(SkScalar sx, SkScalar sy);
  SkMatrix& setScale(SkScalar sx, SkScalar sy, SkScalar px, SkScalar py);
  SkMatrix& setRotate(SkScalar degrees);
  SkMatrix& setRotate(SkScalar degrees, SkScalar px, SkScalar py);
  SkMatrix& setSinCos(SkScalar sinV, SkScalar cosV);
  SkMatrix& setSinCos(SkScalar sinV, SkScalar cosV, SkScalar px, SkScalar py);
  SkMatrix& setSkew(SkScalar kx, SkScalar ky);
  SkMatrix& setSkew(SkScalar kx, SkScalar ky, SkScalar px, SkScalar py);
  // this = a * b (b is applied to points first).
  SkMatrix& setConcat(const SkMatrix& a, const SkMatrix& b);

  // pre: this = this * m (m applies first); post: this = m * this (m applies last).
  SkMatrix& preConcat(const SkMatrix& m) { return setConcat(*this, m); }
  SkMatrix& postConcat(const SkMatrix& m) { return setConcat(m, *this); }
  SkMatrix& preTranslate(SkScalar dx, SkScalar dy) { return preConcat(Translate(dx, dy)); }
  SkMatrix& preScale(SkScalar sx, SkScalar sy) { return preConcat(Scale(sx, sy)); }
  SkMatrix& preScale(SkScalar sx, SkScalar sy, SkScalar px, SkScalar py) {
    return preConcat(SkMatrix().setScale(sx, sy, px, py));
  }
  SkMatrix& preRotate(SkScalar deg) { return preConcat(RotateDeg(deg)); }
  SkMatrix& preRotate(SkScalar deg, SkScalar px, SkScalar py) {
    return preConcat(SkMatrix().setRotate(deg, px, py));
  }
  SkMatrix& preSkew(SkScalar kx, SkScalar ky) { return preConcat(Skew(kx, ky)); }
  SkMatrix& postTranslate(SkScalar dx, SkScalar dy) { return postConcat(Translate(dx, dy)); }
  SkMatrix& postScale(SkScalar sx, SkScalar sy) { return postConcat(Scale(sx, sy)); }
  SkMatrix& postScale(SkScalar sx, SkScalar sy, SkScalar px, SkScalar py) {
    return postConcat(SkMatrix().setScale(sx, sy, px, py));
  }
  SkMatrix& postRotate(SkScalar deg) { return postConcat(RotateDeg(deg)); }
  SkMatrix& postRotate(SkScalar deg, SkScalar px, SkScalar py) {
    return postConcat(SkMatrix().setRotate(deg, px, py));
  }
  SkMatrix& postSkew(SkScalar kx, SkScalar ky) { return postConcat(Skew(kx, ky)); }

  // Maps src into dst. An empty src gives the identity and false (nothing can be mapped); an
  // empty dst gives the all-zero scale and true.
  bool setRectToRect(const SkRect& src, const SkRect& dst, ScaleToFit stf);
  // False, leaving inverse untouched, when the matrix cannot be inverted.
  [[nodiscard]] bool invert(SkMatrix* inverse) const;

  void mapXY(SkScalar x, SkScalar y, SkPoint* result) const;
  SkPoint mapXY(SkScalar x, SkScalar y) const {
    SkPoint p;
    mapXY(x, y, &p);
    return p;
  }
  SkPoint mapPoint(SkPoint p) const { return mapXY(p.fX, p.fY); }
  void mapPoints(SkPoint dst[], const SkPoint src[], int count) const;
  void mapPoints(SkPoint pts[], int count) const { mapPoints(pts, pts, count); }
  // Vectors ignore the translation.
  void mapVectors(SkVector dst[], const SkVector src[], int count) const;
  void mapVectors(SkVector vecs[], int count) const { mapVectors(vecs, vecs, count); }
  SkVector mapVector(SkScalar dx, SkScalar dy) const {
    SkVector v{dx, dy};
    mapVectors(&v, 1);
    return v;
  }
  // dst becomes the bounds of src's mapped corners; true when it is still a rectangle exactly.
  bool mapRect(SkRect* dst, const SkRect& src) const;
  bool mapRect(SkRect* rect) const { return mapRect(rect, *rect); }
  SkRect mapRect(const SkRect& src) const {
    SkRect r;
    mapRect(&r, src);
    return r;
  }
  void mapRectToQuad(SkPoint dst[4], const SkRect& rect) const {
    rect.toQuad(dst);
    mapPoints(dst, 4);
  }
  // The mean length of the two unit vectors mapped: how a circle's radius scales.
  SkScalar mapRadius(SkScalar radius) const;

  // The smallest and largest factors by which the matrix stretches a unit vector; -1 for a
  // perspective matrix.
  SkScalar getMinScale() const;
  SkScalar getMaxScale() const;
  bool getMinMaxScales(SkScalar scaleFactors[2]) const;

  friend bool operator==(const SkMatrix& a, const SkMatrix& b);
  friend bool operator!=(const SkMatrix& a, const SkMatrix& b) { return !(a == b); }
  friend SkMatrix operator*(const SkMatrix& a, const SkMatrix& b) { return Concat(a, b); }

 private:
  SkScalar m_[9];
};
