/*
 * Fills 4 x 5 colour matrices and applies them to single colours. A matrix is stored row by row,
 * one row for each output channel, and the filter takes its own copy of the 20 numbers.
 */
#include "platform/gfx/shader/sk_color_matrix.h"

#include <algorithm>
#include <cmath>

void SkColorMatrix::setIdentity() {
  std::fill(m_, m_ + 20, 0.f);
  m_[0] = m_[6] = m_[12] = m_[18] = 1;
}

void SkColorMatrix::setScale(float r, float g, float b, float a) {
  std::fill(m_, m_ + 20, 0.f);
  m_[0] = r, m_[6] = g, m_[12] = b, m_[18] = a;
}

void SkColorMatrix::setSaturation(float s) {
  // Each colour row sums to 1, so greys keep their value; s = 1 gives the identity and s = 0 the
  // same weighted grey in all three channels.
  const float R = 0.213f * (1 - s), G = 0.715f * (1 - s), B = 0.072f * (1 - s);
  const float rows[20] = {R + s, G, B, 0, 0, R, G + s, B, 0, 0, R, G, B + s, 0, 0, 0, 0, 0, 1, 0};
  setRowMajor(rows);
}

void SkColorMatrix::setRowMajor(const float src[20]) { std::copy(src, src + 20, m_); }
void SkColorMatrix::getRowMajor(float dst[20]) const { std::copy(m_, m_ + 20, dst); }

SkColor4f SkMatrixColorFilter::filterColor4f(const SkColor4f& c) const {
  const float in[4] = {c.fR, c.fG, c.fB, c.fA};
  float out[4];
  for (int r = 0; r < 4; ++r) {
    const float* row = m_ + r * 5;
    float v = row[0] * in[0] + row[1] * in[1] + row[2] * in[2] + row[3] * in[3] + row[4];
    // An infinite or NaN sum becomes 0 instead of being clamped to 1.
    out[r] = std::isfinite(v) ? std::fmin(std::fmax(v, 0.f), 1.f) : 0.f;
  }
  return {out[0], out[1], out[2], out[3]};
}

sk_sp<SkColorFilter> SkColorFilters::Matrix(const SkColorMatrix& matrix) { return Matrix(matrix.data()); }
sk_sp<SkColorFilter> SkColorFilters::Matrix(const float rowMajor[20]) {
  return rowMajor ? sk_make_sp<SkMatrixColorFilter>(rowMajor) : nullptr;
}
