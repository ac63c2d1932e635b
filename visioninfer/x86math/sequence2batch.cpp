/*
 * Turns sequences into time-major batches and back through one row index, level 1 of the batch
 * LoD. The forward functor builds that index, or takes the one already in the batch, and gathers
 * rows by it; the backward functor scatters by the same index, which puts each row back where it
 * came from. Both leave the copying and the index bounds to the row copier.
 */
#include "visioninfer/x86math/sequence2batch.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "visioninfer/x86math/lod_checks.h"
#include "visioninfer/x86math/tensor_checks.h"

namespace varsok::lite::x86::math {

namespace {

// The batch LoD's source rows, one per row of the sequence tensor.
void CheckBatchLod(const TensorLite& batch, int64_t rows) {
  // More than two levels means levels 0 to 2 exist; level 1 must match the sequence rows exactly.
  Check(batch.lod().size() > 2 && batch.lod()[1].size() == static_cast<size_t>(rows));
}

}  // namespace

template <TargetType Target, typename T>
void CopyMatrixRowsFunctor<Target, T>::operator()(const Context<Target>&, const TensorLite& src,
                                                  const std::vector<uint64_t>& index_lod,
                                                  TensorLite* dst, bool is_src_index) const {
  Check(dst != nullptr && src.dims().size() == 2 && dst->dims().size() == 2);
  const int64_t width = src.dims()[1], src_rows = src.dims()[0];
  Check(dst->dims()[1] == width);
  const int64_t height = dst->dims()[0];
  // The index may be longer than dst is high; entries past height are neither checked nor used.
  Check(height >= 0 && width >= 0 && static_cast<int64_t>(index_lod.size()) >= height);
  // Gathering reads src at every index; scattering writes dst at every index
  // and reads src's first rows.
  const uint64_t bound = static_cast<uint64_t>(is_src_index ? src_rows : height);
  // Every index is tested before the first copy, so a bad one throws with dst's rows still
  // unwritten.
  for (int64_t i = 0; i < height; ++i) Check(index_lod[i] < bound);
  if (!is_src_index) Check(src_rows >= height);
  const T* in = ElementsHolding<T>(src);
  T* out = dst->template mutable_data<T>();
  // Zero-width rows hold nothing to copy, but dst has been allocated by now.
  if (width == 0) return;
  const size_t row_bytes = static_cast<size_t>(width) * sizeof(T);
  for (int64_t i = 0; i < height; ++i) {
    const int64_t from = is_src_index ? static_cast<int64_t>(index_lod[i]) : i;
    const int64_t to = is_src_index ? i : static_cast<int64_t>(index_lod[i]);
    std::memcpy(out + to * width, in + from * width, row_bytes);
  }
}

template <TargetType Target, typename T>
void LoDTensor2BatchFunctor<Target, T>::operator()(const Context<Target>& context,
                                                   const TensorLite& lod_tensor, TensorLite* batch,
                                                   bool is_cal_batch_lod, bool is_reverse) const {
  Check(batch != nullptr && !lod_tensor.dims().empty());
  const int64_t rows = lod_tensor.dims()[0];
  // With a ready LoD the order is taken as it stands, and is_reverse has no effect.
  if (!is_cal_batch_lod) {
    CheckBatchLod(*batch, rows);
    CopyMatrixRowsFunctor<Target, T>()(context, lod_tensor, batch->lod()[1], batch, true);
    return;
  }
  Check(lod_tensor.lod().size() == 1);
  const auto& offsets = lod_tensor.lod()[0];
  // As sizing the sequence list by the offsets less one would.
  if (offsets.empty()) throw std::length_error("the sequence LoD has no offset");
  // No sequence has no longest one to size the steps by.
  Check(offsets.size() >= 2);
  // Ascending offsets give the lengths, and level 1 has a place for every row
  // they name; rows past the last offset keep source row 0.
  Check(std::is_sorted(offsets.begin(), offsets.end()) &&
        offsets.back() <= static_cast<uint64_t>(rows) &&
        offsets.back() <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max()));

  std::vector<SeqInfo> seq_info;
  seq_info.reserve(offsets.size() - 1);
  for (size_t i = 0; i + 1 < offsets.size(); ++i) {
    seq_info.emplace_back(static_cast<int>(offsets[i]),
                          static_cast<int>(offsets[i + 1] - offsets[i]), static_cast<int>(i));
  }
  // Longest first, so the sequences still running at any step form a prefix of the list. The
  // stable sort keeps equal lengths in their input order.
  std::stable_sort(seq_info.begin(), seq_info.end(),
                   [](const SeqInfo& a, const SeqInfo& b) { return a.length > b.length; });

  // Offsets {0, 2, 5} give lengths 2 and 3, so sequence 1 sorts first. Level 0 becomes {0, 2, 4,
  // 5}, level 1 {2, 0, 3, 1, 4} and level 2 {1, 0}. Reversed, level 1 is {4, 1, 3, 0, 2}.
  LoD lod(3);
  // If every sequence is empty this is 0, the step loop does not run and level 0 is just {0}.
  const int max_len = seq_info.front().length;
  lod[0].resize(static_cast<size_t>(max_len) + 1);
  lod[1].resize(static_cast<size_t>(rows));
  lod[2].resize(seq_info.size());
  lod[0][0] = 0;
  size_t filled = 0;
  for (int t = 0; t < max_len; ++t) {
    for (const SeqInfo& seq : seq_info) {
      // The first sequence that has ended ends the step, since those after it are no longer; this
      // relies on the descending sort.
      if (seq.length <= t) break;
      lod[1][filled++] =
          static_cast<uint64_t>(is_reverse ? seq.start + seq.length - 1 - t : seq.start + t);
    }
    // The end of step t is the start of step t + 1, so step t's batch size is the difference of
    // the two entries.
    lod[0][static_cast<size_t>(t) + 1] = filled;
  }
  for (size_t k = 0; k < seq_info.size(); ++k) {
    lod[2][k] = static_cast<uint64_t>(seq_info[k].seq_index);
  }
  // The LoD must be set first, because the gather reads its index back from the batch.
  batch->set_lod(lod);
  CopyMatrixRowsFunctor<Target, T>()(context, lod_tensor, batch->lod()[1], batch, true);
}

template <TargetType Target, typename T>
void Batch2LoDTensorFunctor<Target, T>::operator()(const Context<Target>& context,
                                                   const TensorLite& batch,
                                                   TensorLite* lod_tensor) const {
  Check(lod_tensor != nullptr && !lod_tensor->dims().empty());
  CheckBatchLod(batch, lod_tensor->dims()[0]);
  // Passing false makes the index address destination rows: with {2, 0, 3, 1, 4}, batch row 0 goes
  // to sequence row 2.
  CopyMatrixRowsFunctor<Target, T>()(context, batch, batch.lod()[1], lod_tensor, false);
}

// The template bodies live in this source, so these instantiations are what lets other sources
// link to the float and double forms.
constexpr TargetType kX86 = TargetType::kX86;
template class CopyMatrixRowsFunctor<kX86, float>;
template class CopyMatrixRowsFunctor<kX86, double>;
template class LoDTensor2BatchFunctor<kX86, float>;
template class LoDTensor2BatchFunctor<kX86, double>;
template class Batch2LoDTensorFunctor<kX86, float>;
template class Batch2LoDTensorFunctor<kX86, double>;

}  // namespace varsok::lite::x86::math
