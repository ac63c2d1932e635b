#pragma once
// "pool2d": the maximum or average of X [N, C, H, W] over windows, into Out
// [N, C, OH, OW]; global pooling takes the whole plane, adaptive pooling
// takes "ksize" as the output size.

#include <cstdint>

namespace varsok::lite::operators {

// (input - filter + padding_1 + padding_2 + (ceil_mode ? stride - 1 : 0)) / stride + 1,
// truncating toward zero. Fails for a stride of 0.
int64_t PoolOutputSize(int64_t input_size, int64_t filter_size, int64_t padding_1,
                       int64_t padding_2, int64_t stride, bool ceil_mode);

}  // namespace varsok::lite::operators
