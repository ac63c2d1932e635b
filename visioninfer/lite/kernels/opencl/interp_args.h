#pragma once
// What the interpolation kernels share: their registration.

#include <string>

#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/kernels/kernel_family.h"
#include "visioninfer/lite/kernels/opencl/kernel_args.h"

namespace varsok::lite::kernels::opencl {

// X and Out as images; the size inputs stay on the host for shape inference.
template <typename K>
KernelRegistrar InterpRegistrar(const std::string& op_type) {
  const PlacedArg host_int{"", true, TargetType::kARM, PrecisionType::kInt32,
                           DataLayoutType::kNCHW};
  PlacedArg out_size = host_int, size_tensor = host_int;
  out_size.name = "OutSize";
  size_tensor.name = "SizeTensor";
  RegisterPlacedArgs(
      op_type + "/ImageDefault", PrecisionType::kFP16, DataLayoutType::kImageDefault,
      {ImageArg("X", true),
       out_size,
       size_tensor,
       {"Scale", true, TargetType::kARM, PrecisionType::kFloat, DataLayoutType::kNCHW},
       ImageArg("Out", false)});
  return KernelRegistrar(op_type, TargetType::kOpenCL, PrecisionType::kFP16,
                         DataLayoutType::kImageDefault, KernelCreator<K>(op_type, "ImageDefault"));
}

}  // namespace varsok::lite::kernels::opencl
