#pragma once
// The elements of an integer tensor of either width, widened; any other
// precision, or fewer bytes than the shape claims, fails.

#include <cstdint>
#include <vector>

#include "visioninfer/lite/operators/shape_tensors.h"

namespace varsok::lite::operators {

inline std::vector<int64_t> IntegerValues(const TensorLite& tensor) {
  if (tensor.precision() == PrecisionType::kInt64) return TensorValues<int64_t>(tensor);
  const auto narrow = TensorValues<int32_t>(tensor);
  return {narrow.begin(), narrow.end()};
}

}  // namespace varsok::lite::operators
