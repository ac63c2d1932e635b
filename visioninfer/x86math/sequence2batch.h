#pragma once
// Reordering the rows of a sequence tensor (one LoD level of row offsets)
// into time-major batches, where batch t holds row t of every sequence still
// running, and back. The batch LoD has three levels: the first batch row of
// each step, the source row of each batch row, and the sequences' sorted
// order. Every offset and index is checked before a row is copied.

#include <cstdint>
#include <vector>

#include "visioninfer/lite/core/context.h"
#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite::x86::math {

// Copies dst's rows from src by index: dst row i = src row index[i] when the
// index addresses source rows, else dst row index[i] = src row i. Both are
// two-dimensional of one width; dst already has its shape.
template <TargetType Target, typename T>
class CopyMatrixRowsFunctor {
 public:
  void operator()(const Context<Target>& context, const TensorLite& src,
                  const std::vector<uint64_t>& index_lod, TensorLite* dst, bool is_src_index) const;
};

template <TargetType Target, typename T>
class LoDTensor2BatchFunctor {
 public:
  struct SeqInfo {
    SeqInfo(int start, int length, int seq_index)
        : start(start), length(length), seq_index(seq_index) {}
    int start;
    int length;
    int seq_index;
  };

  // Writes the batch LoD when asked (is_reverse walks each sequence from its
  // last row), or reuses batch's own, then gathers the rows into batch order.
  void operator()(const Context<Target>& context, const TensorLite& lod_tensor, TensorLite* batch,
                  bool is_cal_batch_lod, bool is_reverse = false) const;
};

// Scatters batch rows back into sequence order by the batch LoD's level 1.
template <TargetType Target, typename T>
class Batch2LoDTensorFunctor {
 public:
  void operator()(const Context<Target>& context, const TensorLite& batch,
                  TensorLite* lod_tensor) const;
};

}  // namespace varsok::lite::x86::math
