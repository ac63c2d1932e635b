/*
 * Computes one GRU step for a batch of rows, and the gradients of that step, with BLAS for the
 * matrix products and element-wise loops for the rest. The forward pass adds the previous output's
 * projection to the gate columns, activates them, projects the reset output into the candidate
 * columns, and mixes the activated candidate with the previous output. The backward pass undoes
 * these stages in reverse order, and reads the gates and the reset output as the forward pass left
 * them in the shared buffers. Float rows use AVX blocks where the width allows it; double rows use
 * the scalar loops.
 */
#include "visioninfer/x86math/gru_compute.h"

#include <immintrin.h>

#include <cstdint>
#include <type_traits>

#include "platform/mkl/mkl_cblas.h"
#include "visioninfer/x86math/activation_functions.h"
#include "visioninfer/x86math/avx_mathfun.h"

namespace varsok::lite::x86::math {

namespace {

// Computes c = op(a) · op(b) + beta · c, so a beta of 1 accumulates and a beta of 0 overwrites.
// The two overloads let code templated on the element type pick the BLAS routine by its pointers.
// The lda, ldb and ldc arguments are row strides and not widths, which is how the callers address
// only some columns of the 3F-wide gate rows.
void Gemm(CBLAS_TRANSPOSE ta, CBLAS_TRANSPOSE tb, int m, int n, int k, const float* a, int lda,
          const float* b, int ldb, float beta, float* c, int ldc) {
  cblas_sgemm(CblasRowMajor, ta, tb, m, n, k, 1.0f, a, lda, b, ldb, beta, c, ldc);
}

void Gemm(CBLAS_TRANSPOSE ta, CBLAS_TRANSPOSE tb, int m, int n, int k, const double* a, int lda,
          const double* b, int ldb, double beta, double* c, int ldc) {
  cblas_dgemm(CblasRowMajor, ta, tb, m, n, k, 1.0, a, lda, b, ldb, beta, c, ldc);
}

// The element-wise formulas, written once for one value and for eight
// lanes; each lane does the operations in the same order as a value.
float Add(float a, float b) { return a + b; }
float Sub(float a, float b) { return a - b; }
float Mul(float a, float b) { return a * b; }
double Add(double a, double b) { return a + b; }
double Sub(double a, double b) { return a - b; }
double Mul(double a, double b) { return a * b; }
__m256 Add(__m256 a, __m256 b) { return _mm256_add_ps(a, b); }
__m256 Sub(__m256 a, __m256 b) { return _mm256_sub_ps(a, b); }
__m256 Mul(__m256 a, __m256 b) { return _mm256_mul_ps(a, b); }

// The caller names V explicitly, since there is no argument to deduce it from; only the types
// specialized below have a definition.
template <typename V>
V One();
template <>
float One<float>() { return 1.0f; }
template <>
double One<double>() { return 1.0; }
template <>
__m256 One<__m256>() { return _mm256_set1_ps(1.0f); }

// Origin mode weighs the previous output by the update gate, the other mode
// the candidate.
template <typename V>
V FinalOutput(V u, V c, V h, bool origin_mode) {
  // The first form equals u·h + (1 − u)·c, the second (1 − u)·h + u·c. With u = 0.25, h = 2 and c
  // = 4, origin mode gives 0.5 + 4 − 1 = 3.5 and the other mode 2 − 0.5 + 1 = 2.5.
  return origin_mode ? Sub(Add(Mul(u, h), c), Mul(u, c)) : Add(Sub(h, Mul(u, h)), Mul(u, c));
}

// The partial derivatives of FinalOutput by u, c and h, each times the output gradient dh; here h
// is the previous output, so dh is not its gradient. The branches must stay matched to those of
// FinalOutput. With u = 0.25, h = 2, c = 4 and dh = 1, origin mode gives du = −2, dc_in = 0.75 and
// dp = 0.25; the other mode gives 2, 0.25 and 0.75.
struct StateGrad {
  template <typename V>
  static void Of(V u, V c, V h, V dh, bool origin_mode, V* du, V* dc_in, V* dp) {
    if (origin_mode) {
      *du = Mul(dh, Sub(h, c));
      *dc_in = Mul(dh, Sub(One<V>(), u));
      *dp = Mul(dh, u);
    } else {
      *du = Mul(dh, Sub(c, h));
      *dc_in = Mul(dh, u);
      *dp = Mul(dh, Sub(One<V>(), u));
    }
  }
};

// Unaligned access is required: blocks start at column offsets such as F or F − 8, which need not
// fall on a 32-byte boundary.
__m256 Load(const float* p) { return _mm256_loadu_ps(p); }
void Store(float* p, __m256 v) { _mm256_storeu_ps(p, v); }
// A null pointer stands for a row of zeros, so a first step without a previous output runs through
// the same formulas.
__m256 LoadOrZero(const float* p) { return p ? _mm256_loadu_ps(p) : _mm256_setzero_ps(); }

template <typename T>
T ValueOrZero(const T* p, int j) {
  return p ? p[j] : T{0};
}

// Float rows of F ≥ 8 columns: full blocks of eight, then, when F is not a
// multiple of 8, one block over the last eight columns from the values read
// before the loop, so the overlap recomputes what the loop wrote.
template <class Block>
void EightAtATime(int frame_size, Block block) {
  // For F = 11 the loop writes columns 0 to 7 and the last block covers 3 to 10. Columns 3 to 7
  // are computed twice, both times from the original inputs; reading them after the loop would
  // activate values that were already activated. Below 8 the tail would be negative, so callers
  // must test the width first.
  const int tail = frame_size - 8;
  const bool ragged = frame_size % 8 != 0;
  auto saved = ragged ? block.Read(tail) : decltype(block.Read(0)){};
  for (int j = 0; j + 8 <= frame_size; j += 8) block.Write(j, block.Read(j));
  if (ragged) block.Write(tail, saved);
}

// Block for EightAtATime that handles one row of the reset stage. Read only gathers inputs and
// Write does all the storing, which is what lets the tail be read ahead of the loop.
struct ResetBlock {
  float* gates;
  float* reset_hidden;
  const float* prev;
  int frame_size;
  detail::ActivationType act;
  struct Values {
    __m256 u, r, h;
  };
  Values Read(int j) const {
    // The null test comes before the offset is added: a null pointer plus j would no longer
    // compare as null in LoadOrZero and would be dereferenced.
    return {Load(gates + j), Load(gates + frame_size + j), LoadOrZero(prev ? prev + j : nullptr)};
  }
  void Write(int j, Values v) const {
    const __m256 u = detail::kActAvx[act](v.u), r = detail::kActAvx[act](v.r);
    Store(gates + j, u);
    Store(gates + frame_size + j, r);
    // The previous output is scaled by the activated reset gate, not by the raw projection that
    // was in the gate row.
    Store(reset_hidden + j, Mul(r, v.h));
  }
};

// Block for the final stage of one row. The update gate it reads was already activated by the
// reset stage and is used as it stands; only the candidate columns, which start at 2F, are
// activated here.
struct FinalBlock {
  float* gates;
  float* output;
  const float* prev;
  int frame_size;
  detail::ActivationType act;
  bool origin_mode;
  struct Values {
    __m256 u, c, h;
  };
  Values Read(int j) const {
    return {Load(gates + j), Load(gates + 2 * frame_size + j),
            LoadOrZero(prev ? prev + j : nullptr)};
  }
  void Write(int j, Values v) const {
    const __m256 c = detail::kActAvx[act](v.c);
    Store(gates + 2 * frame_size + j, c);
    Store(output + j, FinalOutput(v.u, c, v.h, origin_mode));
  }
};

}  // namespace

namespace detail {

template <class OpResetOutput, typename T>
void forward_reset_output(OpResetOutput, GRUMetaValue<T> value, int frame_size, int batch_size,
                          ActivationType active_gate) {
  const int F = frame_size;
  for (int b = 0; b < batch_size; ++b) {
    // The cast comes first so that the whole product is formed in 64 bits; row 1,000,000 with F =
    // 1024 starts past element 3 billion, beyond an int.
    T* gates = value.gates + static_cast<int64_t>(b) * 3 * F;
    T* reset = value.reset_hidden + static_cast<int64_t>(b) * F;
    const T* prev = value.prev_output ? value.prev_output + static_cast<int64_t>(b) * F : nullptr;
    if constexpr (std::is_same_v<T, float>) {
      // Narrower float rows fall through to the scalar loop, since a full vector would not fit in
      // them.
      if (F >= 8) {
        EightAtATime(F, ResetBlock{gates, reset, prev, F, active_gate});
        continue;
      }
    }
    const auto act = ActTable<T>()[active_gate];
    for (int j = 0; j < F; ++j) {
      const T u = act(gates[j]), r = act(gates[F + j]);
      // The activated values replace the projections, so a second run over the same rows would
      // activate them twice.
      gates[j] = u;
      gates[F + j] = r;
      reset[j] = r * ValueOrZero(prev, j);
    }
  }
}

template <class OpFinalOutput>
void hl_avx_gru_forward_final_output(OpFinalOutput, float* gate_value,
                                     const float* prev_output_value, float* output_value,
                                     int frame_size, ActivationType active_node, bool origin_mode) {
  EightAtATime(frame_size, FinalBlock{gate_value, output_value, prev_output_value, frame_size,
                                      active_node, origin_mode});
}

template <class OpFinalOutput, typename T>
void forward_final_output(OpFinalOutput op, GRUMetaValue<T> value, int frame_size,
                          int batch_size, ActivationType active_node, bool origin_mode) {
  const int F = frame_size;
  T* gates = value.gates;
  T* output = value.output;
  const T* prev = value.prev_output;
  for (int b = 0; b < batch_size; ++b) {
    // A flag is used here and not a continue, because the row pointers advance at the bottom of
    // the loop and both paths need that step.
    bool done = false;
    if constexpr (std::is_same_v<T, float>) {
      if (F >= 8) {
        hl_avx_gru_forward_final_output(op, gates, prev, output, F, active_node, origin_mode);
        done = true;
      }
    }
    if (!done) {
      const auto act = ActTable<T>()[active_node];
      for (int j = 0; j < F; ++j) {
        const T c = act(gates[2 * F + j]);
        gates[2 * F + j] = c;
        output[j] = FinalOutput(gates[j], c, ValueOrZero(prev, j), origin_mode);
      }
    }
    gates += 3 * F;
    output += F;
    // A null previous output has to stay null, or later rows would read from a bogus address.
    if (prev) prev += F;
  }
}

template <class OpStateGrad, typename T>
void hl_naive_gru_backward_state_grad(OpStateGrad, T* gate_value, T* gate_grad,
                                      const T* prev_out_value, T* prev_out_grad, T* output_grad,
                                      int frame_size, ActivationType active_node,
                                      bool origin_mode) {
  const int F = frame_size;
  const auto grad = ActGradTable<T>()[active_node];
  for (int j = 0; j < F; ++j) {
    const T c = gate_value[2 * F + j];
    T du, dc_in, dp;
    StateGrad::Of(gate_value[j], c, ValueOrZero(prev_out_value, j), output_grad[j], origin_mode,
                  &du, &dc_in, &dp);
    // This is still the gradient for the activated update gate; the reset pass later applies the
    // activation's derivative to it. The candidate gradient below takes that derivative at once,
    // because the matrix product that follows needs it with respect to the candidate's projection.
    // The reset columns are left alone until the reset pass.
    gate_grad[j] = du;
    // The derivative function receives the activated value c, which the forward pass stored in the
    // gate row, and not the activation's input.
    gate_grad[2 * F + j] = grad(dc_in, c);
    if (prev_out_grad) prev_out_grad[j] += dp;
  }
}

template <class OpStateGrad>
void hl_avx_gru_backward_state_grad(OpStateGrad, float* gate_value, float* gate_grad,
                                    const float* prev_out_value, float* prev_out_grad,
                                    float* output_grad, int frame_size,
                                    ActivationType active_node, bool origin_mode) {
  const int F = frame_size;
  // There is no tail step: with F = 12, columns 8 to 11 would never be visited. The caller
  // therefore picks this version only when F is a multiple of 8.
  for (int j = 0; j + 8 <= F; j += 8) {
    const __m256 c = Load(gate_value + 2 * F + j);
    __m256 du, dc_in, dp;
    StateGrad::Of(Load(gate_value + j), c, LoadOrZero(prev_out_value ? prev_out_value + j : nullptr),
                  Load(output_grad + j), origin_mode, &du, &dc_in, &dp);
    Store(gate_grad + j, du);
    Store(gate_grad + 2 * F + j, kActGradAvx[active_node](dc_in, c));
    if (prev_out_grad) Store(prev_out_grad + j, Add(Load(prev_out_grad + j), dp));
  }
}

template <class OpResetGrad, typename T>
void hl_naive_gru_backward_reset_grad(OpResetGrad, T* gate_value, T* gate_grad,
                                      const T* prev_out_value, T* prev_out_grad,
                                      T* reset_output_grad, int frame_size,
                                      ActivationType active_gate) {
  const int F = frame_size;
  const auto grad = ActGradTable<T>()[active_gate];
  for (int j = 0; j < F; ++j) {
    // Both gates are the activated values. The reset output is r·h, so its gradient dr reaches the
    // reset gate as dr·h and the previous output as r·dr.
    const T u = gate_value[j], r = gate_value[F + j];
    const T dr = ValueOrZero<T>(reset_output_grad, j);
    // Rewrites in place what the state pass stored, so that pass must have run, and this one may
    // run only once per step.
    gate_grad[j] = grad(gate_grad[j], u);
    gate_grad[F + j] = grad(dr * ValueOrZero(prev_out_value, j), r);
    if (prev_out_grad) prev_out_grad[j] += r * dr;
  }
}

}  // namespace detail

namespace {

// Vector counterpart of hl_naive_gru_backward_reset_grad, with the same formulas and the same
// dependence on the state pass. It visits full blocks of eight only, so F must be a multiple of 8.
void AvxBackwardResetGrad(float* gate_value, float* gate_grad, const float* prev_out_value,
                          float* prev_out_grad, const float* reset_output_grad, int frame_size,
                          detail::ActivationType active_gate) {
  const int F = frame_size;
  const auto grad = detail::kActGradAvx[active_gate];
  for (int j = 0; j + 8 <= F; j += 8) {
    const __m256 u = Load(gate_value + j), r = Load(gate_value + F + j);
    const __m256 dr = LoadOrZero(reset_output_grad ? reset_output_grad + j : nullptr);
    const __m256 h = LoadOrZero(prev_out_value ? prev_out_value + j : nullptr);
    Store(gate_grad + j, grad(Load(gate_grad + j), u));
    Store(gate_grad + F + j, grad(Mul(dr, h), r));
    if (prev_out_grad) Store(prev_out_grad + j, Add(Load(prev_out_grad + j), Mul(r, dr)));
  }
}

}  // namespace

template <TargetType Target, typename T>
void GRUUnitFunctor<Target, T>::compute(const Context<Target>&, GRUMetaValue<T> value,
                                        int frame_size, int batch_size,
                                        detail::ActivationType active_node,
                                        detail::ActivationType active_gate, bool origin_mode) {
  const int F = frame_size, N = batch_size;
  if (N <= 0 || F <= 0) return;
  if (value.prev_output) {
    // The gate rows already hold the input's projections, and the product is added to them. The 3F
    // stride with a width of 2F keeps it out of the candidate columns, which have to wait for the
    // reset output.
    Gemm(CblasNoTrans, CblasNoTrans, N, 2 * F, F, value.prev_output, F, value.gate_weights, 2 * F,
         T{1}, value.gates, 3 * F);
  }
  // Must run between the two products: it consumes the finished gate projections and fills
  // reset_hidden, which the next product reads.
  detail::forward_reset_output(detail::forward::gru_resetOutput<T>(), value, F, N, active_gate);
  // Without a previous output the reset output is the gate times zero, so the product has nothing
  // to add and is skipped.
  if (value.prev_output) {
    Gemm(CblasNoTrans, CblasNoTrans, N, F, F, value.reset_hidden, F, value.candidate_weights, F,
         T{1}, value.gates + 2 * F, 3 * F);
  }
  detail::forward_final_output(detail::forward::gru_finalOutput<T>(), value, F, N, active_node,
                               origin_mode);
}

template <TargetType Target, typename T>
void GRUUnitGradFunctor<Target, T>::compute(const Context<Target>&, GRUMetaValue<T> value,
                                            GRUMetaGrad<T> grad, int frame_size, int batch_size,
                                            detail::ActivationType active_node,
                                            detail::ActivationType active_gate,
                                            bool origin_mode) {
  const int F = frame_size, N = batch_size;
  if (N <= 0 || F <= 0) return;
  // Decided once for the whole batch. Unlike the forward pass there is no overlapping tail, so a
  // float width of 12 takes the scalar loops for all its columns.
  const bool avx = std::is_same_v<T, float> && F % 8 == 0;
  for (int b = 0; b < N; ++b) {
    const int64_t wide = static_cast<int64_t>(b) * 3 * F, narrow = static_cast<int64_t>(b) * F;
    T* gates = value.gates + wide;
    T* gates_grad = grad.gates_grad + wide;
    const T* prev = value.prev_output ? value.prev_output + narrow : nullptr;
    T* prev_grad = grad.prev_output_grad ? grad.prev_output_grad + narrow : nullptr;
    T* output_grad = grad.output_grad + narrow;
    // The compile-time test keeps the float-only AVX call from being instantiated for double,
    // where its pointer types would not match.
    if constexpr (std::is_same_v<T, float>) {
      if (avx) {
        detail::hl_avx_gru_backward_state_grad(detail::backward::gru_stateGrad<float>(), gates,
                                               gates_grad, prev, prev_grad, output_grad, F,
                                               active_node, origin_mode);
        continue;
      }
    }
    detail::hl_naive_gru_backward_state_grad(detail::backward::gru_stateGrad<T>(), gates,
                                             gates_grad, prev, prev_grad, output_grad, F,
                                             active_node, origin_mode);
  }

  const bool through_prev = value.prev_output && grad.prev_output_grad;
  if (through_prev) {
    // Carries the candidate gradient back through the candidate weights: N × F times the
    // transposed F × F gives the reset output's gradient. Beta 0 replaces whatever the buffer
    // held. The state loop must have filled the candidate columns first.
    Gemm(CblasNoTrans, CblasTrans, N, F, F, grad.gates_grad + 2 * F, 3 * F,
         value.candidate_weights, F, T{0}, grad.reset_hidden_grad, F);
    if (grad.candidate_weights_grad) {
      // The transposed N × F reset output times the N × F candidate gradient gives F × F, which
      // sums the contributions of all batch rows on top of the existing gradient.
      Gemm(CblasTrans, CblasNoTrans, F, F, N, value.reset_hidden, F, grad.gates_grad + 2 * F,
           3 * F, T{1}, grad.candidate_weights_grad, F);
    }
  }

  // A second pass over the rows is needed because the reset gate's gradient depends on
  // reset_hidden_grad, which the matrix product above computes for the whole batch.
  for (int b = 0; b < N; ++b) {
    const int64_t wide = static_cast<int64_t>(b) * 3 * F, narrow = static_cast<int64_t>(b) * F;
    T* gates = value.gates + wide;
    T* gates_grad = grad.gates_grad + wide;
    const T* prev = value.prev_output ? value.prev_output + narrow : nullptr;
    T* prev_grad = grad.prev_output_grad ? grad.prev_output_grad + narrow : nullptr;
    // The reset output's gradient is filled only when through_prev holds; otherwise null makes the
    // row routines read zeros instead of stale contents.
    T* reset_grad = through_prev ? grad.reset_hidden_grad + narrow : nullptr;
    if constexpr (std::is_same_v<T, float>) {
      if (avx) {
        AvxBackwardResetGrad(gates, gates_grad, prev, prev_grad, reset_grad, F, active_gate);
        continue;
      }
    }
    detail::hl_naive_gru_backward_reset_grad(detail::backward::gru_resetGrad<T>(), gates,
                                             gates_grad, prev, prev_grad, reset_grad, F,
                                             active_gate);
  }

  if (through_prev) {
    // The last of three contributions to the previous output's gradient, after the direct share
    // from the state pass and the share through the reset output. It has to follow the reset pass,
    // which turns the first 2F gradient columns into gradients of the projections.
    Gemm(CblasNoTrans, CblasTrans, N, F, 2 * F, grad.gates_grad, 3 * F, value.gate_weights, 2 * F,
         T{1}, grad.prev_output_grad, F);
    if (grad.gate_weights_grad) {
      Gemm(CblasTrans, CblasNoTrans, F, 2 * F, N, value.prev_output, F, grad.gates_grad, 3 * F,
           T{1}, grad.gate_weights_grad, 2 * F);
    }
  }
}

namespace detail {

// The template bodies live in this source file, so other translation units can link only against
// the instantiations listed here. A new element type needs its own entries.
template void forward_reset_output(forward::gru_resetOutput<float>, GRUMetaValue<float>, int, int,
                                   ActivationType);
template void forward_reset_output(forward::gru_resetOutput<double>, GRUMetaValue<double>, int,
                                   int, ActivationType);
template void forward_final_output(forward::gru_finalOutput<float>, GRUMetaValue<float>, int, int,
                                   ActivationType, bool);
template void forward_final_output(forward::gru_finalOutput<double>, GRUMetaValue<double>, int,
                                   int, ActivationType, bool);
template void hl_avx_gru_forward_final_output(forward::gru_finalOutput<float>, float*,
                                              const float*, float*, int, ActivationType, bool);
template void hl_naive_gru_backward_state_grad(backward::gru_stateGrad<float>, float*, float*,
                                               const float*, float*, float*, int, ActivationType,
                                               bool);
template void hl_naive_gru_backward_state_grad(backward::gru_stateGrad<double>, double*, double*,
                                               const double*, double*, double*, int,
                                               ActivationType, bool);
template void hl_avx_gru_backward_state_grad(backward::gru_stateGrad<float>, float*, float*,
                                             const float*, float*, float*, int, ActivationType,
                                             bool);
template void hl_naive_gru_backward_reset_grad(backward::gru_resetGrad<float>, float*, float*,
                                               const float*, float*, float*, int, ActivationType);
template void hl_naive_gru_backward_reset_grad(backward::gru_resetGrad<double>, double*, double*,
                                               const double*, double*, double*, int,
                                               ActivationType);

}  // namespace detail

constexpr TargetType kX86 = TargetType::kX86;
// Instantiating the structs emits their compute members, which in turn use the row routines above.
template struct GRUUnitFunctor<kX86, float>;
template struct GRUUnitFunctor<kX86, double>;
template struct GRUUnitGradFunctor<kX86, float>;
template struct GRUUnitGradFunctor<kX86, double>;

}  // namespace varsok::lite::x86::math
