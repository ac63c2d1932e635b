/*
 * Runs a gated recurrent layer over a batch of sequences of different lengths without padding
 * them. Run checks the arguments, lets PrepareLayout regroup X's rows by time step, and projects
 * all rows through Wi at once. It then walks the steps, combining those projections with the
 * previous step's states sent through Wh, and CopyBack returns the states to X's row order. The
 * methods share the sort order and step offsets kept in the param's work tensors, so PrepareLayout
 * must come before the recurrence and CopyBack after it.
 */
#include "visioninfer/lite/kernels/x86/search_grnn_compute.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "platform/mkl/mkl_cblas.h"
#include "visioninfer/lite/kernels/x86/anchors.h"
#include "visioninfer/lite/kernels/x86/x86_kernel.h"
#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/x86math/lod_checks.h"
#include "visioninfer/x86math/tensor_checks.h"

namespace varsok::lite {
namespace kernels::x86 {

namespace {

namespace math = ::varsok::lite::x86::math;

// The twenty N × H slots of tmp_buffer that the recurrence uses.
enum Slot { kInput0 = 0, kHidden0 = 3, kReset = 6, kUpdate = 7, kCandidate = 8, kState = 19 };
// Must stay above kState, the highest slot: slot 19 ends at 20 · N · H values.
constexpr int64_t kSlots = 20;

// For strongly negative x the exponential overflows to infinity and the quotient becomes 0, so the
// result stays within 0 and 1.
float Sigmoid(float x) { return 1.0f / (std::exp(-x) + 1.0f); }

}  // namespace

// Take offsets [0, 2, 5, 6], that is lengths 2, 3 and 1. The sorted order is {1, 0, 2}, the step
// offsets are [0, 3, 5, 6], and the layout holds X's rows 2, 0, 5, then 3, 1, then 4.
template <typename T>
void SearchGrnnCompute<T>::PrepareLayout(const TensorLite& input) {
  auto& p = Param<operators::SearchGrnnParam>();
  Check(!input.dims().empty());
  const int64_t dim0 = input.dims()[0];
  const int64_t dim1 = input.dims().size() >= 2 ? input.dims()[1] : 1;
  const std::vector<uint64_t>& offset = math::SequenceOffsets(input, true);
  const int batch = static_cast<int>(offset.size()) - 1;
  std::vector<int> width(batch);
  for (int i = 0; i < batch; ++i) width[i] = static_cast<int>(offset[i + 1] - offset[i]);
  p.idx_sorted_by_width->Resize(std::vector<int64_t>{batch});
  int* sorted = p.idx_sorted_by_width->template mutable_data<int>();
  std::iota(sorted, sorted + batch, 0);
  // Decreasing length makes the sequences still running at any step a prefix of the order. The
  // recurrence relies on this: position j in one step is the same sequence as position j in the
  // step before.
  std::stable_sort(sorted, sorted + batch, [&](int a, int b) { return width[a] > width[b]; });
  // An empty batch has no sorted[0] to read; it gets width 0 and the single step offset 0.
  const int max_width = batch > 0 ? width[sorted[0]] : 0;
  std::vector<uint64_t> step_offset(max_width + 1, 0);
  for (int t = 0; t < max_width; ++t) {
    uint64_t live = 0;
    while (live < static_cast<uint64_t>(batch) && width[sorted[live]] > t) ++live;
    step_offset[t + 1] = step_offset[t] + live;
  }
  Check(input.dims().size() != 1);
  p.layout_input->set_lod({step_offset});
  p.layout_input->Resize(std::vector<int64_t>{dim0, dim1});
  T* layout = p.layout_input->template mutable_data<T>();
  const T* src = math::ElementsHolding<T>(input);
  for (int t = 0; t < max_width; ++t) {
    for (uint64_t j = 0; j < step_offset[t + 1] - step_offset[t]; ++j) {
      // The source row is the sequence's start plus the step: for t = 1, j = 0 in the example, row
      // 2 + 1 = 3 of X goes to layout row 3.
      std::memcpy(layout + (step_offset[t] + j) * dim1, src + (offset[sorted[j]] + t) * dim1,
                  dim1 * sizeof(T));
    }
  }
}

// Mirrors the copy in PrepareLayout with source and destination swapped, so layout row 1 of the
// example returns to row 0. It reads X's offsets, which must still be those the layout was built
// from.
template <typename T>
void SearchGrnnCompute<T>::CopyBack(const T* src, T* dst, int row_width) {
  auto& p = Param<operators::SearchGrnnParam>();
  const std::vector<uint64_t>& step_offset = p.layout_input->lod()[0];
  const int* sorted = p.idx_sorted_by_width->template data<int>();
  const std::vector<uint64_t>& offset = p.X->lod()[0];
  for (size_t t = 0; t + 1 < step_offset.size(); ++t) {
    for (uint64_t j = 0; j < step_offset[t + 1] - step_offset[t]; ++j) {
      std::memcpy(dst + (offset[sorted[j]] + t) * row_width,
                  src + (step_offset[t] + j) * row_width, row_width * sizeof(T));
    }
  }
}

template <typename T>
void SearchGrnnCompute<T>::Run() {
  X86ContextOf(this);
  auto& p = Param<operators::SearchGrnnParam>();
  Check(p.X != nullptr && p.Wi != nullptr && p.Wh != nullptr && p.Out != nullptr &&
        p.tmp_buffer != nullptr && p.idx_sorted_by_width != nullptr &&
        p.layout_input != nullptr);
  // Each work tensor is sized and written while pointers into the others are
  // held: one that is also another argument would free what those point at.
  const TensorLite* const work[] = {p.tmp_buffer, p.idx_sorted_by_width, p.layout_input};
  const TensorLite* const args[] = {p.X, p.Wi, p.Wh, p.Out,
                                    p.tmp_buffer, p.idx_sorted_by_width, p.layout_input};
  // args ends with the three work tensors in the same order as work, so a == w + 4 is a tensor
  // meeting itself, the one match allowed.
  for (size_t w = 0; w < 3; ++w) {
    for (size_t a = 0; a < 7; ++a) Check(a == w + 4 || work[w] != args[a]);
  }
  const TensorLite& x = *p.X;
  const int hidden = p.num_hidden, num_input = p.num_input;
  Check(hidden >= 1 && num_input >= 1 && x.dims().size() == 2 && x.dims()[1] == num_input);
  // The weights are read for their first 3 · H · N and 3 · H · H values.
  Check(p.Wi->numel() >= int64_t{3} * hidden * num_input &&
        p.Wh->numel() >= int64_t{3} * hidden * hidden);
  const std::vector<uint64_t> lod0 = math::SequenceOffsets(x, true);
  const int rows = math::Int32Size(x.dims()[0]);
  math::Int32Size(rows, hidden);
  // The returned pointers are dropped here; the ones used are fetched after the allocations.
  math::ElementsHolding<T>(*p.Wi);
  math::ElementsHolding<T>(*p.Wh);
  p.tmp_buffer->Resize(std::vector<int64_t>{kSlots, rows, hidden});

  if (p.Out != p.X) p.Out->set_lod({lod0});
  p.Out->Resize(std::vector<int64_t>{rows, hidden});
  T* out = p.Out->template mutable_data<T>();
  PrepareLayout(x);
  T* tmp = p.tmp_buffer->template mutable_data<T>();
  // Read after the outputs are allocated, which may move an aliased weight.
  const T* wi = math::ElementsHolding<T>(*p.Wi);
  const T* wh = math::ElementsHolding<T>(*p.Wh);
  const int64_t plane = int64_t{rows} * hidden;
  const auto slot = [&](int s) { return tmp + s * plane; };
  const T* layout = p.layout_input->template data<T>();
  const std::vector<uint64_t>& step = p.layout_input->lod()[0];
  // With no rows there is nothing to compute, and step[1] below needs a second offset.
  if (rows == 0 || step.size() < 2) return;
  // The input part of each gate does not depend on any state, so one product per gate covers all
  // steps. Wi holds three H × N blocks in a row: block 0 feeds the candidate, 1 the reset gate and
  // 2 the update gate.
  for (int g = 0; g < 3; ++g) {
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, rows, hidden, num_input, 1.0f, layout,
                num_input, wi + int64_t{g} * hidden * num_input, num_input, 0.0f,
                slot(kInput0 + g), hidden);
  }
  // Step 0 over the sequences that have a first row: every one of them,
  // since a sequence of no rows has no state to compute.
  for (int64_t e = 0; e < static_cast<int64_t>(step[1]) * hidden; ++e) {
    const float c = std::tanh(slot(kInput0)[e]);
    const float z = Sigmoid(slot(kInput0 + 2)[e]);
    slot(kCandidate)[e] = c;
    slot(kUpdate)[e] = z;
    // The subtraction and product run in double and round to float once; doing them in float could
    // change the last bits.
    slot(kState)[e] = static_cast<float>((1.0 - double{z}) * double{c});
  }
  for (size_t t = 1; t + 1 < step.size(); ++t) {
    const int64_t start = static_cast<int64_t>(step[t]), end = static_cast<int64_t>(step[t + 1]);
    const int64_t prev = static_cast<int64_t>(step[t - 1]);
    // Never more than the rows of the previous step, since sequences only drop out from the end.
    // The product below therefore reads just the first m previous states.
    const int m = static_cast<int>(end - start);
    for (int g = 0; g < 3; ++g) {
      cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, m, hidden, hidden, 1.0f,
                  slot(kState) + prev * hidden, hidden, wh + int64_t{g} * hidden * hidden, hidden,
                  0.0f, slot(kHidden0 + g) + start * hidden, hidden);
    }
    // Distance in values from a state to the same sequence's state one step earlier. In the
    // example with H = 4, step 2 starts at row 5 and step 1 at row 3, so back is 8.
    const int64_t back = (start - prev) * hidden;
    for (int64_t e = start * hidden; e < end * hidden; ++e) {
      const float r = Sigmoid(slot(kInput0 + 1)[e] + slot(kHidden0 + 1)[e]);
      const float z = Sigmoid(slot(kInput0 + 2)[e] + slot(kHidden0 + 2)[e]);
      // The reset gate scales the state's projection after the Wh product, not the state before
      // it, which lets one product serve the whole step.
      const float c = std::tanh(r * slot(kHidden0)[e] + slot(kInput0)[e]);
      slot(kReset)[e] = r;
      slot(kUpdate)[e] = z;
      slot(kCandidate)[e] = c;
      const float kept = z * slot(kState)[e - back];
      // A high z keeps the old state and a low one takes the candidate: z = 0.25, c = 0.8 and an
      // old state of 0.4 give 0.6 + 0.1 = 0.7.
      slot(kState)[e] = static_cast<float>((1.0 - double{z}) * double{c} + double{kept});
    }
  }
  CopyBack(slot(kState), out, hidden);
}

// The members are defined in this file, and cblas_sgemm takes single precision, so float is the
// type provided.
template class SearchGrnnCompute<float>;

}  // namespace kernels::x86

namespace {

// idx_sorted_by_width alone is kInt32, matching the int elements that PrepareLayout writes.
const bool kSearchGrnnArgs = kernels::x86::RegisterX86Args(
    "search_grnn/def", PrecisionType::kFloat, DataLayoutType::kNCHW,
    {{"X", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Wi", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Wh", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Out", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"tmp_buffer", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"idx_sorted_by_width", false, PrecisionType::kInt32, DataLayoutType::kNCHW, 0},
     {"layout_input", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0}});

}  // namespace

static KernelRegistrar search_grnnkX86kFloatkNCHWdef_kernel_registry(
    "search_grnn", TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW,
    kernels::x86::X86Creator<kernels::x86::SearchGrnnCompute<float>>("search_grnn"));

VISIONINFER_X86_ANCHOR(search_grnnkX86kFloatkNCHWdef, "search_grnn,kX86,kFloat,kNCHW,def")

}  // namespace varsok::lite
