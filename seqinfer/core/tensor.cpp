/*
 * Gives views over a tensor's buffer, tests whether extents are backed by values, copies raw bytes
 * in and out, and turns weights round in place. Turning a weight swaps its first two extents and
 * sets _is_transpose, so raw_height and raw_width still give the model's sizes while the view
 * follows the stored order. The same flag makes a repeated turn do nothing.
 */
#include "seqinfer/core/tensor.h"

#include <cstring>
#include <utility>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/kernels/array_ops.h"

namespace zur_eredi::mobile {

// Shape [2, 3, 4] gives 6 rows, to go with its 4 view_cols; one dimension or none gives 1.
int64_t Tensor::view_rows() const {
  int64_t r = 1;
  for (int i = 0; i + 1 < _shape._ndim; ++i) r *= _shape._dims[i];
  return r;
}

Array<1, const float> Tensor::scale() const {
  int32_t n;
  // Raw sizes keep the number of scales the same once a weight is turned round. An INT8 [3, 5]
  // weight by column has 5 scales, which start at byte 16, behind its 15 values. The caller must
  // know that the buffer reaches that far.
  switch (_quantization_type) {
    case KestoQuantizationType::KESTO_ROW:
      n = raw_height();
      break;
    case KestoQuantizationType::KESTO_COL:
    case KestoQuantizationType::NO_QUANTIZATION_TYPE:
      n = raw_width();
      break;
    default:
      return {};
  }
  const auto* base = static_cast<const uint8_t*>(ptr());
  if (!base) return {};
  return make_vector(reinterpret_cast<const float*>(base + int8_scale_offset(size())), n);
}

Sparse32View Tensor::as_sparse32() const {
  Sparse32View v;
  if (!ptr() || ndim() < 2) return v;
  const uint64_t bytes = _buffer->size();
  const int64_t d1 = size(1);
  if (bytes < 4 || d1 < 0) return v;
  int32_t n;
  std::memcpy(&n, ptr(), 4);
  const int64_t blocks = d1 / 16;
  // The index has n entries, but only n - blocks blocks of 16 floats follow it. With d1 = 32 and n
  // = 5 that is 3 blocks, and the whole takes 4 + 128 + 20 + 192 = 344 bytes. A smaller n would
  // make the difference negative and wrap in the unsigned sum.
  if (n < blocks) return v;
  const uint64_t need = 4 + 4 * static_cast<uint64_t>(d1) + 4 * static_cast<uint64_t>(n) +
                        64 * static_cast<uint64_t>(n - blocks);
  if (need > bytes) return v;
  const auto* p = static_cast<const uint8_t*>(ptr()) + 4;
  v.rows = size(0);
  v.columns = static_cast<int32_t>(d1);
  v.diag = make_vector(reinterpret_cast<const float*>(p), static_cast<int32_t>(d1));
  p += 4 * d1;
  v.index = make_vector(reinterpret_cast<const int32_t*>(p), n);
  p += 4 * static_cast<int64_t>(n);
  v.values =
      make_vector(reinterpret_cast<const float*>(p), static_cast<int32_t>(16 * (n - blocks)));
  return v;
}

bool holds_leading_dims(const Tensor* x, int n) {
  if (x->ndim() < n) return false;
  const int64_t held = x->size();
  int64_t count = 1;
  for (int i = 0; i < n; ++i) {
    const int64_t d = x->size(i);
    // Extents whose product passes the element count cannot all be held.
    if (d < 0 || (d > 0 && count > held / d)) return false;
    // Cannot overflow, as count was held to held / d. For [4, 5, 6] and n = 2, held is 120 and
    // count goes 1, 4, 20.
    count *= d;
  }
  return true;
}

bool holds_leading_matrix(const Tensor* w) {
  if (w->ndim() < 2) return true;
  return holds_leading_dims(w, 2) && (int64_t{w->size(0)} * w->size(1) == 0 || w->ptr());
}

bool relaid_view_holds(const Tensor* w) {
  const bool relaid = w->_is_transpose || w->ndim() > 2;
  // Swapping the first two of three or more extents leaves the product of all but the last
  // unchanged, so the view can be judged before the turn. A [3, 5] matrix not yet turned counts as
  // 5 rows of 3.
  const int64_t rows = relaid ? w->view_rows() : w->ndim() == 2 ? w->size(1) : 0;
  const int64_t cols = relaid ? w->view_cols() : w->ndim() == 2 ? w->size(0) : 0;
  return w->raw_width() >= 0 && w->raw_height() >= 0 && rows >= w->raw_width() &&
         cols >= w->raw_height();
}

bool view_holds(const Tensor* w, int64_t rows, int64_t cols) {
  return rows <= 0 || cols <= 0 || (w->view_rows() >= rows && w->view_cols() >= cols);
}

// The source must hold shape.count() elements of the tensor's kind, which cannot be checked here.
// The write shows in every tensor that shares the buffer.
bool copy_to_tensor(const void* ptr, Tensor* tensor, const Shape& shape) {
  KESTO_CHECK(shape == tensor->_shape, false);
  KESTO_CHECK(tensor->ptr() != nullptr, false);
  KESTO_CHECK(ptr != nullptr, false);
  const uint64_t bytes = kesto_sizeof(tensor->_dtype) * static_cast<uint64_t>(shape.count());
  KESTO_CHECK(bytes <= tensor->_buffer->size(), false);
  std::memcpy(tensor->ptr(), ptr, bytes);
  return true;
}

// The destination needs room for the whole shape. Scales stored behind INT8 values are not copied.
bool copy_from_tensor(void* ptr, const Tensor* tensor, const Shape& shape) {
  KESTO_CHECK(shape == tensor->_shape, false);
  KESTO_CHECK(tensor->ptr() != nullptr, false);
  KESTO_CHECK(ptr != nullptr, false);
  const uint64_t bytes = kesto_sizeof(tensor->_dtype) * static_cast<uint64_t>(shape.count());
  KESTO_CHECK(bytes <= tensor->_buffer->size(), false);
  std::memcpy(ptr, tensor->ptr(), bytes);
  return true;
}

bool transpose_tensor(Tensor* tensor, bool mark) {
  // The first successful call settles _transpose_mark; a later one ignores its mark.
  if (tensor->_is_transpose) return true;
  // A shape with values but no storage behind it has nothing to turn round.
  if (tensor->_shape.count() > 0 && !tensor->ptr()) return false;
  bool ok = false;
  if (tensor->_dtype == KestoDataType::FLOAT32) {
    Array<2, float> a = tensor->view<float>();
    ok = kesto_transpose_self(a);
  } else if (tensor->_dtype == KestoDataType::INT8) {
    Array<2, int8_t> a = tensor->view<int8_t>();
    ok = kesto_transpose_self(a);
  }
  if (!ok) return false;
  // Shape and flags change only after the values have moved, so a failure leaves them as they
  // were. INT8 scales stay in place, since the element count that fixes their offset is the same.
  std::swap(tensor->_shape._dims[0], tensor->_shape._dims[1]);
  tensor->_is_transpose = true;
  tensor->_transpose_mark = mark;
  return true;
}

namespace {
template <typename E>
bool complex_planes(Tensor* tensor) {
  const int32_t d0 = tensor->size(0);
  const int32_t d1 = tensor->size(1);
  const int64_t count = static_cast<int64_t>(d0) * d1;
  // An empty weight has no planes to split; only its shape turns round.
  if (count == 0) return true;
  Buffer tmp(static_cast<uint64_t>(count) * 2 * sizeof(E));
  if (!tmp.ptr()) return false;
  E* data = tensor->data<E>();
  E* t = static_cast<E*>(tmp.ptr());
  // d0 rows of 2*d1 values into 2*d1 rows of d0: row 2j real, 2j+1 imaginary.
  kesto_transpose(Array<2, const E>(data, {d0, 2 * d1}), make_matrix(t, 2 * d1, d0));
  // With d0 = 2 and d1 = 3, rows 0, 2 and 4 of t become data rows 0 to 2, and rows 1, 3 and 5
  // become data rows 3 to 5.
  for (int32_t j = 0; j < d1; ++j) {
    std::memcpy(data + static_cast<int64_t>(j) * d0, t + static_cast<int64_t>(2 * j) * d0,
                sizeof(E) * d0);
    std::memcpy(data + static_cast<int64_t>(d1 + j) * d0, t + static_cast<int64_t>(2 * j + 1) * d0,
                sizeof(E) * d0);
  }
  return true;
}
}  // namespace

bool tensor_complex_optimize(Tensor* tensor) {
  if (tensor->_is_transpose) return true;
  // Planes are split from the first two dimensions; only those with values
  // need storage behind them.
  if (int64_t{tensor->size(0)} * tensor->size(1) > 0 && !tensor->ptr()) return false;
  bool ok = false;
  if (tensor->_dtype == KestoDataType::COMPLEX64) {
    ok = complex_planes<float>(tensor);
  } else if (tensor->_dtype == KestoDataType::COMPLEX_INT8) {
    ok = complex_planes<int8_t>(tensor);
  }
  if (!ok) return false;
  // The shape now names one plane of d1 rows by d0; the imaginary plane, of the same size, starts
  // d0 * d1 values in.
  std::swap(tensor->_shape._dims[0], tensor->_shape._dims[1]);
  tensor->_is_transpose = true;
  return true;
}

}  // namespace zur_eredi::mobile
