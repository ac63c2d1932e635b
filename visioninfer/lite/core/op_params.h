#pragma once
// The base of every operator parameter record. Records whose shapes may be
// cached list their input and output tensors; the base lists none.

#include <memory>
#include <vector>

#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite::operators {

struct ParamBase {
  virtual ~ParamBase() = default;
  // The same vector on every call, or nullptr when shapes are not cached.
  virtual const std::vector<const TensorLite*>* input_tensor_ptrs() { return nullptr; }
  virtual std::vector<TensorLite*>* output_tensor_ptrs() { return nullptr; }

  // A record that lists its tensors builds each list on the first call, from
  // the references it holds then, and keeps it even when they are rebound;
  // copies of the record (every kernel's) share the kept lists.
  std::shared_ptr<std::vector<const TensorLite*>> input_tensor_ptrs_cache;
  std::shared_ptr<std::vector<TensorLite*>> output_tensor_ptrs_cache;

 protected:
  const std::vector<const TensorLite*>* KeptInputs(std::vector<const TensorLite*> list) {
    if (!input_tensor_ptrs_cache) {
      input_tensor_ptrs_cache = std::make_shared<std::vector<const TensorLite*>>(std::move(list));
    }
    return input_tensor_ptrs_cache.get();
  }
  std::vector<TensorLite*>* KeptOutputs(std::vector<TensorLite*> list) {
    if (!output_tensor_ptrs_cache) {
      output_tensor_ptrs_cache = std::make_shared<std::vector<TensorLite*>>(std::move(list));
    }
    return output_tensor_ptrs_cache.get();
  }
};

}  // namespace varsok::lite::operators
