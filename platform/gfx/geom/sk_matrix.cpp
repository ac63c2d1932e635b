/*
 * Builds, combines, classifies and inverts 3x3 transforms held as nine floats, and maps points,
 * vectors and rectangles through them. The setters overwrite all nine values and return the matrix
 * for chaining, while products and inverses are worked out in double and rounded to float at the
 * end. getType() reads the values afresh on each call, and its perspective bit decides whether
 * mapping divides by a third coordinate. Its tests and those of rectStaysRect() are exact
 * comparisons, so code that builds a matrix has to produce exact zeros and ones.
 */
#include "platform/gfx/geom/sk_matrix.h"

#include <cmath>
#include <cstring>

namespace {
// Sin and cos of an angle in degrees, with exact zeros at multiples of 90° so that
// rotations by right angles keep rectangles rectangles.
void sinCosDeg(SkScalar degrees, double* s, double* c) {
  double r = double(degrees) * M_PI / 180.0;
  *s = std::sin(r);
  *c = std::cos(r);
  // In double, cos(90°) comes out near 6e-17 rather than 0, which would fail the exact test in
  // rectStaysRect(). Angles within about 0.000006° of a right angle are snapped as well.
  if (std::fabs(*s) < 1e-7) *s = 0;
  if (std::fabs(*c) < 1e-7) *c = 0;
}
}  // namespace

const SkMatrix& SkMatrix::I() {
  static const SkMatrix identity;
  return identity;
}

void SkMatrix::get9(SkScalar buffer[9]) const { std::memcpy(buffer, m_, sizeof m_); }

SkMatrix& SkMatrix::set9(const SkScalar buffer[9]) {
  std::memcpy(m_, buffer, sizeof m_);
  return *this;
}

SkMatrix::TypeMask SkMatrix::getType() const {
  if (m_[kMPersp0] != 0 || m_[kMPersp1] != 0 || m_[kMPersp2] != 1) {
    // Perspective raises all the bits, so isTranslate() and isScaleTranslate() are both false for
    // such a matrix.
    return TypeMask(kPerspective_Mask | kAffine_Mask | kScale_Mask | kTranslate_Mask);
  }
  unsigned mask = 0;
  if (m_[kMTransX] != 0 || m_[kMTransY] != 0) mask |= kTranslate_Mask;
  if (m_[kMScaleX] != 1 || m_[kMScaleY] != 1) mask |= kScale_Mask;
  if (m_[kMSkewX] != 0 || m_[kMSkewY] != 0) mask |= kAffine_Mask | kScale_Mask;
  return TypeMask(mask);
}

bool SkMatrix::rectStaysRect() const {
  if (hasPerspective()) return false;
  SkScalar sx = m_[kMScaleX], kx = m_[kMSkewX], ky = m_[kMSkewY], sy = m_[kMScaleY];
  if (kx == 0 && ky == 0) return sx != 0 && sy != 0;
  // A quarter turn swaps the axes: both scales are 0 and both skews are not. A zero among the two
  // active factors would flatten the rectangle, hence the non-zero tests.
  return sx == 0 && sy == 0 && kx != 0 && ky != 0;
}

bool SkMatrix::isFinite() const {
  for (SkScalar v : m_)
    if (!std::isfinite(v)) return false;
  return true;
}

SkMatrix& SkMatrix::reset() { return setAll(1, 0, 0, 0, 1, 0, 0, 0, 1); }

SkMatrix& SkMatrix::setAll(SkScalar sx, SkScalar kx, SkScalar tx, SkScalar ky, SkScalar sy,
                           SkScalar ty, SkScalar p0, SkScalar p1, SkScalar p2) {
  m_[0] = sx, m_[1] = kx, m_[2] = tx, m_[3] = ky, m_[4] = sy, m_[5] = ty;
  m_[6] = p0, m_[7] = p1, m_[8] = p2;
  return *this;
}

SkMatrix& SkMatrix::setTranslate(SkScalar dx, SkScalar dy) { return setAll(1, 0, dx, 0, 1, dy, 0, 0, 1); }
SkMatrix& SkMatrix::setScale(SkScalar sx, SkScalar sy) { return setAll(sx, 0, 0, 0, sy, 0, 0, 0, 1); }
// The translation keeps (px, py) fixed: with sx = 2 and px = 10 it is 10 - 20 = -10, so x = 10
// maps to 20 - 10 = 10.
SkMatrix& SkMatrix::setScale(SkScalar sx, SkScalar sy, SkScalar px, SkScalar py) {
  return setAll(sx, 0, px - sx * px, 0, sy, py - sy * py, 0, 0, 1);
}

SkMatrix& SkMatrix::setSinCos(SkScalar s, SkScalar c) { return setAll(c, -s, 0, s, c, 0, 0, 0, 1); }
SkMatrix& SkMatrix::setSinCos(SkScalar s, SkScalar c, SkScalar px, SkScalar py) {
  SkScalar oneMinusC = 1 - c;
  return setAll(c, -s, s * py + oneMinusC * px, s, c, -s * px + oneMinusC * py, 0, 0, 1);
}

SkMatrix& SkMatrix::setRotate(SkScalar degrees) {
  double s, c;
  sinCosDeg(degrees, &s, &c);
  return setSinCos(SkScalar(s), SkScalar(c));
}

SkMatrix& SkMatrix::setRotate(SkScalar degrees, SkScalar px, SkScalar py) {
  double s, c;
  sinCosDeg(degrees, &s, &c);
  return setSinCos(SkScalar(s), SkScalar(c), px, py);
}

SkMatrix& SkMatrix::setSkew(SkScalar kx, SkScalar ky) { return setAll(1, kx, 0, ky, 1, 0, 0, 0, 1); }
SkMatrix& SkMatrix::setSkew(SkScalar kx, SkScalar ky, SkScalar px, SkScalar py) {
  return setAll(1, kx, -kx * py, ky, 1, -ky * px, 0, 0, 1);
}

SkMatrix& SkMatrix::setConcat(const SkMatrix& a, const SkMatrix& b) {
  // The product is completed here before m_ is written, because preConcat() and postConcat() pass
  // this matrix as a or b.
  double r[9];
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) {
      double v = 0;
      for (int k = 0; k < 3; ++k) v += double(a.m_[row * 3 + k]) * b.m_[k * 3 + col];
      r[row * 3 + col] = v;
    }
  for (int i = 0; i < 9; ++i) m_[i] = SkScalar(r[i]);
  return *this;
}

bool SkMatrix::setRectToRect(const SkRect& src, const SkRect& dst, ScaleToFit stf) {
  if (src.isEmpty()) {
    reset();
    return false;
  }
  if (dst.isEmpty()) {
    setAll(0, 0, 0, 0, 0, 0, 0, 0, 1);
    return true;
  }
  SkScalar sx = dst.width() / src.width();
  SkScalar sy = dst.height() / src.height();
  bool xLarger = false;
  if (stf != kFill_ScaleToFit) {
    // The smaller scale wins so that src fits inside dst: 10x10 into 40x20 gives 4 and 2, and both
    // become 2. xLarger remembers that the spare room is horizontal.
    if (sx > sy) {
      xLarger = true;
      sx = sy;
    } else {
      sy = sx;
    }
  }
  SkScalar tx = dst.fLeft - src.fLeft * sx;
  SkScalar ty = dst.fTop - src.fTop * sy;
  if (stf == kCenter_ScaleToFit || stf == kEnd_ScaleToFit) {
    // Both scales are equal by now. In the 40x20 example the spare width is 40 - 10 * 2 = 20, so
    // centring shifts by 10 and end alignment by 20.
    SkScalar diff = xLarger ? dst.width() - src.width() * sy : dst.height() - src.height() * sy;
    if (stf == kCenter_ScaleToFit) diff *= 0.5f;
    if (xLarger)
      tx += diff;
    else
      ty += diff;
  }
  setAll(sx, 0, tx, 0, sy, ty, 0, 0, 1);
  return true;
}

bool SkMatrix::invert(SkMatrix* inverse) const {
  const SkScalar* m = m_;
  double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5], g = m[6], h = m[7], i = m[8];
  // Cofactors of the first row. They give the determinant and, divided by it, the first column of
  // the inverse.
  double A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  double det = a * A + b * B + c * C;
  if (!std::isfinite(det) || std::fabs(det) < 1e-30) return false;
  double inv = 1.0 / det;
  double r[9] = {A * inv,
                 -(b * i - c * h) * inv,
                 (b * f - c * e) * inv,
                 B * inv,
                 (a * i - c * g) * inv,
                 -(a * f - c * d) * inv,
                 C * inv,
                 -(a * h - b * g) * inv,
                 (a * e - b * d) * inv};
  SkMatrix out;
  for (int k = 0; k < 9; ++k) out.m_[k] = SkScalar(r[k]);
  // A value that fits a double can still overflow to infinity as a float, which counts as not
  // invertible.
  if (!out.isFinite()) return false;
  // Restores an exact 0, 0, 1 row, so that rounding cannot make the inverse of an affine matrix
  // look like perspective to getType().
  if (!hasPerspective()) out.m_[6] = out.m_[7] = 0, out.m_[8] = 1;
  // Written last, so inverse may be this matrix; null just asks whether an inverse exists.
  if (inverse) *inverse = out;
  return true;
}

void SkMatrix::mapXY(SkScalar x, SkScalar y, SkPoint* result) const {
  double X = double(m_[0]) * x + double(m_[1]) * y + m_[2];
  double Y = double(m_[3]) * x + double(m_[4]) * y + m_[5];
  if (hasPerspective()) {
    double W = double(m_[6]) * x + double(m_[7]) * y + m_[8];
    // A zero W stays zero, so a finite X and Y become (0, 0) instead of infinities.
    if (W != 0) W = 1 / W;
    X *= W;
    Y *= W;
  }
  result->set(SkScalar(X), SkScalar(Y));
}

void SkMatrix::mapPoints(SkPoint dst[], const SkPoint src[], int count) const {
  // The coordinates are passed by value before dst[k] is written, so dst and src may be the same
  // array.
  for (int k = 0; k < count; ++k) mapXY(src[k].fX, src[k].fY, &dst[k]);
}

void SkMatrix::mapVectors(SkVector dst[], const SkVector src[], int count) const {
  if (hasPerspective()) {
    // Under perspective a vector has no position-free image, so it is taken as the mapped tip
    // minus the mapped origin.
    SkPoint origin = mapXY(0, 0);
    for (int k = 0; k < count; ++k) {
      SkPoint p = mapXY(src[k].fX, src[k].fY);
      dst[k] = p - origin;
    }
    return;
  }
  for (int k = 0; k < count; ++k) {
    SkScalar x = src[k].fX, y = src[k].fY;
    dst[k].set(m_[0] * x + m_[1] * y, m_[3] * x + m_[4] * y);
  }
}

bool SkMatrix::mapRect(SkRect* dst, const SkRect& src) const {
  // The corners are copied out before dst is written, which lets mapRect(rect) use one rectangle
  // for both.
  SkPoint quad[4];
  src.toQuad(quad);
  mapPoints(quad, 4);
  SkRect r;
  r.setBoundsCheck(quad, 4);
  *dst = r;
  return rectStaysRect();
}

SkScalar SkMatrix::mapRadius(SkScalar radius) const {
  SkVector v[2] = {{radius, 0}, {0, radius}};
  mapVectors(v, 2);
  // The mean is geometric: scales 4 and 1 turn radius 10 into sqrt(40 * 10) = 20.
  return SkScalar(std::sqrt(double(v[0].length()) * v[1].length()));
}

bool SkMatrix::getMinMaxScales(SkScalar factors[2]) const {
  if (hasPerspective()) return false;
  // Singular values of the 2x2 part: square roots of the eigenvalues of M^T M.
  double a = m_[0], b = m_[1], c = m_[3], d = m_[4];
  // For scales 3 and 2, p = 9, q = 0 and r = 4; mean 6.5 and root 2.5 give 4 and 9, whose square
  // roots are 2 and 3.
  double p = a * a + c * c, q = a * b + c * d, r = b * b + d * d;
  double mean = (p + r) / 2, diff = (p - r) / 2;
  double root = std::sqrt(diff * diff + q * q);
  // Rounding can push the smaller eigenvalue of a flattening matrix just below 0, where sqrt would
  // give NaN.
  double lo = std::max(0.0, mean - root), hi = mean + root;
  factors[0] = SkScalar(std::sqrt(lo));
  factors[1] = SkScalar(std::sqrt(hi));
  return std::isfinite(factors[0]) && std::isfinite(factors[1]);
}

SkScalar SkMatrix::getMinScale() const {
  SkScalar f[2];
  return getMinMaxScales(f) ? f[0] : -1;
}

SkScalar SkMatrix::getMaxScale() const {
  SkScalar f[2];
  return getMinMaxScales(f) ? f[1] : -1;
}

bool operator==(const SkMatrix& a, const SkMatrix& b) {
  // Values are compared exactly: 0 equals -0, and a matrix holding a NaN is unequal even to
  // itself.
  for (int i = 0; i < 9; ++i)
    if (a.m_[i] != b.m_[i]) return false;
  return true;
}
