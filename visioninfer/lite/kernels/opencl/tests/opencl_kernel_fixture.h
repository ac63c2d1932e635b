#pragma once
// Helpers of the OpenCL kernel tests: host data into and out of default-layout
// images, kernels created through the factory with an OpenCL context.

#include <memory>
#include <string>
#include <vector>

#include "visioninfer/lite/core/kernel.h"
#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite::testing {

// True when the runtime found an OpenCL device (PoCL on the build machines).
bool OpenCLUsable();

// Gives `t` the shape and an image holding `values` (NCHW order); an empty
// shape gets the one-pixel image kernels give empty tensors.
void UploadImage(TensorLite* t, const std::vector<int64_t>& dims, const std::vector<float>& values);
// The NCHW values of an image tensor (float or half-float elements), after
// the queue has finished.
std::vector<float> DownloadImage(const TensorLite& t);
// True when the tensor's image holds half-float (CL_HALF_FLOAT) elements.
bool HasHalfFloatElements(const TensorLite& t);

// The only kernel registered for (op type, kOpenCL, precision, layout) with
// the given alias, with a fresh OpenCL context.
std::unique_ptr<KernelBase> CreateOpenCLKernel(const std::string& op_type,
                                               PrecisionType precision, DataLayoutType layout,
                                               const std::string& alias);

}  // namespace varsok::lite::testing
