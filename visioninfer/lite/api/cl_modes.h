#pragma once
// The OpenCL settings a configuration passes to the runtime, kept apart from
// the OpenCL headers so the public interface does not pull them in.

#include <cstdint>

namespace varsok::lite_api {

enum CLTuneMode : int32_t {
  CL_TUNE_NONE = 0,
  CL_TUNE_RAPID = 1,
  CL_TUNE_NORMAL = 2,
  CL_TUNE_EXHAUSTIVE = 3,
};

// AUTO takes half precision when the device supports it.
enum CLPrecisionType : int32_t {
  CL_PRECISION_AUTO = 0,
  CL_PRECISION_FP32 = 1,
  CL_PRECISION_FP16 = 2,
};

}  // namespace varsok::lite_api
