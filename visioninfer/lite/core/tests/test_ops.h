#pragma once
// Operators and kernels that the core tests register: they count what the
// engine calls on them.

#include <string>
#include <vector>

#include "visioninfer/lite/core/op_lite.h"

namespace varsok::lite::testing_ops {

// Calls seen since the last Reset, in order ("run:<alias>", "prepare:<alias>", "infer:<op>").
std::vector<std::string>& Calls();
void Reset();

// One input X, one output Out; Out takes X's shape (doubled outermost
// dimension when the attribute "double" is set). The record lists its tensors
// so that shapes are cached.
struct CopyParam : operators::ParamBase {
  const TensorLite* x{nullptr};
  TensorLite* out{nullptr};
  bool fail_infer{false};
  const std::vector<const TensorLite*>* input_tensor_ptrs() override;
  std::vector<TensorLite*>* output_tensor_ptrs() override;

 private:
  std::vector<const TensorLite*> inputs_;
  std::vector<TensorLite*> outputs_;
};

}  // namespace varsok::lite::testing_ops
