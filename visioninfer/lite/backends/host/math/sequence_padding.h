#pragma once
// Conversion between a LoD batch of variable-length sequences (all time steps
// one after another) and the dense form where every sequence fills a slot of
// one common length, the rest of the slot holding a pad value.

#include <cstdint>
#include <vector>

#include "visioninfer/lite/core/context.h"
#include "visioninfer/lite/core/tensor.h"

namespace varsok::lite::host::math {

enum class PadLayout { kBatchFirst = 0, kLengthFirst = 1 };
enum class CopyType { kSequenceToPadded = 0, kPaddedToSequence = 1 };

// Copies the steps of every sequence between the two forms; with `norm_by_len`
// each copied step is scaled by 1 / its sequence's length. Fails on the first
// sequence longer than `pad_seq_len`; the ones before it are already copied.
template <typename T>
void CopyValidData(TensorLite* dst_tensor, const TensorLite* src_tensor,
                   const std::vector<uint64_t>& seq_offsets, int pad_seq_len, int step_width,
                   bool norm_by_len, CopyType copy_type, PadLayout layout);

template <TargetType Target, typename T>
class PaddingLoDTensorFunctor;
template <TargetType Target, typename T>
class UnpaddingLoDTensorFunctor;

// `pad_seq_len` -1 takes the longest sequence's length. The pad value holds
// one element or one step. The padded tensor's shape is the caller's; it must
// hold every slot the layout addresses.
template <typename T>
class PaddingLoDTensorFunctor<TargetType::kHost, T> {
 public:
  void operator()(const HostContext& context, const TensorLite& seq_tensor, TensorLite* pad_tensor,
                  const TensorLite& pad_value, int pad_seq_len, int lod_level, bool norm_by_times,
                  PadLayout layout);
};

// The sequence tensor's shape and LoD (set by the caller) say what to extract;
// padding steps are never read.
template <typename T>
class UnpaddingLoDTensorFunctor<TargetType::kHost, T> {
 public:
  void operator()(const HostContext& context, const TensorLite& pad_tensor, TensorLite* seq_tensor,
                  int pad_seq_len, int lod_level, bool norm_by_times, PadLayout layout);
};

}  // namespace varsok::lite::host::math
