#pragma once
// What every kernel file of a target does at load: a creator that names the
// kernel, and the declared types of its arguments under its kernel type
// text. The host and x86 families both use it.

#include <memory>
#include <string>
#include <vector>

#include "visioninfer/lite/core/context.h"
#include "visioninfer/lite/core/kernel.h"
#include "visioninfer/lite/core/op_registry.h"

namespace varsok::lite::kernels {

template <typename K>
KernelFactory::Creator KernelCreator(const std::string& op_type, const std::string& alias = "def") {
  return [op_type, alias] {
    auto kernel = std::make_unique<K>();
    kernel->set_op_type(op_type);
    kernel->set_alias(alias);
    return std::unique_ptr<KernelBase>(std::move(kernel));
  };
}

// The kernel's context of type C: an empty holder is given one (the host
// and x86 contexts hold no data); a holder of another type fails the check.
template <typename C>
C& ContextOf(KernelBase* kernel) {
  if (kernel->mutable_context() == nullptr) {
    kernel->SetContext(std::make_unique<KernelContext>());
  }
  return kernel->mutable_context()->As<C>();
}

struct ArgType {
  std::string name;
  bool input;
  PrecisionType precision{PrecisionType::kAny};
  DataLayoutType layout{DataLayoutType::kAny};
  int device{-1};
  bool list{false};
};

// Registers each argument, in order, for the kernel at {target, precision,
// layout, device 0}.
bool RegisterArgs(TargetType target, const std::string& kernel_type, PrecisionType precision,
                  DataLayoutType layout, const std::vector<ArgType>& args);

}  // namespace varsok::lite::kernels
