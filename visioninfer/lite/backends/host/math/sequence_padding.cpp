/*
 * Turns one LoD level into row offsets, checks both tensors against them, then moves the steps
 * with a copy loop shared by both directions. The functors settle the offsets, the common length
 * and the step width before they write. Padding first fills the whole destination with the pad
 * value, and the copy then overwrites the slots that hold real steps. A sequence too long for its
 * slot is found only in the copy loop, so after that fill.
 */
#include "visioninfer/lite/backends/host/math/sequence_padding.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace varsok::lite {
namespace vodud {
namespace {

// Rewrites every higher LoD level, which indexes entries of the level below,
// into row offsets of the data. Each index must name an entry of the level
// below it.
LoD ToAbsOffset(const LoD& in) {
  // A single level already holds row offsets. The early return also keeps in.size() - 1 from
  // wrapping on an empty LoD.
  if (in.size() < 2) return in;
  LoD result = in;
  // Works upward from the second-lowest level, so the level below is already in rows when it is
  // used. {{0, 2, 3}, {0, 2, 5, 9}} becomes {{0, 5, 9}, {0, 2, 5, 9}}.
  for (size_t level = in.size() - 1; level-- > 0;) {
    const std::vector<uint64_t>& below = result[level + 1];
    for (size_t i = 0; i < in[level].size(); ++i) {
      Check(in[level][i] < below.size());
      result[level][i] = below[in[level][i]];
    }
  }
  return result;
}

}  // namespace
}  // namespace vodud

namespace host::math {
namespace {

constexpr int64_t kMaxCount = std::numeric_limits<int32_t>::max();

template <typename T>
T Scaled(T value, float scale) {
  if constexpr (std::is_same_v<T, float>) {
    return value * scale;
  } else if constexpr (std::is_same_v<T, double>) {
    return value * static_cast<double>(scale);
  } else {
    // Integers go through float and the cast drops the fraction: 7 scaled by 0.5 gives 3.
    return static_cast<T>(static_cast<float>(value) * scale);
  }
}

// The offsets of one level: at least one entry, non-decreasing, ending at the
// sequence tensor's first extent, so that every sequence lies inside it.
std::vector<uint64_t> LevelOffsets(const TensorLite& seq_tensor, int lod_level) {
  const LoD abs = vodud::ToAbsOffset(seq_tensor.lod());
  Check(lod_level >= 0 && static_cast<size_t>(lod_level) < abs.size());
  const std::vector<uint64_t>& offsets = abs[lod_level];
  Check(!offsets.empty());
  // Lengths are unsigned differences of neighbouring offsets, so a decreasing pair would wrap to a
  // huge length.
  Check(std::is_sorted(offsets.begin(), offsets.end()));
  Check(!seq_tensor.dims().empty());
  const int64_t rows = seq_tensor.dims()[0];
  // Both functors divide the element count by this extent to get the step width, so zero has to be
  // refused here.
  Check(rows >= 1);
  Check(offsets.back() == static_cast<uint64_t>(rows));
  return offsets;
}

// Offsets {0, 2, 5, 9} mean lengths 2, 3 and 4, so -1 gives 4; a lone offset gives 0. A given
// length is returned unchecked, and CopyValidData refuses it if a sequence turns out longer.
int LongestOrGiven(const std::vector<uint64_t>& offsets, int pad_seq_len) {
  if (pad_seq_len != -1) return pad_seq_len;
  uint64_t longest = 0;
  for (size_t i = 0; i + 1 < offsets.size(); ++i) {
    longest = std::max(longest, offsets[i + 1] - offsets[i]);
  }
  return static_cast<int>(longest);
}

void CheckRanks(const TensorLite& seq_tensor, const TensorLite& pad_tensor) {
  const size_t seq_rank = seq_tensor.dims().size();
  const size_t pad_rank = pad_tensor.dims().size();
  // The extra rank allows sequence and time to be separate axes, as when {9, 8} is padded to {3,
  // 4, 8}. Extents are not compared, because the copy works on flat positions and CheckSizes only
  // needs enough elements.
  Check(pad_rank == seq_rank || pad_rank == seq_rank + 1);
}

// The sequence tensor within 32-bit counts, so that its step width fits the
// 32-bit width the step copy takes (a wider one would wrap, and the copy
// would move nothing or the wrong elements yet succeed); the padded one, of
// any count, holding every slot the layout can address (N x L x W elements,
// a product that may pass 64 bits).
void CheckSizes(const TensorLite& seq_tensor, const TensorLite& pad_tensor, size_t sequences,
                int pad_seq_len, int64_t step_width) {
  Check(seq_tensor.numel() >= 0 && seq_tensor.numel() <= kMaxCount);
  Check(pad_tensor.numel() >= 0);
  // A length of zero or less has no slots to count; CopyValidData then refuses any sequence that
  // has a step.
  if (pad_seq_len > 0) {
    int64_t slots = 0;
    Check(!__builtin_mul_overflow(static_cast<int64_t>(sequences), int64_t{pad_seq_len}, &slots));
    Check(!__builtin_mul_overflow(slots, step_width, &slots));
    Check(slots <= pad_tensor.numel());
  }
}

template <typename T>
void CheckReadable(const TensorLite& tensor) {
  // The shape alone does not prove that the buffer holds that many elements of T, and the raw
  // pointer reads rely on it.
  Check(tensor.memory_size() >= static_cast<size_t>(tensor.numel()) * sizeof(T));
}

}  // namespace

template <typename T>
void CopyValidData(TensorLite* dst_tensor, const TensorLite* src_tensor,
                   const std::vector<uint64_t>& seq_offsets, int pad_seq_len, int step_width,
                   bool norm_by_len, CopyType copy_type, PadLayout layout) {
  // N sequences need N + 1 offsets. Converting to signed before subtracting makes an empty list
  // give -1, which the next line catches.
  const int64_t seq_num = static_cast<int64_t>(seq_offsets.size()) - 1;
  if (seq_num <= 0) return;
  const int64_t width = step_width;
  // For 3 sequences, length 4 and width 8, the strides per sequence and per step are 32 and 8
  // batch first, or 8 and 24 length first. Step 2 of sequence 1 then starts at 48 or at 56.
  const int64_t seq_stride =
      layout == PadLayout::kBatchFirst ? static_cast<int64_t>(pad_seq_len) * width : width;
  const int64_t step_stride = layout == PadLayout::kBatchFirst ? width : seq_num * width;
  T* dst = dst_tensor->mutable_data<T>();
  const T* src = src_tensor->data<T>();
  for (int64_t i = 0; i < seq_num; ++i) {
    const int64_t len = static_cast<int64_t>(seq_offsets[i + 1] - seq_offsets[i]);
    // Keeps a long sequence from running into slots that belong to other sequences or past the end
    // of the padded data.
    Check(len <= pad_seq_len);
    // An empty sequence has nothing to copy, and skipping it keeps the reciprocal below from
    // dividing by zero.
    if (len <= 0) continue;
    const float scale = 1.0f / static_cast<float>(len);
    for (int64_t j = 0; j < len; ++j) {
      const int64_t seq_pos = (static_cast<int64_t>(seq_offsets[i]) + j) * width;
      const int64_t pad_pos = i * seq_stride + j * step_stride;
      const int64_t from = copy_type == CopyType::kSequenceToPadded ? seq_pos : pad_pos;
      const int64_t to = copy_type == CopyType::kSequenceToPadded ? pad_pos : seq_pos;
      if (width > 0) std::memcpy(dst + to, src + from, width * sizeof(T));
      if (norm_by_len) {
        // Scales the elements just copied, in the destination, so the source is only read.
        for (int64_t k = 0; k < width; ++k) dst[to + k] = Scaled(dst[to + k], scale);
      }
    }
  }
}

template <typename T>
void PaddingLoDTensorFunctor<TargetType::kHost, T>::operator()(
    const HostContext&, const TensorLite& seq_tensor, TensorLite* pad_tensor,
    const TensorLite& pad_value, int pad_seq_len, int lod_level, bool norm_by_times,
    PadLayout layout) {
  const std::vector<uint64_t> offsets = LevelOffsets(seq_tensor, lod_level);
  pad_seq_len = LongestOrGiven(offsets, pad_seq_len);
  const int64_t step_width = seq_tensor.numel() / seq_tensor.dims()[0];
  CheckRanks(seq_tensor, *pad_tensor);
  Check(pad_value.numel() == 1 || pad_value.numel() == step_width);
  CheckSizes(seq_tensor, *pad_tensor, offsets.size() - 1, pad_seq_len, step_width);
  CheckReadable<T>(seq_tensor);
  CheckReadable<T>(pad_value);

  // The destination is requested only after the checks above, so a failure in one of them leaves
  // its contents alone.
  T* pad = pad_tensor->mutable_data<T>();
  const T* value = pad_value.data<T>();
  const int64_t count = pad_tensor->numel();
  // A step of no elements has no pad vector to repeat.
  Check(count == 0 || pad_value.numel() > 0);
  if (pad_value.numel() == 1) {
    std::fill(pad, pad + count, value[0]);
  } else {
    // Both layouts keep the elements of a step together, so every step starts at a multiple of
    // step_width. With width 3, element 7 takes value[1]. A zero width never reaches the modulo,
    // since count is then 0.
    for (int64_t k = 0; k < count; ++k) pad[k] = value[k % step_width];
  }
  CopyValidData<T>(pad_tensor, &seq_tensor, offsets, pad_seq_len, static_cast<int>(step_width),
                   norm_by_times, CopyType::kSequenceToPadded, layout);
}

template <typename T>
void UnpaddingLoDTensorFunctor<TargetType::kHost, T>::operator()(
    const HostContext&, const TensorLite& pad_tensor, TensorLite* seq_tensor, int pad_seq_len,
    int lod_level, bool norm_by_times, PadLayout layout) {
  const std::vector<uint64_t> offsets = LevelOffsets(*seq_tensor, lod_level);
  pad_seq_len = LongestOrGiven(offsets, pad_seq_len);
  CheckRanks(*seq_tensor, pad_tensor);
  const int64_t step_width = seq_tensor->numel() / seq_tensor->dims()[0];
  CheckSizes(*seq_tensor, pad_tensor, offsets.size() - 1, pad_seq_len, step_width);
  // Only the padded tensor is read here; CopyValidData obtains the sequence tensor's storage
  // through mutable_data.
  CheckReadable<T>(pad_tensor);
  // The factor is 1 / length in this direction too, so it does not undo scaling done while
  // padding: an 8 in a four-step sequence becomes 2, then 0.5.
  CopyValidData<T>(seq_tensor, &pad_tensor, offsets, pad_seq_len, static_cast<int>(step_width),
                   norm_by_times, CopyType::kPaddedToSequence, layout);
}

// The template bodies are in this source file, so other files can link only against the element
// types listed below.
#define VISIONINFER_SEQUENCE_PADDING(T)                                                        \
  template void CopyValidData<T>(TensorLite*, const TensorLite*, const std::vector<uint64_t>&, \
                                 int, int, bool, CopyType, PadLayout);                         \
  template class PaddingLoDTensorFunctor<TargetType::kHost, T>;                                \
  template class UnpaddingLoDTensorFunctor<TargetType::kHost, T>;
VISIONINFER_SEQUENCE_PADDING(int32_t)
VISIONINFER_SEQUENCE_PADDING(int64_t)
VISIONINFER_SEQUENCE_PADDING(float)
VISIONINFER_SEQUENCE_PADDING(double)
#undef VISIONINFER_SEQUENCE_PADDING

}  // namespace host::math
}  // namespace varsok::lite
