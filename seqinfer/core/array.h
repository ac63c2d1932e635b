// Value types of the sequence engine: element and quantisation kinds, shapes
// and the non-owning strided Array view that every kernel works on.
#pragma once

#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace zur_eredi::mobile {

enum class KestoDataType : int32_t {
  NONE = 0,
  FLOAT32 = 1,
  INT32_LIKE = 2,  // 4-byte kind, carried through
  INT8 = 3,
  UINT8_LIKE = 4,  // 1-byte kind, carried through
  COMPLEX_INT8 = 5,
  KIND6 = 6,
  BITPLANE2 = 7,
  BITPLANE3 = 8,
  BITPLANE4 = 9,
  KIND10 = 10,
  COMPLEX64 = 11,
  SPARSE32 = 12,
  HUFFMAN = 13,
  HUFFMAN2 = 14,
  INT4 = 15,
  INT2 = 16,
};

enum class KestoQuantizationType : int32_t {
  NO_QUANTIZATION_TYPE = 0,
  KESTO_ROW = 1,
  KESTO_COL = 2,
};

// Element size in bytes; 0 for kinds without a fixed element (bit planes,
// sparse, coded forms) and for anything outside 1..11.
size_t kesto_sizeof(KestoDataType type);

inline bool is_bitplane(KestoDataType t) {
  return t == KestoDataType::BITPLANE2 || t == KestoDataType::BITPLANE3 ||
         t == KestoDataType::BITPLANE4;
}

struct Shape {
  int32_t _ndim = 0;
  int32_t _dims[5] = {0, 0, 0, 0, 0};

  Shape() = default;
  Shape(std::initializer_list<int32_t> dims) {
    for (int32_t d : dims) {
      if (_ndim < 5) _dims[_ndim++] = d;
    }
  }
  int32_t operator[](int i) const { return _dims[i]; }
  // The element count; -1 when a dimension is negative or the product is
  // larger than any element type's byte size can hold in 64 bits.
  int64_t count() const {
    if (_ndim <= 0) return 0;
    constexpr int64_t kLimit = INT64_MAX / 16;
    int64_t n = 1;
    for (int i = 0; i < _ndim; ++i) {
      if (_dims[i] < 0) return -1;
      if (_dims[i] != 0 && n > kLimit / _dims[i]) return -1;
      n *= _dims[i];
    }
    return n;
  }
  bool operator==(const Shape& o) const {
    if (_ndim != o._ndim) return false;
    for (int i = 0; i < _ndim; ++i)
      if (_dims[i] != o._dims[i]) return false;
    return true;
  }
  bool operator!=(const Shape& o) const { return !(*this == o); }
};

template <int N>
using Dim = std::array<int32_t, N>;

// Rank-N view: all dimensions but the last are flattened into rows, each row
// holds the last dimension contiguously and starts `ld` elements after the
// previous one.
template <int N, typename T>
struct Array {
  static_assert(N >= 1 && N <= 4);
  T* _data = nullptr;
  int32_t _dims[N] = {};
  int64_t _ld = 0;

  Array() = default;
  Array(T* data, const Dim<N>& dims, int64_t ld) : _data(data), _ld(ld) {
    for (int i = 0; i < N; ++i) _dims[i] = dims[i];
  }
  Array(T* data, const Dim<N>& dims) : Array(data, dims, dims[N - 1]) {}
  // A writable view reads as a read-only one, so kernels can run in place.
  template <typename U,
            typename = std::enable_if_t<std::is_same_v<const U, T> && !std::is_same_v<U, T>>>
  Array(const Array<N, U>& o) : _data(o._data), _ld(o._ld) {
    for (int i = 0; i < N; ++i) _dims[i] = o._dims[i];
  }

  T* data() const { return _data; }
  int32_t size(int i) const { return _dims[i]; }
  int64_t ld() const { return _ld; }
  int32_t cols() const { return _dims[N - 1]; }
  int64_t rows() const {
    int64_t r = 1;
    for (int i = 0; i < N - 1; ++i) r *= _dims[i];
    return r;
  }
  bool contiguous() const { return _dims[N - 1] == static_cast<int32_t>(_ld); }
  T* row(int64_t i) const { return _data + i * _ld; }
};

template <typename T>
Array<2, T> make_matrix(T* data, int32_t rows, int32_t cols, int64_t ld) {
  return Array<2, T>(data, {rows, cols}, ld);
}
template <typename T>
Array<2, T> make_matrix(T* data, int32_t rows, int32_t cols) {
  return Array<2, T>(data, {rows, cols}, cols);
}
template <typename T>
Array<1, T> make_vector(T* data, int32_t n) {
  return Array<1, T>(data, {n}, n);
}

using complex64 = std::complex<float>;

}  // namespace zur_eredi::mobile
