/*
 * Finds the index of the greatest element along one axis and writes the indices as a flat outer x
 * inner block. The input is viewed as outer x size x inner, so one triple loop serves each rank
 * and axis.
 */
#include "visioninfer/lite/backends/host/math/argmax.h"

namespace varsok::lite::host::math {

template <typename InType, typename OutType>
void argmax_func(const TensorLite* input, int axis, TensorLite* output) {
  const std::vector<int64_t>& dims = input->dims().data();
  const auto rank = static_cast<int>(dims.size());
  Check(axis >= 0 && axis < rank);
  const int64_t size = dims[axis];
  int64_t outer = 1;
  int64_t inner = 1;
  for (int i = 0; i < rank; ++i) {
    Check(dims[i] >= 0);
    if (i < axis) outer *= dims[i];
    if (i > axis) inner *= dims[i];
  }
  // No candidate to pick from.
  Check(size > 0 || outer * inner == 0);
  Check(input->memory_size() >= static_cast<size_t>(input->numel()) * sizeof(InType));
  // Out's shape is the op's (with or without the kept axis); it must take
  // the outer × inner winners.
  Check(output->numel() >= outer * inner);
  OutType* out = output->mutable_data<OutType>();
  const InType* in = input->data<InType>();
  // For dims {2, 3, 4} and axis 1, outer is 2, inner 4 and block 12; n = 1, k = 2 compares
  // elements 14, 18 and 22 and writes out[6].
  const int64_t block = size * inner;
  for (int64_t n = 0; n < outer; ++n) {
    for (int64_t k = 0; k < inner; ++k) {
      const InType* row = in + n * block + k;
      int64_t best = 0;
      for (int64_t i = 1; i < size; ++i) {
        // The negated test moves on for ties and NaN: {3, 5, 5} gives 2, and so does {7, NaN, 2}.
        if (!(row[best * inner] > row[i * inner])) best = i;
      }
      out[n * inner + k] = static_cast<OutType>(best);
    }
  }
}

#define VISIONINFER_ARGMAX(T)                                                 \
  template void argmax_func<T, int32_t>(const TensorLite*, int, TensorLite*); \
  template void argmax_func<T, int64_t>(const TensorLite*, int, TensorLite*);
VISIONINFER_ARGMAX(float)
VISIONINFER_ARGMAX(double)
VISIONINFER_ARGMAX(int64_t)
VISIONINFER_ARGMAX(int32_t)
VISIONINFER_ARGMAX(int16_t)
VISIONINFER_ARGMAX(uint8_t)
#undef VISIONINFER_ARGMAX

}  // namespace varsok::lite::host::math
