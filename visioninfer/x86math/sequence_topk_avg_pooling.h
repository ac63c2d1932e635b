#pragma once
// Top-k average pooling of a batch of match matrices: for every row of every
// channel, the columns of its k_max largest values (ties to the lower
// column) and, for each k asked, the sum of the first k of them over k.

#include <vector>

#include "visioninfer/lite/core/context.h"
#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite::x86::math {

// The positions of the k largest of data[0, length), largest first; −1 where
// the row has no further value above −1e7. The row is not changed.
template <typename T>
void get_topk_pos(const T* data, int length, int k, int* pos, bool unused);

// X holds sequence i's channel_num maps of ROW's i-th rows by COLUMN's i-th
// columns from X.lod[0][i]. Out ([ROW's rows, channel_num × topks], shaped
// by the caller) gets ROW's offsets; pos is resized to hold the k_max
// positions of every row and channel. Every LoD, the topks (ascending to
// their last entry, from 1) and each sequence's element count are checked
// before anything is written.
template <TargetType Target, typename T>
class SequenceTopkAvgPoolingFunctor {
 public:
  void operator()(const TensorLite& X, const TensorLite& ROW, const TensorLite& COLUMN,
                  TensorLite* Out, TensorLite* pos, int channel_num, std::vector<int> topks);
};

}  // namespace varsok::lite::x86::math
