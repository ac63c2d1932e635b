/*
 * Keeps a square matrix in one flat float array and runs each operation as a loop over it. Values
 * given row by row are reordered by set_rows, while an array passed by pointer is copied as it
 * lies. The forms that take a destination do the arithmetic; their in-place overloads and the
 * binary operators forward to them. These loops read and write only the same index, so the
 * destination may also be an operand.
 */
#pragma once

#include <cstring>

#include "areffect/render/math/vector.h"

// Float matrices of the render core, column-major: element (row r, column c)
// is m[N*c + r], the layout GL takes for a uniform without transposition.
// Note that the product of two matrices here is element-wise, not the matrix
// product: filters use it to weight elements.
namespace ae {

template <int N>
class SquareMatrix {
 public:
  static constexpr int kSize = N * N;
  float m[kSize];

  // The identity.
  SquareMatrix() { setIdentity(); }
  // Arguments row by row (m11, m12, ...), stored column-major.
  SquareMatrix(float m11, float m12, float m13, float m21, float m22, float m23, float m31,
               float m32, float m33)
    requires(N == 3)
  {
    const float rows[9] = {m11, m12, m13, m21, m22, m23, m31, m32, m33};
    set_rows(rows);
  }
  SquareMatrix(float m11, float m12, float m13, float m14, float m21, float m22, float m23,
               float m24, float m31, float m32, float m33, float m34, float m41, float m42,
               float m43, float m44)
    requires(N == 4)
  {
    const float rows[16] = {m11, m12, m13, m14, m21, m22, m23, m24,
                            m31, m32, m33, m34, m41, m42, m43, m44};
    set_rows(rows);
  }
  // Copied in stored (column-major) order.
  explicit SquareMatrix(const float* array) { set(array); }

  // Initialised in no fixed order relative to other static objects, so another static's
  // initialiser must not rely on it.
  static const SquareMatrix IDENTITY;

  // The array must hold kSize floats and must not overlap m, as memcpy requires.
  void set(const float* array) { std::memcpy(m, array, sizeof m); }
  void set(const SquareMatrix& o) { *this = o; }
  template <class... F>
  void set(F... rows)
    requires(sizeof...(F) == kSize)
  {
    *this = SquareMatrix(static_cast<float>(rows)...);
  }
  void setIdentity() {
    // Diagonal element d sits at N*d + d, a multiple of N + 1: indices 0, 4 and 8 for N = 3.
    for (int i = 0; i < kSize; ++i) m[i] = (i % (N + 1) == 0) ? 1.0f : 0.0f;
  }

  void negate() {
    for (float& v : m) v = -v;
  }
  SquareMatrix getNegated() const {
    SquareMatrix r = *this;
    r.negate();
    return r;
  }
  void transpose() { *this = getTransposed(); }
  SquareMatrix getTransposed() const {
    // A separate result, since writing in place would overwrite elements still to be read. For N =
    // 3, m[1] (row 1, column 0) moves to r.m[3].
    SquareMatrix r;
    for (int c = 0; c < N; ++c) {
      for (int row = 0; row < N; ++row) r.m[N * row + c] = m[N * c + row];
    }
    return r;
  }

  void add(float s) { add(s, this); }
  void add(float s, SquareMatrix* dst) const {
    for (int i = 0; i < kSize; ++i) dst->m[i] = m[i] + s;
  }
  void add(const SquareMatrix& o) { add(*this, o, this); }
  static void add(const SquareMatrix& a, const SquareMatrix& b, SquareMatrix* dst) {
    for (int i = 0; i < kSize; ++i) dst->m[i] = a.m[i] + b.m[i];
  }
  void subtract(const SquareMatrix& o) { subtract(*this, o, this); }
  static void subtract(const SquareMatrix& a, const SquareMatrix& b, SquareMatrix* dst) {
    for (int i = 0; i < kSize; ++i) dst->m[i] = a.m[i] - b.m[i];
  }
  void multiply(float s) { multiply(*this, s, this); }
  void multiply(float s, SquareMatrix* dst) const { multiply(*this, s, dst); }
  static void multiply(const SquareMatrix& a, float s, SquareMatrix* dst) {
    for (int i = 0; i < kSize; ++i) dst->m[i] = a.m[i] * s;
  }
  // Element-wise.
  void multiply(const SquareMatrix& o) { multiply(*this, o, this); }
  // With IDENTITY as one operand this keeps the other's diagonal and zeroes the rest, so it cannot
  // chain transforms.
  static void multiply(const SquareMatrix& a, const SquareMatrix& b, SquareMatrix* dst) {
    for (int i = 0; i < kSize; ++i) dst->m[i] = a.m[i] * b.m[i];
  }
  // M·v.
  Vector4 multiply(const Vector4& v) const
    requires(N == 4)
  {
    Vector4 r;
    // The last column is scaled by v.w, so a translation held there applies with w = 1 and drops
    // out with w = 0.
    r.x = m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w;
    r.y = m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w;
    r.z = m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w;
    r.w = m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w;
    return r;
  }

  SquareMatrix operator+(const SquareMatrix& o) const {
    SquareMatrix r;
    add(*this, o, &r);
    return r;
  }
  SquareMatrix operator+(float s) const {
    SquareMatrix r;
    add(s, &r);
    return r;
  }
  SquareMatrix operator-(const SquareMatrix& o) const {
    SquareMatrix r;
    subtract(*this, o, &r);
    return r;
  }
  // Subtracts s from each element, not just the diagonal: IDENTITY - 1.0f has 0 on the diagonal
  // and -1 elsewhere.
  SquareMatrix operator-(float s) const { return *this + -s; }
  SquareMatrix operator-() const { return getNegated(); }
  SquareMatrix& operator+=(const SquareMatrix& o) {
    add(o);
    return *this;
  }
  SquareMatrix& operator-=(const SquareMatrix& o) {
    subtract(o);
    return *this;
  }
  SquareMatrix operator*(const SquareMatrix& o) const {
    SquareMatrix r;
    multiply(*this, o, &r);
    return r;
  }
  SquareMatrix& operator*=(const SquareMatrix& o) {
    multiply(o);
    return *this;
  }
  SquareMatrix operator*(float s) const {
    SquareMatrix r;
    multiply(*this, s, &r);
    return r;
  }
  SquareMatrix& operator*=(float s) {
    multiply(s);
    return *this;
  }

 private:
  // For N = 3, rows[1], the m12 argument, lands in m[3]. The input must not be m itself, or
  // elements would be overwritten before being read.
  void set_rows(const float* rows) {
    for (int r = 0; r < N; ++r) {
      for (int c = 0; c < N; ++c) m[N * c + r] = rows[N * r + c];
    }
  }
};

template <int N>
const SquareMatrix<N> SquareMatrix<N>::IDENTITY = SquareMatrix<N>();

using Matrix3 = SquareMatrix<3>;
using Matrix4 = SquareMatrix<4>;

}  // namespace ae
