#pragma once
// Creating an x86 kernel by op type and alias, and float tensors to feed it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite::kernels::x86::testing {

inline std::unique_ptr<KernelBase> X86Kernel(const std::string& op_type,
                                             const std::string& alias = "def",
                                             PrecisionType precision = PrecisionType::kFloat) {
  auto kernels =
      KernelFactory::Global().Create(op_type, TargetType::kX86, precision, DataLayoutType::kNCHW);
  for (auto& k : kernels) {
    if (k->alias() == alias) return std::move(k);
  }
  ADD_FAILURE() << "no x86 kernel " << op_type << "/" << alias;
  return nullptr;
}

inline void Fill(TensorLite* t, const std::vector<int64_t>& dims, const std::vector<float>& v) {
  t->Resize(dims);
  float* data = t->mutable_data<float>();
  for (size_t i = 0; i < v.size(); ++i) data[i] = v[i];
}

// Runs the x86 kernel of op_type on a record; a failed check throws.
template <typename P>
void RunX86(const std::string& op_type, const P& param,
            PrecisionType precision = PrecisionType::kFloat) {
  auto kernel = X86Kernel(op_type, "def", precision);
  ASSERT_TRUE(kernel);
  kernel->SetParam(param);
  kernel->Run();
}

inline std::vector<float> Floats(const TensorLite& t) {
  const float* data = t.data<float>();
  return std::vector<float>(data, data + t.numel());
}

}  // namespace varsok::lite::kernels::x86::testing
