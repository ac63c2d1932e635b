#pragma once
// One GRU step over the N rows of a time-major batch, forward and backward,
// in float and double. F is the frame (hidden) width; every matrix is
// row-major and each gate row is [update | reset | candidate], 3F wide.
// The float element-wise parts run eight columns at a time in AVX registers
// inside this library; callers need no AVX of their own.

#include "visioninfer/lite/core/context.h"
#include "visioninfer/x86math/activation_type.h"

namespace varsok::lite::x86::math {

template <typename T>
struct GRUMetaValue {
  const T* gate_weights;       // F × 2F: update columns, then reset columns
  const T* candidate_weights;  // F × F
  T* gates;                    // N × 3F: projections in, activated gates out
  T* reset_hidden;             // N × F: reset gate × previous output
  T* output;                   // N × F
  const T* prev_output;        // N × F, or null for a first step (zeros)
};

template <typename T>
struct GRUMetaGrad {
  T* gate_weights_grad;        // F × 2F, accumulated; may be null
  T* candidate_weights_grad;   // F × F, accumulated; may be null
  T* gates_grad;               // N × 3F, written
  T* reset_hidden_grad;        // N × F, written
  T* output_grad;              // N × F, read
  T* prev_output_grad;         // N × F, accumulated; may be null
};

namespace detail {

// The element-wise stages, as stateless operation objects.
namespace forward {
template <typename T>
struct gru_resetOutput {};
template <typename T>
struct gru_finalOutput {};
}  // namespace forward

namespace backward {
template <typename T>
struct gru_stateGrad {};
template <typename T>
struct gru_resetGrad {};
}  // namespace backward

// Activates the update and reset gates of B rows in place and writes the
// reset output (reset gate × previous output, or zeros without one).
template <class OpResetOutput, typename T>
void forward_reset_output(OpResetOutput op, GRUMetaValue<T> value, int frame_size, int batch_size,
                          ActivationType active_gate);

// Activates the candidates of B rows in place and writes the output.
template <class OpFinalOutput, typename T>
void forward_final_output(OpFinalOutput op, GRUMetaValue<T> value, int frame_size,
                          int batch_size, ActivationType active_node, bool origin_mode);

// One row of the final output, F ≥ 8, eight columns at a time; a remainder
// is one more vector over the last eight columns, read before any is written.
template <class OpFinalOutput>
void hl_avx_gru_forward_final_output(OpFinalOutput op, float* gate_value,
                                     const float* prev_output_value, float* output_value,
                                     int frame_size, ActivationType active_node, bool origin_mode);

// State gradients of one row: update and candidate gradients, and the
// output gradient's share of a present previous-output gradient.
template <class OpStateGrad, typename T>
void hl_naive_gru_backward_state_grad(OpStateGrad op, T* gate_value, T* gate_grad,
                                      const T* prev_out_value, T* prev_out_grad, T* output_grad,
                                      int frame_size, ActivationType active_node,
                                      bool origin_mode);

// The same, F a multiple of 8.
template <class OpStateGrad>
void hl_avx_gru_backward_state_grad(OpStateGrad op, float* gate_value, float* gate_grad,
                                    const float* prev_out_value, float* prev_out_grad,
                                    float* output_grad, int frame_size,
                                    ActivationType active_node, bool origin_mode);

// Gate gradients of one row; a null reset_output_grad is read as zeros.
template <class OpResetGrad, typename T>
void hl_naive_gru_backward_reset_grad(OpResetGrad op, T* gate_value, T* gate_grad,
                                      const T* prev_out_value, T* prev_out_grad,
                                      T* reset_output_grad, int frame_size,
                                      ActivationType active_gate);

}  // namespace detail

template <TargetType Target, typename T>
struct GRUUnitFunctor {
  static void compute(const Context<Target>& context, GRUMetaValue<T> value, int frame_size,
                      int batch_size, detail::ActivationType active_node,
                      detail::ActivationType active_gate, bool origin_mode);
};

template <TargetType Target, typename T>
struct GRUUnitGradFunctor {
  static void compute(const Context<Target>& context, GRUMetaValue<T> value, GRUMetaGrad<T> grad,
                      int frame_size, int batch_size, detail::ActivationType active_node,
                      detail::ActivationType active_gate, bool origin_mode);
};

}  // namespace varsok::lite::x86::math
