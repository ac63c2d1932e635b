/*
 * Reduces runs of rows, marked off by level 0 of a tensor's LoD, to one row apiece, and carries
 * gradients the other way. SequencePoolFunctor dispatches: MAX, LAST and FIRST go to their own
 * functors, the summing types are computed in place, and SequencePoolGradFunctor splits its work
 * in a similar way. MAX forward and backward are tied by the int32 index tensor, so the gradient
 * needs the index of a forward run outside test mode. Apart from that gradient, the loops follow
 * offsets that CheckedOffsets copies out of the LoD.
 */
#include "visioninfer/x86math/sequence_pooling.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/mkl/mkl_cblas.h"
#include "visioninfer/jit/anchors.h"
#include "visioninfer/x86math/jit_kernel_lookup.h"
#include "visioninfer/x86math/lod_checks.h"
#include "visioninfer/x86math/math_function.h"
#include "visioninfer/x86math/tensor_checks.h"

namespace varsok::lite::x86::math {

namespace {

constexpr TargetType kX86 = TargetType::kX86;

// Elements per row: everything after the first dimension.
int64_t RowWidth(const TensorLite& t) {
  // A tensor of shape [5] has width 1 and [4, 2, 3] has width 6. With no rows there is nothing to
  // divide by, so the width comes from the trailing extents and can still be compared with another
  // tensor's.
  Check(!t.dims().empty());
  const int64_t rows = t.dims()[0];
  return rows > 0 ? t.numel() / rows : t.dims().count(1, t.dims().size());
}

// LoD level 0, within the tensor's rows; fewer than two offsets mean no
// sequence.
std::vector<uint64_t> CheckedOffsets(const TensorLite& t) {
  Check(!t.lod().empty() && !t.dims().empty());
  // The result is a copy, so later changes to a tensor's LoD, target or storage leave the loop
  // bounds as they were checked.
  CheckOffsets(t.lod()[0], t.dims()[0], false);
  return t.lod()[0];
}

int64_t Sequences(const std::vector<uint64_t>& offsets) {
  // Offsets {0, 2, 5} bound two sequences, rows 0-1 and rows 2-4. The size test comes first
  // because subtracting 1 from an unsigned size of 0 would wrap.
  return offsets.size() < 2 ? 0 : static_cast<int64_t>(offsets.size()) - 1;
}

bool AnyNonEmpty(const std::vector<uint64_t>& offsets) {
  // Compares just the two ends, which is enough for offsets that do not decrease: equal ends mean
  // that each sequence between them is empty.
  return Sequences(offsets) > 0 && offsets.back() > offsets.front();
}

// The pooled tensor: at least a row per sequence, each as wide as the
// input's rows; its storage obtained on its own target.
template <typename T>
T* PooledRows(TensorLite* output, int64_t sequences, int64_t width) {
  // Output rows beyond the sequence count are accepted and left unwritten by the callers' loops.
  // Without sequences no row is written, so the width is not compared either.
  Check(output != nullptr && !output->dims().empty() && output->dims()[0] >= sequences);
  Check(sequences == 0 || RowWidth(*output) == width);
  return output->template mutable_data<T>();
}

// Initialised for the sake of its two calls, which run during static initialisation;
// SequencePoolFunctor later takes its sum routine from the jit lookup.
const bool kJitTouched = [] {
  LiteTouchJitImplementations();
  TouchJitKernelRegistrations();
  return true;
}();

// Lets SequencePoolGradFunctor reject a type before in_grad is written. A new pooling type has to
// be added here as well as in both dispatchers.
bool KnownPoolType(const std::string& type) {
  return type == "MAX" || type == "LAST" || type == "FIRST" || type == "SUM" || type == "AVERAGE" ||
         type == "SQRT";
}

}  // namespace

// Seeds each output row with the sequence's first row, then raises it element by element over the
// rows that follow. The index, when kept, is updated in step with the value.
template <typename T, bool is_test>
void MaxSeqPoolFunctor<T, is_test>::operator()(const X86Context&, const TensorLite& input,
                                               T pad_value, TensorLite* output,
                                               TensorLite* index) const {
  const auto& in_dims = input.dims();
  Check(output != nullptr && in_dims.size() > 1 && output->dims().size() > 1);
  Check(output->dims().size() >= in_dims.size());
  // The extents after the first must agree one by one, not just in their product. The output may
  // have further dimensions, which is why the width below is taken from the output.
  for (size_t i = 1; i < in_dims.size(); ++i) Check(in_dims[i] == output->dims()[i]);
  // Equal shapes let the index be addressed with the same row and column arithmetic as the output.
  if (!is_test) Check(index != nullptr && index->dims() == output->dims());
  const auto offsets = CheckedOffsets(input);
  const int64_t n = output->dims()[0];
  // The sequence count is the output's: the LoD must hold that many.
  Check(n <= Sequences(offsets));
  const int64_t width = n > 0 ? output->numel() / n : 0;
  // Rows as wide as the output's are read up to the last offset pooled: an
  // output with more trailing extents than the input must not read past it.
  Check(width == 0 || static_cast<int64_t>(offsets[n]) <= input.numel() / width);
  // The index holds each row number as 32 bits.
  Check(is_test || offsets[n] <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) + 1);
  // Demands elements just up to the end of the last sequence pooled; input rows after offsets[n]
  // are not needed.
  const T* in = ElementsHolding<T>(input, static_cast<int64_t>(offsets[n]) * width);
  T* out = output->template mutable_data<T>();
  int32_t* idx = is_test ? nullptr : index->template mutable_data<int32_t>();
  for (int64_t i = 0; i < n; ++i) {
    T* row = out + i * width;
    int32_t* at = idx ? idx + i * width : nullptr;
    const int64_t lo = static_cast<int64_t>(offsets[i]), hi = static_cast<int64_t>(offsets[i + 1]);
    // Must come before the copy below, which reads row lo: an empty sequence has no such row, and
    // lo may even be one past the input's last row.
    if (lo == hi) {
      std::fill(row, row + width, pad_value);
      // MaxSeqPoolGradFunctor skips entries of -1, so the pad value gets no gradient.
      if (at) std::fill(at, at + width, -1);
      continue;
    }
    // Rows of no value have no block to copy from: nothing is copied.
    if (width > 0) std::memcpy(row, in + lo * width, static_cast<size_t>(width) * sizeof(T));
    // The seed came from row lo, so the index starts there too; otherwise a maximum in the first
    // row would have no recorded position.
    if (at) std::fill(at, at + width, static_cast<int32_t>(lo));
    for (int64_t j = lo + 1; j < hi; ++j) {
      const T* src = in + j * width;
      for (int64_t k = 0; k < width; ++k) {
        // The strict comparison keeps the earliest row on ties. With offsets {0, 2, 5} and one
        // column 1, 4, 3, 7, 7, the output is 4 and 7 and the index 1 and 3. A NaN in a later row
        // compares false and is passed over, while one in the first row stays.
        if (src[k] > row[k]) {
          row[k] = src[k];
          if (at) at[k] = static_cast<int32_t>(j);
        }
      }
    }
  }
}

// Last takes each sequence's final row, first its opening one.
template <typename T, bool kLast>
void EndRowPool(const TensorLite& input, T pad_value, TensorLite* output) {
  // Shared body of the LAST and FIRST functors, which differ just in the row they copy. Here the
  // sequence count comes from the LoD, whereas the MAX form takes it from the output.
  const auto offsets = CheckedOffsets(input);
  const int64_t n = Sequences(offsets), width = RowWidth(input);
  T* out = PooledRows<T>(output, n, width);
  const T* in = ElementsHolding<T>(input, input.numel());
  for (int64_t i = 0; i < n; ++i) {
    T* row = out + i * width;
    // Handled before the row is chosen: for an empty sequence, end minus 1 would name a row of the
    // sequence before it, or -1 at the start.
    if (offsets[i] == offsets[i + 1]) {
      std::fill(row, row + width, pad_value);
      continue;
    }
    // For offsets {0, 2, 5}, LAST copies rows 1 and 4, and FIRST copies rows 0 and 2.
    const int64_t from =
        kLast ? static_cast<int64_t>(offsets[i + 1]) - 1 : static_cast<int64_t>(offsets[i]);
    if (width > 0) std::memcpy(row, in + from * width, static_cast<size_t>(width) * sizeof(T));
  }
}

template <typename T>
void LastSeqPoolFunctor<T>::operator()(const X86Context&, const TensorLite& input, T pad_value,
                                       TensorLite* output) const {
  EndRowPool<T, true>(input, pad_value, output);
}

template <typename T>
void FirstSeqPoolFunctor<T>::operator()(const X86Context&, const TensorLite& input, T pad_value,
                                        TensorLite* output) const {
  EndRowPool<T, false>(input, pad_value, output);
}

// The three delegated types return early with their own checks. SUM, AVERAGE and SQRT continue
// below, sharing the offsets, the width and the output rows.
template <TargetType Target, typename T>
void SequencePoolFunctor<Target, T>::operator()(const Context<Target>& context,
                                                const std::string pooltype, T pad_value,
                                                const TensorLite& input, TensorLite* output,
                                                bool is_test, TensorLite* index) const {
  if (pooltype == "MAX") {
    if (is_test) {
      MaxSeqPoolFunctor<T, true>()(context, input, pad_value, output, index);
    } else {
      MaxSeqPoolFunctor<T, false>()(context, input, pad_value, output, index);
    }
    return;
  }
  if (pooltype == "LAST") {
    LastSeqPoolFunctor<T>()(context, input, pad_value, output);
    return;
  }
  if (pooltype == "FIRST") {
    FirstSeqPoolFunctor<T>()(context, input, pad_value, output);
    return;
  }
  const auto offsets = CheckedOffsets(input);
  const int64_t n = Sequences(offsets);
  const int64_t width = RowWidth(input);
  // Only the sum kernel takes its width, and each sequence's rows, as 32 bits.
  if (pooltype == "SUM") {
    // These limits guard the narrowing casts into the kernel's attributes further down, and they
    // run before the output's target or storage is touched.
    Check(width <= std::numeric_limits<int32_t>::max());
    for (int64_t i = 0; i < n; ++i) {
      Check(offsets[i + 1] - offsets[i] <=
            static_cast<uint64_t>(std::numeric_limits<int32_t>::max()));
    }
  }
  // Sums land on x86 storage; every row is written.
  if (pooltype == "SUM" && output != nullptr) output->set_target(kX86);
  T* out = PooledRows<T>(output, n, width);
  // With no sequences the output storage has been obtained, but neither the input's buffer nor an
  // unknown pooling type is looked at.
  if (n < 1) return;
  const T* in = ElementsHolding<T>(input, input.numel());
  if (pooltype == "SUM") {
    jit::seq_pool_attr_s attr{1, static_cast<int32_t>(width), 1};
    // Looked up once for the row width; the row count varies by sequence, so attr.rows is set anew
    // before each call and passed by pointer.
    const auto sum = jit::KernelFuncs<jit::SeqPoolTuple<T>, jit::CPUPlace>::Cache().At(attr);
    for (int64_t i = 0; i < n; ++i) {
      T* row = out + i * width;
      attr.rows = static_cast<int32_t>(offsets[i + 1] - offsets[i]);
      // The kernel is called just for sequences with at least one row; empty ones get the pad
      // value here.
      if (attr.rows == 0) {
        std::fill(row, row + width, pad_value);
      } else {
        sum(in + static_cast<int64_t>(offsets[i]) * width, row, &attr);
      }
    }
    return;
  }
  for (int64_t i = 0; i < n; ++i) {
    T* row = out + i * width;
    const int64_t lo = static_cast<int64_t>(offsets[i]),
                  h = static_cast<int64_t>(offsets[i + 1]) - lo;
    if (h == 0) {
      std::fill(row, row + width, pad_value);
      continue;
    }
    // An unknown type fails at the first row to pool, after the pad rows of
    // the empty sequences before it.
    Check(pooltype == "AVERAGE" || pooltype == "SQRT");
    // Four rows holding 1, 2, 3 and 6 in a column sum to 12: AVERAGE divides by 4 and gives 3,
    // SQRT divides by 2 and gives 6.
    const T divisor = pooltype == "AVERAGE" ? static_cast<T>(h) : std::sqrt(static_cast<T>(h));
    for (int64_t k = 0; k < width; ++k) {
      T sum = 0;
      for (int64_t r = 0; r < h; ++r) sum += in[(lo + r) * width + k];
      row[k] = sum / divisor;
    }
  }
}

// Scatters by index alone; the LoD is not consulted, so the row numbers must refer to in_grad's
// own rows.
template <typename T>
void MaxSeqPoolGradFunctor<T>::operator()(const X86Context& context, const TensorLite& out_grad,
                                          const TensorLite& index, TensorLite* in_grad) const {
  const auto& og = out_grad.dims();
  Check(in_grad != nullptr && og.size() > 1 && in_grad->dims().size() > 1);
  Check(in_grad->dims().size() >= og.size());
  for (size_t i = 1; i < og.size(); ++i) Check(og[i] == in_grad->dims()[i]);
  Check(index.dims() == og);
  const int64_t n = og[0], width = n > 0 ? out_grad.numel() / n : 0;
  const int64_t rows = in_grad->dims()[0];
  // in_grad may have more dimensions than out_grad. Matching the full row width forces the extra
  // extents to multiply to 1, so one width serves both tensors.
  Check(n == 0 || RowWidth(*in_grad) == width);
  const T* g = ElementsHolding<T>(out_grad, out_grad.numel());
  const int32_t* idx = ElementsHolding<int32_t>(index, index.numel());
  // Every named row must lie in in_grad before it is cleared.
  for (int64_t i = 0; i < n * width; ++i) Check(idx[i] == -1 || (idx[i] >= 0 && idx[i] < rows));
  T* dst = in_grad->template mutable_data<T>();
  // Has to precede the scatter, which writes one row per output element and relies on the others
  // already being 0.
  SetConstant<kX86, T>()(context, in_grad, T{0});
  for (int64_t i = 0; i < n; ++i) {
    for (int64_t k = 0; k < width; ++k) {
      const int32_t r = idx[i * width + k];
      // With index {1, 3} and gradients {10, 20} in one column, five input rows become 0, 10, 0,
      // 20, 0. This assigns and does not add, so if two entries named the same element the later
      // one would stand.
      if (r != -1) dst[r * width + k] = g[i * width + k];
    }
  }
}

namespace {

// Overloads let the templated caller reach the BLAS routine for its element type. The count is an
// int, hence the width limit in GradOffsets.
void CopyRow(int n, const float* x, float* y) { cblas_scopy(n, x, 1, y, 1); }
void CopyRow(int n, const double* x, double* y) { cblas_dcopy(n, x, 1, y, 1); }

// The gradient tensors of a LoD-driven gradient: its offsets, within both.
template <typename T>
std::vector<uint64_t> GradOffsets(const TensorLite& out_grad, TensorLite* in_grad, int64_t* width) {
  Check(in_grad != nullptr);
  // The LoD is read from in_grad, since out_grad has one row per sequence and nothing to say how
  // far each one spreads.
  const auto offsets = CheckedOffsets(*in_grad);
  *width = RowWidth(*in_grad);
  Check(*width <= std::numeric_limits<int32_t>::max());
  const int64_t n = Sequences(offsets);
  Check(!out_grad.dims().empty() && out_grad.dims()[0] >= n);
  Check(n == 0 || RowWidth(out_grad) == *width);
  // Called for its checks; after it the callers read out_grad through plain data<T>().
  ElementsHolding<T>(out_grad, n * *width);
  return offsets;
}

}  // namespace

template <typename T>
void SumSeqPoolGradFunctor<T>::operator()(const X86Context&, const TensorLite& out_grad,
                                          TensorLite* in_grad) const {
  Check(in_grad != nullptr && !out_grad.dims().empty());
  // Compared even when there are no sequences, a case in which GradOffsets skips the width test.
  Check(RowWidth(out_grad) == RowWidth(*in_grad));
  int64_t width = 0;
  const auto offsets = GradOffsets<T>(out_grad, in_grad, &width);
  in_grad->set_target(kX86);
  T* dst = in_grad->template mutable_data<T>();
  const T* g = out_grad.template data<T>();
  for (int64_t i = 0; i < Sequences(offsets); ++i) {
    for (uint64_t r = offsets[i]; r < offsets[i + 1]; ++r) {
      // Offsets {0, 2, 5} with gradients {10, 20} fill the rows with 10, 10, 20, 20, 20. Nothing
      // is cleared beforehand, so just the rows inside the offsets are written.
      CopyRow(static_cast<int>(width), g + i * width, dst + static_cast<int64_t>(r) * width);
    }
  }
}

template <TargetType Target, typename T>
void SequencePoolGradFunctor<Target, T>::operator()(const Context<Target>& context,
                                                    const std::string pooltype,
                                                    const TensorLite& out_grad, TensorLite* in_grad,
                                                    const TensorLite* index) const {
  if (pooltype == "MAX") {
    // The parameter defaults to null for the other types, but MAX cannot place its gradient
    // without it.
    Check(index != nullptr);
    MaxSeqPoolGradFunctor<T>()(context, out_grad, *index, in_grad);
    return;
  }
  if (pooltype == "SUM") {
    SumSeqPoolGradFunctor<T>()(context, out_grad, in_grad);
    return;
  }
  int64_t width = 0;
  const auto offsets = GradOffsets<T>(out_grad, in_grad, &width);
  // An unknown type is let through when no sequence has rows, as no gradient is computed then.
  // Past this point a non-empty sequence implies a known type, so the divisor below may treat
  // whatever is not AVERAGE as SQRT.
  Check(KnownPoolType(pooltype) || !AnyNonEmpty(offsets));
  const T* g = out_grad.template data<T>();
  // in_grad must arrive here with host storage of type T that already holds its elements.
  ElementsHolding<T>(*in_grad, in_grad->numel());
  // These two write a single row per sequence, so the rest must be zeroed first. AVERAGE and SQRT
  // overwrite each row of a sequence.
  if (pooltype == "LAST" || pooltype == "FIRST") {
    SetConstant<kX86, T>()(context, in_grad, T{0});
  }
  T* dst = in_grad->template mutable_data<T>();
  for (int64_t i = 0; i < Sequences(offsets); ++i) {
    const int64_t lo = static_cast<int64_t>(offsets[i]),
                  h = static_cast<int64_t>(offsets[i + 1]) - lo;
    // An empty sequence has no input rows to receive a gradient, and its length of 0 would be the
    // divisor.
    if (h == 0) continue;
    const T* src = g + i * width;
    if (pooltype == "LAST" || pooltype == "FIRST") {
      const int64_t r = pooltype == "LAST" ? lo + h - 1 : lo;
      if (width > 0) std::memcpy(dst + r * width, src, static_cast<size_t>(width) * sizeof(T));
      continue;
    }
    // The same divisor as in the forward pass: over four rows a gradient of 8 gives each row 2 for
    // AVERAGE and 4 for SQRT.
    const T divisor = pooltype == "AVERAGE" ? static_cast<T>(h) : std::sqrt(static_cast<T>(h));
    for (int64_t r = lo; r < lo + h; ++r) {
      for (int64_t k = 0; k < width; ++k) dst[r * width + k] = src[k] / divisor;
    }
  }
}

// The template bodies live in this .cpp, so other translation units can link just the combinations
// instantiated here; a new element type needs its own lines.
template class SequencePoolFunctor<kX86, float>;
template class SequencePoolFunctor<kX86, double>;
template class SequencePoolGradFunctor<kX86, float>;
template class SequencePoolGradFunctor<kX86, double>;
template class MaxSeqPoolFunctor<float, true>;
template class MaxSeqPoolFunctor<float, false>;
template class MaxSeqPoolFunctor<double, true>;
template class MaxSeqPoolFunctor<double, false>;
template class LastSeqPoolFunctor<float>;
template class LastSeqPoolFunctor<double>;
template class FirstSeqPoolFunctor<float>;
template class FirstSeqPoolFunctor<double>;
template class MaxSeqPoolGradFunctor<float>;
template class MaxSeqPoolGradFunctor<double>;
template class SumSeqPoolGradFunctor<float>;
template class SumSeqPoolGradFunctor<double>;

}  // namespace varsok::lite::x86::math
