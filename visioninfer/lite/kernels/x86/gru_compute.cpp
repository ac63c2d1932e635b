// "gru" on x86: a GRU over the sequences of Input, which already holds each
// row's three input projections. The rows are reordered so that one time
// step of every live sequence is one block, the recurrence runs block by
// block, and the hidden states go back to sequence order. From four threads
// on, the weights are packed once per run for the step products.
#include "visioninfer/lite/kernels/x86/gru_compute.h"

#include <cstdlib>
#include <limits>
#include <memory>

#include "platform/mkl/mkl_cblas.h"
#include "visioninfer/lite/kernels/x86/anchors.h"
#include "visioninfer/lite/kernels/x86/x86_kernel.h"
#include "visioninfer/x86math/activation_functions.h"
#include "visioninfer/x86math/gru_compute.h"
#include "visioninfer/x86math/lod_checks.h"
#include "visioninfer/x86math/math_function.h"
#include "visioninfer/x86math/sequence2batch.h"
#include "visioninfer/x86math/tensor_checks.h"

namespace varsok::lite {

int32_t varsok_num_threads = 1;

namespace kernels::x86 {

namespace {

namespace math = ::varsok::lite::x86::math;
constexpr TargetType kX86 = TargetType::kX86;

struct PackedFree {
  void operator()(float* p) const { cblas_sgemm_free(p); }
};
using Packed = std::unique_ptr<float, PackedFree>;

// A weight matrix of k rows and n columns packed as the B operand.
Packed PackB(int n, int k, const float* weights) {
  Packed packed(cblas_sgemm_alloc(CblasBMatrix, 1, n, k));
  Check(packed != nullptr);
  cblas_sgemm_pack(CblasRowMajor, CblasBMatrix, CblasNoTrans, 1, n, k, 1.0f, weights, n,
                   packed.get());
  return packed;
}

// Elements from dimension 1 on: the width by which a tensor's rows are addressed.
int64_t RowWidth(const TensorLite& t) {
  return t.dims().count(1, static_cast<int>(t.dims().size()));
}

// Whether rows [start, start + rows) of a tensor, found by its own row width,
// hold `rows` rows of `width` elements laid one after another.
bool HoldsRows(const TensorLite& t, int64_t start, int64_t rows, int64_t width) {
  const __int128 end = static_cast<__int128>(start) * RowWidth(t) +
                       static_cast<__int128>(rows) * width;
  return end <= t.numel();
}

}  // namespace

template <typename T>
void GRUCompute<T>::Run() {
  auto& context = X86ContextOf(this);
  auto& p = Param<operators::GRUParam>();
  Check(p.Input != nullptr && p.Weight != nullptr && p.BatchGate != nullptr &&
        p.BatchResetHiddenPrev != nullptr && p.BatchHidden != nullptr && p.Hidden != nullptr);
  const TensorLite& input = *p.Input;
  Check(p.Hidden->dims().size() >= 2);
  const int64_t frame = p.Hidden->dims()[1];
  // The step routines take 32-bit sizes, of 3F-wide rows.
  Check(frame >= 0 && frame <= std::numeric_limits<int32_t>::max() / 3);
  const int F = static_cast<int>(frame);

  TensorLite* batch_gate = p.BatchGate;
  batch_gate->template mutable_data<T>();
  T* reset_data = p.BatchResetHiddenPrev->template mutable_data<T>();
  T* hidden_data = p.BatchHidden->template mutable_data<T>();
  p.Hidden->template mutable_data<T>();

  math::LoDTensor2BatchFunctor<kX86, T>()(context, input, batch_gate, true, p.is_reverse);
  // Rows outside the sequences would keep batch rows that no step computes,
  // and the scatter would write them over Hidden's row 0.
  math::CheckOffsets(input.lod()[0], input.dims()[0], true);
  if (p.Bias != nullptr) {
    math::RowwiseAdd<kX86, T>()(context, *batch_gate, *p.Bias, batch_gate);
  }
  T* gate_data = batch_gate->template mutable_data<T>();

  math::GRUMetaValue<T> value{};
  value.gate_weights = math::ElementsHolding<T>(*p.Weight, 3 * frame * frame);
  value.candidate_weights = value.gate_weights + 2 * frame * frame;

  TensorLite ordered_h0;
  value.prev_output = nullptr;
  if (p.H0 != nullptr) {
    ordered_h0.Resize(p.H0->dims().Vectorize());
    math::CopyMatrixRowsFunctor<kX86, T>()(context, *p.H0, batch_gate->lod()[2], &ordered_h0,
                                          true);
    value.prev_output = ordered_h0.template data<T>();
  }

  const auto& starts = batch_gate->lod()[0];
  // The steps reach their rows through raw pointers: every tensor must hold
  // the rows of every step, the first step's previous output included.
  for (size_t n = 0; n + 1 < starts.size(); ++n) {
    const int64_t start = static_cast<int64_t>(starts[n]);
    const int64_t rows = static_cast<int64_t>(starts[n + 1] - starts[n]);
    Check(HoldsRows(*batch_gate, start, rows, 3 * frame) &&
          HoldsRows(*p.BatchResetHiddenPrev, start, rows, frame) &&
          HoldsRows(*p.BatchHidden, start, rows, frame));
    if (n == 0 && p.H0 != nullptr) Check(HoldsRows(ordered_h0, 0, rows, frame));
  }
  const auto node = math::detail::GetActivationType(p.activation);
  const auto gate = math::detail::GetActivationType(p.gate_activation);
  const bool packed = varsok_num_threads >= 4;
  Packed packed_gate, packed_state;
  if (packed) {
    packed_gate = PackB(2 * F, F, value.gate_weights);
    packed_state = PackB(F, F, value.candidate_weights);
  }
  for (size_t n = 0; n + 1 < starts.size(); ++n) {
    const int64_t start = static_cast<int64_t>(starts[n]);
    const int B = static_cast<int>(starts[n + 1] - starts[n]);
    value.gates = gate_data + start * RowWidth(*batch_gate);
    value.reset_hidden = reset_data + start * RowWidth(*p.BatchResetHiddenPrev);
    value.output = hidden_data + start * RowWidth(*p.BatchHidden);
    if (!packed) {
      math::GRUUnitFunctor<kX86, T>::compute(context, value, F, B, node, gate, p.origin_mode);
    } else {
      // Products over frames of no column have nothing to add (and BLAS
      // refuses their leading dimension of 0).
      const bool products = value.prev_output != nullptr && F > 0;
      if (products) {
        cblas_sgemm_compute(CblasRowMajor, CblasNoTrans, CblasPacked, B, 2 * F, F,
                            value.prev_output, F, packed_gate.get(), 2 * F, 1.0f, value.gates,
                            3 * F);
      }
      math::detail::forward_reset_output(math::detail::forward::gru_resetOutput<T>(), value, F, B,
                                         gate);
      if (products) {
        cblas_sgemm_compute(CblasRowMajor, CblasNoTrans, CblasPacked, B, F, F, value.reset_hidden,
                            F, packed_state.get(), F, 1.0f, value.gates + 2 * F, 3 * F);
      }
      math::detail::forward_final_output(math::detail::forward::gru_finalOutput<T>(), value, F, B,
                                         node, p.origin_mode);
    }
    value.prev_output = value.output;
  }
  p.BatchHidden->set_lod(batch_gate->lod());
  math::Batch2LoDTensorFunctor<kX86, T>()(context, *p.BatchHidden, p.Hidden);
}

template class GRUCompute<float>;

}  // namespace kernels::x86

namespace {

// Read once while the library loads, before the kernel is registered.
const bool kThreadsRead = [] {
  const char* threads = std::getenv("varsok_num_threads");
  varsok_num_threads = threads != nullptr ? std::atoi(threads) : 1;
  return true;
}();

const bool kGruArgs = kThreadsRead && kernels::x86::RegisterX86Args(
    "gru/def", PrecisionType::kFloat, DataLayoutType::kNCHW,
    {{"Input", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"H0", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Weight", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Bias", true, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"BatchGate", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"BatchResetHiddenPrev", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"BatchHidden", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0},
     {"Hidden", false, PrecisionType::kFloat, DataLayoutType::kNCHW, 0}});

}  // namespace

static KernelRegistrar grukX86kFloatkNCHWdef_kernel_registry(
    "gru", TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW,
    kernels::x86::X86Creator<kernels::x86::GRUCompute<float>>("gru"));

VISIONINFER_X86_ANCHOR(grukX86kFloatkNCHWdef, "gru,kX86,kFloat,kNCHW,def")

}  // namespace varsok::lite
