// The n-dimensional tensor that operators read and write: a shared buffer, a
// shape, an element kind and the one-time weight rearrangement flags.
#pragma once

#include <cstdint>
#include <memory>

#include "seqinfer/core/array.h"
#include "seqinfer/core/buffer.h"

namespace zur_eredi::mobile {

struct Sparse32View {
  int32_t rows = 0;
  int32_t columns = 0;
  Array<1, const float> diag;
  Array<1, const int32_t> index;
  Array<1, const float> values;
};

struct Tensor {
  std::shared_ptr<Buffer> _buffer;
  Shape _shape;
  KestoDataType _dtype = KestoDataType::NONE;
  KestoQuantizationType _quantization_type = KestoQuantizationType::NO_QUANTIZATION_TYPE;
  bool _is_transpose = false;
  bool _transpose_mark = false;

  Tensor() = default;
  Tensor(std::shared_ptr<Buffer> buffer, const Shape& shape, KestoDataType dtype,
         KestoQuantizationType qt = KestoQuantizationType::NO_QUANTIZATION_TYPE)
      : _buffer(std::move(buffer)), _shape(shape), _dtype(dtype), _quantization_type(qt) {}

  void* ptr() const { return _buffer ? _buffer->ptr() : nullptr; }
  template <typename T>
  T* data() const {
    return static_cast<T*>(ptr());
  }
  int ndim() const { return _shape._ndim; }
  int32_t size(int i) const { return _shape._dims[i]; }
  int64_t size() const { return _shape.count(); }
  KestoDataType data_type() const { return _dtype; }
  const Shape& shape() const { return _shape; }
  int32_t raw_height() const { return _is_transpose ? _shape._dims[1] : _shape._dims[0]; }
  int32_t raw_width() const { return _is_transpose ? _shape._dims[0] : _shape._dims[1]; }
  int64_t view_rows() const;
  int32_t view_cols() const { return _shape._ndim > 0 ? _shape._dims[_shape._ndim - 1] : 0; }
  // The standard two-dimensional view: all dimensions but the last as rows.
  template <typename T>
  Array<2, T> view() const {
    return make_matrix(data<T>(), static_cast<int32_t>(view_rows()), view_cols());
  }

  // Scale vector of a quantised INT8 weight, stored behind the data at the
  // element count raised to a multiple of 4; empty for other kinds.
  Array<1, const float> scale() const;
  // Empty view when the buffer is too short for the layout it announces.
  Sparse32View as_sparse32() const;
};

// Byte offset of the scales behind `count` INT8 elements.
inline uint64_t int8_scale_offset(int64_t count) {
  return (static_cast<uint64_t>(count) + 3) & ~uint64_t{3};
}

// Whether x has at least `n` dimensions and holds the elements the first `n`
// name (a further dimension of extent 0 leaves none), for layers that read
// an input by its leading dimensions alone.
bool holds_leading_dims(const Tensor* x, int n);
// Whether a weight read as the matrix of its first two extents (the complex
// weights and their re-layout, the vocoder's split weight) holds those
// values with storage behind them, whatever its rank: a further extent of 0
// leaves none, and a weight of lower rank has no second extent to read.
bool holds_leading_matrix(const Tensor* w);
// Whether a weight's standard two-dimensional view, once re-laid (turned
// round, its first two extents swapped; a weight already re-laid as it is),
// holds the raw_width() rows of raw_height() values that a product of the
// weight's model sizes reads at the view's row stride. A matrix always does;
// a weight of higher rank keeps its view's rows and last extent, which must
// reach raw_height().
bool relaid_view_holds(const Tensor* w);
// Whether the standard two-dimensional view of `w` (rows: all dimensions
// but the last; columns: the last) has at least `rows` rows of at least
// `cols` values: what a product reads of a weight of any rank, `rows` rows
// of `cols` values at the view's row stride.
bool view_holds(const Tensor* w, int64_t rows, int64_t cols);
bool copy_to_tensor(const void* ptr, Tensor* tensor, const Shape& shape);
bool copy_from_tensor(void* ptr, const Tensor* tensor, const Shape& shape);
// Transposes a FLOAT32 or INT8 weight in place, once. Any other kind, or no
// memory for the transpose, gives false and leaves the tensor unchanged.
bool transpose_tensor(Tensor* tensor, bool mark);
bool tensor_complex_optimize(Tensor* tensor);

}  // namespace zur_eredi::mobile
