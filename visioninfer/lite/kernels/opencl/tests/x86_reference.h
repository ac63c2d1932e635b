#pragma once
// Runs an op's x86 kernel on host tensors, the reference the OpenCL kernels
// of the same op are compared with.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "visioninfer/lite/core/context.h"
#include "visioninfer/lite/core/kernel.h"
#include "visioninfer/lite/core/op_registry.h"

namespace varsok::lite::testing {

template <typename Param>
void RunX86Kernel(const std::string& op_type, const Param& param) {
  auto kernels =
      KernelFactory::Global().Create(op_type, TargetType::kX86, PrecisionType::kFloat,
                                     DataLayoutType::kNCHW);
  ASSERT_FALSE(kernels.empty()) << op_type;
  std::unique_ptr<KernelBase> kernel = std::move(kernels.front());
  kernel->SetContext(std::make_unique<KernelContext>());
  kernel->SetParam(param);
  kernel->Launch();
}

}  // namespace varsok::lite::testing
