#pragma once
// "search_grnn" on x86: a three-gate recurrent layer over variable-length
// sequences, run time step by time step over the sequences still active,
// longest first, with the hidden states put back in sequence order.

#include "visioninfer/lite/core/kernel.h"
#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite::kernels::x86 {

template <typename T>
class SearchGrnnCompute
    : public KernelLite<TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW> {
 public:
  void Run() override;

  // Fills idx_sorted_by_width (sequences by decreasing length, ties kept in
  // order) and layout_input (X's rows time-major in that order, its LoD the
  // step offsets).
  void PrepareLayout(const TensorLite& input);
  // Rows of row_width values from layout order back to sequence order.
  void CopyBack(const T* src, T* dst, int row_width);
};

}  // namespace varsok::lite::kernels::x86
