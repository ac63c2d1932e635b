#pragma once
// Tiling: Out element (o0, ..., on-1) is X element (o0 mod S0, ..., on-1 mod
// Sn-1). The last axis is tiled from X, every other axis inside Out by whole
// block copies from the back, so no temporary of tensor size is needed.

#include <cstdint>
#include <vector>

#include "visioninfer/lite/core/kernel.h"
#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite::kernels::host {

// Tiles `x` (dims S, elements of `width` bytes) by `times` into `dst`, the
// memory of `out`, which must hold exactly prod(S[i] x times[i]) elements.
void Tile(const TensorLite& x, const std::vector<int32_t>& times, const TensorLite& out,
          char* dst, size_t width);

template <typename T, PrecisionType P>
class ExpandCompute : public KernelLite<TargetType::kHost, P, DataLayoutType::kAny> {
 public:
  void Run() override;
};

template <typename T, PrecisionType P>
class ExpandAsCompute : public KernelLite<TargetType::kHost, P, DataLayoutType::kAny> {
 public:
  void Run() override;
};

}  // namespace varsok::lite::kernels::host
