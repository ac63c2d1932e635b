/*
 * Turns a complex tensor into float magnitudes of the same shape, then applies the configured
 * activation in place. kesto_dsp_mock_round stands apart from the operator: the complex product
 * and convolution code calls it to imitate fixed-point precision while values stay in float.
 */
#include <cmath>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/mobile/operators/complex_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"

namespace zur_eredi::mobile {

void kesto_dsp_mock_round(complex64* first, int64_t count, int64_t stride, float levels) {
  // The peak is taken over real and imaginary parts together and starts from a small positive
  // floor, so an all-zero run does not divide by zero. With levels 127 and a peak of 2, 0.5 scales
  // to 31.75, is cut to 31 and returns as about 0.488.
  float m = 1.1920929e-7f;
  for (int64_t i = 0; i < count; ++i) {
    const complex64 v = first[i * stride];
    m = std::max(m, std::max(std::fabs(v.real()), std::fabs(v.imag())));
  }
  const float up = levels / m, down = m / levels;
  for (int64_t i = 0; i < count; ++i) {
    complex64& v = first[i * stride];
    v = complex64(std::trunc(v.real() * up) * down, std::trunc(v.imag() * up) * down);
  }
}

namespace {

// The magnitude of every complex element, with 1e-6 added to the real part
// first: a complex zero gives 1e-6.
class ComplexAbsOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_outputs.size() == 1u, false);
    KESTO_CHECK(!_inputs.empty(), false);
    KESTO_CHECK(_inputs[0]->data_type() == KestoDataType::COMPLEX64, false);
    KESTO_CHECK(_outputs[0]->data_type() == KestoDataType::FLOAT32, false);
    return true;
  }

  bool resize() override { return resize_to(_outputs[0], _inputs[0]->shape()); }

  bool run() override {
    const Tensor* x = _inputs[0];
    const complex64* in = x->data<const complex64>();
    float* out = _outputs[0]->data<float>();
    for (int64_t i = 0; i < x->size(); ++i)
      out[i] = std::hypot(in[i].real() + 0.000001f, in[i].imag());
    const Mat y = _outputs[0]->view<float>();
    kesto_activation_fwd(_activation, y, y);
    return true;
  }
};

}  // namespace

Operator* create_complex_abs_op(const OperatorConfig&) { return new ComplexAbsOp(); }

}  // namespace zur_eredi::mobile
