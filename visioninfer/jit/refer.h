#pragma once
// The reference implementations: plain loops in index order that define
// what each kernel type computes. Every other implementation must give the
// same values up to rounding.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "visioninfer/jit/kernel_base.h"

namespace varsok::lite::jit::refer {

template <typename T>
void VMul(const T* x, const T* y, T* z, int n) {
  for (int i = 0; i < n; ++i) z[i] = x[i] * y[i];
}

template <typename T>
void VAdd(const T* x, const T* y, T* z, int n) {
  for (int i = 0; i < n; ++i) z[i] = x[i] + y[i];
}

// A NaN or negative-zero sum gives 0.
template <typename T>
void VAddRelu(const T* x, const T* y, T* z, int n) {
  for (int i = 0; i < n; ++i) {
    const T s = x[i] + y[i];
    z[i] = s > 0 ? s : 0;
  }
}

template <typename T>
void VSub(const T* x, const T* y, T* z, int n) {
  for (int i = 0; i < n; ++i) z[i] = x[i] - y[i];
}

template <typename T>
void VScal(const T* a, const T* x, T* y, int n) {
  for (int i = 0; i < n; ++i) y[i] = a[0] * x[i];
}

// Scales every stride-th value and copies the others.
template <typename T>
void StrideScal(const T* a, const T* x, T* y, int n, int stride) {
  for (int i = 0; i < n; ++i) y[i] = i % stride == 0 ? a[0] * x[i] : x[i];
}

template <typename T>
void VAddBias(const T* a, const T* x, T* y, int n) {
  for (int i = 0; i < n; ++i) y[i] = a[0] + x[i];
}

template <typename T>
void VRelu(const T* x, T* y, int n) {
  for (int i = 0; i < n; ++i) y[i] = x[i] > 0 ? x[i] : 0;
}

template <typename T>
void VIdentity(const T* x, T* y, int n) {
  for (int i = 0; i < n; ++i) y[i] = x[i];
}

template <typename T>
void VCopy(const T* x, T* y, int n) {
  if (n > 0) std::memcpy(y, x, sizeof(T) * static_cast<size_t>(n));
}

template <typename T>
void VSquare(const T* x, T* y, int n) {
  for (int i = 0; i < n; ++i) y[i] = x[i] * x[i];
}

template <typename T>
void VExp(const T* x, T* y, int n) {
  for (int i = 0; i < n; ++i) y[i] = std::exp(x[i]);
}

// The input is clipped to [−40, 13] first, for float and double alike.
template <typename T>
void VSigmoid(const T* x, T* y, int n) {
  const T low = -40, high = 13;
  for (int i = 0; i < n; ++i) {
    const T v = x[i] < low ? low : (x[i] > high ? high : x[i]);
    y[i] = static_cast<T>(1) / (std::exp(-v) + static_cast<T>(1));
  }
}

// 2·sigmoid(2x) − 1, in three passes; the clipping applies to 2x.
template <typename T>
void VTanh(const T* x, T* y, int n) {
  for (int i = 0; i < n; ++i) y[i] = static_cast<T>(2) * x[i];
  VSigmoid(y, y, n);
  for (int i = 0; i < n; ++i) y[i] = static_cast<T>(2) * y[i] - static_cast<T>(1);
}

// NaN and ties keep the running value.
template <typename T>
void HMax(const T* x, T* res, int n) {
  res[0] = x[0];
  for (int i = 1; i < n; ++i) {
    if (res[0] < x[i]) res[0] = x[i];
  }
}

template <typename T>
void HSum(const T* x, T* res, int n) {
  res[0] = x[0];
  for (int i = 1; i < n; ++i) res[0] += x[i];
}

template <typename T>
void StrideASum(const T* x, T* res, int n, int stride) {
  res[0] = std::abs(x[0]);
  for (int i = stride; i < n; i += stride) res[0] += std::abs(x[i]);
}

template <typename T>
void VBroadcast(const T* x, T* y, int64_t rows, int64_t x_len) {
  const auto len = static_cast<int32_t>(x_len);
  for (int64_t r = 0; r < rows; ++r) VCopy(x, y + r * x_len, len);
}

template <typename T>
void NCHW16CMulNC(const T* x, const T* y, T* z, int height, int width) {
  if (height <= 0 || width <= 0) return;
  const int64_t blocks = int64_t{height} * width;
  for (int64_t b = 0; b < blocks; ++b) {
    for (int c = 0; c < 16; ++c) z[16 * b + c] = y[c] * x[16 * b + c];
  }
}

template <typename T>
void MatMul(const T* a, const T* b, T* c, const matmul_attr_s* attr) {
  const int m = attr->m, n = attr->n, k = attr->k;
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < n; ++j) {
      T sum = a[i * k] * b[j];
      for (int l = 1; l < k; ++l) sum += a[i * k + l] * b[l * n + j];
      c[i * n + j] = sum;
    }
  }
}

// Row by row: shift by the row's maximum, exponentiate, then normalise over
// the whole row (remain 1), over each of `remain` interleaved columns, or
// not at all (remain 0 or less).
template <typename T>
void Softmax(const T* x, T* y, int n, int bs, int remain) {
  for (int r = 0; r < bs; ++r, x += n, y += n) {
    T max = x[0];
    for (int j = 1; j < n; ++j) {
      if (x[j] > max) max = x[j];
    }
    for (int j = 0; j < n; ++j) y[j] = (static_cast<T>(0) - max) + x[j];
    VExp(y, y, n);
    if (remain == 1) {
      T sum;
      HSum(y, &sum, n);
      const T scale = static_cast<T>(1) / sum;
      VScal(&scale, y, y, n);
    } else if (remain >= 2) {
      for (int j = 0; j < remain; ++j) {
        T sum = 0;
        for (int k = j; k < n; k += remain) sum += y[k];
        const T scale = static_cast<T>(1) / sum;
        for (int k = j; k < n; k += remain) y[k] *= scale;
      }
    }
  }
}

}  // namespace varsok::lite::jit::refer
