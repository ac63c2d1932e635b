#pragma once
// Host weights (a persistable operand, slopes) become an OpenCL image once,
// laid out by the converter a kernel names.

#include <memory>

#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite {
class CLImageConverterBase;
}

namespace varsok::lite::kernels::opencl {

// An image tensor holding `source`'s host floats as `converter` lays them out,
// half or float after the converter's precision.
std::unique_ptr<TensorLite> MakeWeightImage(const TensorLite& source,
                                            CLImageConverterBase* converter);

}  // namespace varsok::lite::kernels::opencl
