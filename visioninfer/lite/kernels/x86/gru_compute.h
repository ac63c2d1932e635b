#pragma once
// The x86 "gru" kernel and the thread count that picks its step path.

#include <cstdint>

#include "visioninfer/lite/kernels/x86/x86_kernel.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite {

// Read from the environment variable "varsok_num_threads" while the library
// loads (1 when unset); from 4 on, the GRU packs its weights for the steps.
extern int32_t varsok_num_threads;

namespace kernels::x86 {

template <typename T>
class GRUCompute
    : public KernelLite<TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  void Run() override;
};

}  // namespace kernels::x86
}  // namespace varsok::lite
