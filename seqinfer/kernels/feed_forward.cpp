/*
 * Runs the gated feed-forward step as two or three weight products, using the caller's t1 and t2
 * as scratch. The products share one GEMM context and so run strictly in turn; the first that
 * fails ends the call, leaving earlier results in the buffers.
 */
#include "seqinfer/kernels/feed_forward.h"

#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/elementwise.h"

namespace zur_eredi::mobile {

bool kesto_ff_hidden(const Array<2, const float>& x, const Tensor* w, const Tensor* v,
                     const Tensor* w2, const Array<1, const float>& b,
                     const Array<1, const float>& bv, const Array<1, const float>& b2,
                     const Array<2, float>& t1, const Array<2, float>& t2,
                     const Array<2, float>& out, std::unique_ptr<GemmContext>& gemm_context,
                     bool is_glu) {
  // No quantisation parameter is passed, so bit-plane weights make this return false.
  if (!kesto_gemm_wrapper(x, false, w, true, t1, 1.0f, 0.0f, gemm_context, nullptr)) return false;
  kesto_add_bias(t1, b, t1);
  Array<2, const float> gate_in = t1;
  if (is_glu) {
    if (!kesto_gemm_wrapper(x, false, v, true, t2, 1.0f, 0.0f, gemm_context, nullptr))
      return false;
    kesto_add_bias(t2, bv, t2);
    gate_in = t2;
  }
  // The sigmoid writes to t2 even when it reads t1, because the product below still needs the
  // ungated t1.
  kesto_activation_fwd(KestoActivationType::SIGMOID, gate_in, t2);
  kesto_mul(t1, t2, t2);
  if (!kesto_gemm_wrapper(t2, false, w2, true, out, 1.0f, 0.0f, gemm_context, nullptr))
    return false;
  kesto_add_bias(out, b2, out);
  return true;
}

}  // namespace zur_eredi::mobile
