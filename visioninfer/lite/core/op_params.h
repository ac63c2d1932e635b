#pragma once
// The base of every operator parameter record. Records whose shapes may be
// cached list their input and output tensors; the base lists none.

#include <vector>

#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite::operators {

struct ParamBase {
  virtual ~ParamBase() = default;
  // The same vector on every call, or nullptr when shapes are not cached.
  virtual const std::vector<const TensorLite*>* input_tensor_ptrs() { return nullptr; }
  virtual std::vector<TensorLite*>* output_tensor_ptrs() { return nullptr; }
};

}  // namespace varsok::lite::operators
