/*
 * Picks the largest columns of each match-matrix row and averages them for several k at once. The
 * functor checks the three LoDs against each other, sizes the outputs, then calls get_topk_pos
 * once per row and channel with the largest k. Running sums over those positions serve the smaller
 * k without another search.
 */
#include "visioninfer/x86math/sequence_topk_avg_pooling.h"

#include <algorithm>

#include "visioninfer/x86math/lod_checks.h"
#include "visioninfer/x86math/tensor_checks.h"

namespace varsok::lite::x86::math {

namespace {

// What a taken value is overwritten with, and what no value may equal.
constexpr float kTaken = -10000000.0f;

// Level 0 of a tensor, from 0 and never decreasing; its rows are offsets only.
const std::vector<uint64_t>& Offsets(const TensorLite& t) {
  Check(!t.lod().empty() && !t.lod()[0].empty());
  // The limit passed is the list's own last offset, so the tensor's shape plays no part. The
  // reference points into the tensor; the functor copies it before it changes any output.
  CheckOffsets(t.lod()[0], static_cast<int64_t>(t.lod()[0].back()), true);
  return t.lod()[0];
}

}  // namespace

template <typename T>
void get_topk_pos(const T* data, int length, int k, int* pos, bool) {
  // Works on a copy because chosen values get overwritten; a negative length gives an empty one.
  // Each position takes a full pass, so the cost grows with k times length.
  std::vector<T> work(data, data + std::max(length, 0));
  const int taken = std::min(k, length);
  int m = 0;
  for (; m < taken; ++m) {
    T best = kTaken;
    int at = -1;
    for (int j = 0; j < length; ++j) {
      // Strict, so the lower column wins a tie, and a NaN or a value not above kTaken is not
      // picked. For {3, 9, 9} and k = 4 the positions are 1, 2, 0, -1.
      if (work[j] > best) {
        best = work[j];
        at = j;
      }
    }
    pos[m] = at;
    if (at != -1) work[at] = kTaken;
  }
  for (; m < k; ++m) pos[m] = -1;
}

template <TargetType Target, typename T>
void SequenceTopkAvgPoolingFunctor<Target, T>::operator()(const TensorLite& X,
                                                          const TensorLite& ROW,
                                                          const TensorLite& COLUMN,
                                                          TensorLite* Out, TensorLite* pos,
                                                          int channel_num, std::vector<int> topks) {
  Check(Out != nullptr && pos != nullptr && channel_num >= 0 && !topks.empty());
  // The last entry sizes the position rows and running sums, so no other k may exceed it.
  const int k_max = topks.back();
  for (int k : topks) Check(k >= 1 && k <= k_max);
  const int k_num = static_cast<int>(topks.size());
  Check(!X.lod().empty() && !X.lod()[0].empty());
  // Copied, since set_lod and the allocations below could alter the LoD of an aliased tensor.
  const std::vector<uint64_t> x_lod = X.lod()[0];
  CheckOffsets(x_lod, X.numel(), false);
  const std::vector<uint64_t> row_lod = Offsets(ROW);
  const std::vector<uint64_t> col_lod = Offsets(COLUMN);
  Check(x_lod.size() == row_lod.size() && col_lod.size() == row_lod.size());
  const size_t batch = row_lod.size() - 1;
  const int64_t rows_total = static_cast<int64_t>(row_lod.back());
  // A row's columns are taken as an int; block sizes and positions are
  // 64-bit. Whether a block holds its channels is checked as each sequence
  // comes up.
  for (size_t i = 0; i < batch; ++i) {
    Int64Size(static_cast<int64_t>(row_lod[i + 1] - row_lod[i]),
              Int32Size(static_cast<int64_t>(col_lod[i + 1] - col_lod[i])), channel_num);
  }
  const int64_t out_count = Int64Size(rows_total, channel_num, k_num);
  Check(Out->numel() >= out_count);
  ElementsHolding<T>(X);
  pos->Resize(std::vector<int64_t>{Int64Size(rows_total, channel_num, k_max)});
  int* positions = pos->mutable_data<int>(TargetType::kX86);
  Out->set_lod({row_lod});
  T* out = Out->mutable_data<T>(TargetType::kX86);
  // Read after the outputs are allocated, which may move an aliased X.
  const T* x = ElementsHolding<T>(X);
  std::vector<T> sum(k_max);
  for (size_t i = 0; i < batch; ++i) {
    const int64_t rows = static_cast<int64_t>(row_lod[i + 1] - row_lod[i]);
    const int cols = static_cast<int>(col_lod[i + 1] - col_lod[i]);
    Check(static_cast<int64_t>(x_lod[i + 1] - x_lod[i]) == rows * cols * channel_num);
    for (int j = 0; j < channel_num; ++j) {
      for (int64_t r = 0; r < rows; ++r) {
        // Input blocks are channel-major: with 2 rows and 3 columns, channel 1's row 1 starts (1 *
        // 2 + 1) * 3 = 9 values into the block. Outputs are grouped by row first, then channel.
        const T* row = x + x_lod[i] + (j * rows + r) * cols;
        const int64_t at = static_cast<int64_t>(row_lod[i]) + r;
        int* p = positions + (at * channel_num + j) * k_max;
        get_topk_pos<T>(row, cols, k_max, p, false);
        sum[0] = p[0] == -1 ? T(0) : row[p[0]];
        for (int m = 1; m < k_max; ++m) sum[m] = sum[m - 1] + (p[m] == -1 ? T(0) : row[p[m]]);
        T* o = out + (at * channel_num + j) * k_num;
        // Divides by k even when fewer columns were found: values {5, 1} with topks {1, 3} give
        // running sums 5, 6, 6 and outputs 5 and 2.
        for (int t = 0; t < k_num; ++t) o[t] = sum[topks[t] - 1] / static_cast<T>(topks[t]);
      }
    }
  }
}

template void get_topk_pos<float>(const float*, int, int, int*, bool);
template class SequenceTopkAvgPoolingFunctor<TargetType::kX86, float>;

}  // namespace varsok::lite::x86::math
