#pragma once
// Joining tensors of one element type: stacking along a new axis, or
// concatenating along an existing one. Out's shape is the caller's; both
// routines refuse inputs that disagree with the first, or an Out whose
// element count is not what they write.

#include <cstdint>
#include <vector>

namespace varsok::lite {
class TensorLite;
}

namespace varsok::lite::host::math {

// A negative axis counts from rank + 1.
template <typename T>
void stack_func(const std::vector<const TensorLite*>& inputs, int axis, TensorLite* out);

// The axis must lie in [0, rank).
template <typename T>
void concat_func(const std::vector<const TensorLite*>& inputs, int axis, TensorLite* out);

}  // namespace varsok::lite::host::math
