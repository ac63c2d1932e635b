#pragma once
// The x86 kernel family's pattern: creators, declared argument types at
// {kX86, precision, layout, device 0}, the x86 context, and anchors.

#include <memory>
#include <string>
#include <vector>

#include "visioninfer/lite/core/context.h"
#include "visioninfer/lite/kernels/kernel_family.h"

namespace varsok::lite::kernels::x86 {

template <typename K>
KernelFactory::Creator X86Creator(const std::string& op_type, const std::string& alias = "def") {
  return KernelCreator<K>(op_type, alias);
}

using kernels::ArgType;

inline bool RegisterX86Args(const std::string& kernel_type, PrecisionType precision,
                            DataLayoutType layout, const std::vector<ArgType>& args) {
  return RegisterArgs(TargetType::kX86, kernel_type, precision, layout, args);
}

// The kernel's x86 context: an empty holder is given one (it holds no
// data); a holder of another target's context fails the check.
inline X86Context& X86ContextOf(KernelBase* kernel) { return ContextOf<X86Context>(kernel); }

}  // namespace varsok::lite::kernels::x86

// The anchor of an x86 key: records "op,kX86,precision,layout,alias" with the
// file that registers it. `name` is the anchor's name after "touch_".
#define VISIONINFER_X86_ANCHOR(name, key)                          \
  int touch_##name() {                                             \
    OpKernelInfoCollector::Global().AddKernel2path(key, __FILE__); \
    return 0;                                                      \
  }
