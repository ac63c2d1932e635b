#pragma once
// A 4 x 5 colour matrix (row-major; the fifth column adds 0 to 1) and its colour filter, which
// works on unpremultiplied colour and clamps the result.
#include <algorithm>

#include "platform/gfx/raster/sk_shader.h"

class SkColorMatrix {
 public:
  SkColorMatrix() { setIdentity(); }
  void setIdentity();
  void setScale(float r, float g, float b, float a = 1);
  // The standard's saturate matrix (0.213, 0.715, 0.072), s not clamped.
  void setSaturation(float s);
  void setRowMajor(const float src[20]);
  void getRowMajor(float dst[20]) const;
  const float* data() const { return m_; }
  float operator[](int i) const { return m_[i]; }

 private:
  float m_[20];
};

class SkMatrixColorFilter final : public SkColorFilterNode {
 public:
  explicit SkMatrixColorFilter(const float matrix[20]) { std::copy(matrix, matrix + 20, m_); }
  Kind kind() const override { return Kind::kMatrix; }
  SkColor4f filterColor4f(const SkColor4f& c) const override;
  const float* matrix() const { return m_; }

 private:
  float m_[20];
};

namespace SkColorFilters {
sk_sp<SkColorFilter> Matrix(const SkColorMatrix& matrix);
sk_sp<SkColorFilter> Matrix(const float rowMajor[20]);
}  // namespace SkColorFilters
