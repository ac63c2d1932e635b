#pragma once
// What every host kernel file does at load: a creator that names the kernel,
// and the declared types of its arguments under its kernel type text.

#include <string>
#include <vector>

#include "visioninfer/lite/kernels/kernel_family.h"

namespace varsok::lite::kernels::host {

template <typename K>
KernelFactory::Creator HostCreator(const std::string& op_type, const std::string& alias = "def") {
  return KernelCreator<K>(op_type, alias);
}

using kernels::ArgType;

// Registers each argument, in order, for the kernel at {kHost, precision, layout}.
inline bool RegisterHostArgs(const std::string& kernel_type, PrecisionType precision,
                             DataLayoutType layout, const std::vector<ArgType>& args) {
  return RegisterArgs(TargetType::kHost, kernel_type, precision, layout, args);
}

// The kernel's host context: an empty holder is given one (it holds no
// data); a holder of another target's context fails the check.
inline HostContext& HostContextOf(KernelBase* kernel) { return ContextOf<HostContext>(kernel); }

}  // namespace varsok::lite::kernels::host

// The anchor of a host kernel at {kHost, kAny, kAny} with alias "def"; it
// records the key with the file that registers it.
#define VISIONINFER_HOST_ANCHOR(name, key)                         \
  int touch_##name##kHostkAnykAnydef() {                           \
    OpKernelInfoCollector::Global().AddKernel2path(key, __FILE__); \
    return 0;                                                      \
  }
