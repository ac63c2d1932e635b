#pragma once
// Argument declarations of OpenCL kernels whose arguments live on several
// targets (an image input beside host shape or size tensors).

#include <string>
#include <vector>

#include "visioninfer/lite/core/place.h"

namespace varsok::lite::kernels::opencl {

struct PlacedArg {
  std::string name;
  bool input;
  TargetType target;
  PrecisionType precision;
  DataLayoutType layout;
};

// An image argument of the default layout at kFP16.
inline PlacedArg ImageArg(const std::string& name, bool input) {
  return {name, input, TargetType::kOpenCL, PrecisionType::kFP16, DataLayoutType::kImageDefault};
}

// Registers each argument for the kernel at {kOpenCL, precision, layout, 0}.
void RegisterPlacedArgs(const std::string& kernel_type, PrecisionType precision,
                        DataLayoutType layout, const std::vector<PlacedArg>& args);

}  // namespace varsok::lite::kernels::opencl
