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

bool HasShape(const TensorLite* t, int64_t rows, int64_t cols) {
  return t != nullptr && t->dims().size() == 2 && t->dims()[0] == rows && t->dims()[1] == cols;
}

}  // namespace

template <typename T>
void GRUCompute<T>::Run() {
  auto& context = X86ContextOf(this);
  auto& p = Param<operators::GRUParam>();
  Check(p.Input != nullptr && p.Weight != nullptr && p.BatchGate != nullptr &&
        p.BatchResetHiddenPrev != nullptr && p.BatchHidden != nullptr && p.Hidden != nullptr);
  const TensorLite& input = *p.Input;
  Check(p.Hidden->dims().size() == 2 && input.dims().size() == 2);
  const int64_t frame = p.Hidden->dims()[1], rows = input.dims()[0];
  // The step routines take 32-bit sizes, of 3F-wide rows.
  Check(frame > 0 && frame <= std::numeric_limits<int32_t>::max() / 3 &&
        rows <= std::numeric_limits<int32_t>::max());
  const int F = static_cast<int>(frame);
  // Every buffer the steps address through raw pointers must be the size
  // the layout gives it; at least one sequence is needed to batch.
  Check(input.dims()[1] == 3 * frame && HasShape(p.Weight, frame, 3 * frame));
  Check(input.lod().size() == 1 && input.lod()[0].size() >= 2);
  math::CheckOffsets(input.lod()[0], rows, true);
  const int64_t sequences = static_cast<int64_t>(input.lod()[0].size()) - 1;
  Check(HasShape(p.BatchGate, rows, 3 * frame) && HasShape(p.BatchResetHiddenPrev, rows, frame) &&
        HasShape(p.BatchHidden, rows, frame) && HasShape(p.Hidden, rows, frame));
  if (p.H0 != nullptr) Check(HasShape(p.H0, sequences, frame));
  if (p.Bias != nullptr) Check(p.Bias->numel() == 3 * frame);
  const T* weights = math::ElementsHolding<T>(*p.Weight);

  TensorLite* batch_gate = p.BatchGate;
  batch_gate->template mutable_data<T>();
  T* reset_data = p.BatchResetHiddenPrev->template mutable_data<T>();
  T* hidden_data = p.BatchHidden->template mutable_data<T>();
  p.Hidden->template mutable_data<T>();

  math::LoDTensor2BatchFunctor<kX86, T>()(context, input, batch_gate, true, p.is_reverse);
  if (p.Bias != nullptr) {
    math::RowwiseAdd<kX86, T>()(context, *batch_gate, *p.Bias, batch_gate);
  }
  T* gate_data = batch_gate->template mutable_data<T>();

  math::GRUMetaValue<T> value{};
  value.gate_weights = weights;
  value.candidate_weights = weights + 2 * frame * frame;

  TensorLite ordered_h0;
  value.prev_output = nullptr;
  if (p.H0 != nullptr) {
    ordered_h0.Resize(p.H0->dims().Vectorize());
    math::CopyMatrixRowsFunctor<kX86, T>()(context, *p.H0, batch_gate->lod()[2], &ordered_h0,
                                          true);
    value.prev_output = ordered_h0.template data<T>();
  }

  const auto& starts = batch_gate->lod()[0];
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
    value.gates = gate_data + start * 3 * frame;
    value.reset_hidden = reset_data + start * frame;
    value.output = hidden_data + start * frame;
    if (!packed) {
      math::GRUUnitFunctor<kX86, T>::compute(context, value, F, B, node, gate, p.origin_mode);
    } else {
      if (value.prev_output) {
        cblas_sgemm_compute(CblasRowMajor, CblasNoTrans, CblasPacked, B, 2 * F, F,
                            value.prev_output, F, packed_gate.get(), 2 * F, 1.0f, value.gates,
                            3 * F);
      }
      math::detail::forward_reset_output(math::detail::forward::gru_resetOutput<T>(), value, F, B,
                                         gate);
      if (value.prev_output) {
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
