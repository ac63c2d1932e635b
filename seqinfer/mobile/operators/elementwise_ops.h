// Factories of the element-wise arithmetic operators ("add_bias", "add_const",
// "add", "mul", "div", "negative", "pow", "log", "clip", "scale", "sum") and
// the output sizing they share. Each class lives in its own source.
#pragma once

#include <initializer_list>

#include "seqinfer/core/operator.h"

namespace zur_eredi::mobile {

Operator* create_add_bias_op(const OperatorConfig& config);
Operator* create_add_const_op(const OperatorConfig& config);
Operator* create_add_op(const OperatorConfig& config);
Operator* create_mul_op(const OperatorConfig& config);
Operator* create_div_op(const OperatorConfig& config);
Operator* create_negative_op(const OperatorConfig& config);
Operator* create_pow_op(const OperatorConfig& config);
Operator* create_log_op(const OperatorConfig& config);
Operator* create_clip_op(const OperatorConfig& config);
Operator* create_scale_op(const OperatorConfig& config);
Operator* create_sum_op(const OperatorConfig& config);

// Gives `y` the shape and a buffer of its element count; false when the
// buffer cannot grow.
inline bool resize_to(Tensor* y, const Shape& shape) {
  y->_shape = shape;
  return y->_buffer->resize(kesto_sizeof(y->_dtype) * static_cast<uint64_t>(y->size()));
}

// All elements of a float tensor as one row.
inline Array<1, const float> as_vector(const Tensor* t) {
  return make_vector(t->data<const float>(), static_cast<int32_t>(t->size()));
}

// The given tensors, those the kernels read and write, are single-precision;
// the operator's other inputs and outputs are not looked at.
inline bool all_float32(std::initializer_list<const Tensor*> tensors) {
  for (const Tensor* t : tensors)
    if (t->data_type() != KestoDataType::FLOAT32) return false;
  return true;
}

// For operators that take their data as floats whatever its kind: every
// element of the given tensors is at least four bytes wide, so the floats
// read or written stay inside their buffers.
inline bool holds_floats(std::initializer_list<const Tensor*> tensors) {
  for (const Tensor* t : tensors)
    if (kesto_sizeof(t->data_type()) < sizeof(float)) return false;
  return true;
}

}  // namespace zur_eredi::mobile
