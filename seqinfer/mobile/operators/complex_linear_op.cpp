#include <string>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/mobile/operators/complex_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"

namespace zur_eredi::mobile {
namespace {

constexpr int32_t kFixBeam = 6;

// Two fixed beams of a two-microphone array: per frame and bin, beam 0 is
// x0·w0 + x1·w1 and beam 1 is x0·w1 + x1·w0, with the same two weight rows
// for every frame.
class ComplexLinearOp : public Operator {
 public:
  bool inner_init() override {
    const std::string op_type =
        _attributes->get_single_attribute<std::string>("op_type", "cplx_concat_channel");
    KESTO_CHECK(op_type == "fix_beam", false);
    KESTO_CHECK(_inputs.size() == 2u, false);
    _op_type = kFixBeam;
    _channel = _attributes->get_single_attribute<int32_t>("channel", 1);
    KESTO_CHECK(_channel == 2, false);
    KESTO_CHECK(_activation == KestoActivationType::NO_ACTIVATION_TYPE, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    for (const Tensor* t : {_inputs[0], _inputs[1], _outputs[0]})
      KESTO_CHECK(t->data_type() == KestoDataType::COMPLEX64, false);
    return true;
  }

  bool resize() override { return resize_to(_outputs[0], _inputs[0]->shape()); }

  bool run() override {
    if (_op_type != kFixBeam) return true;
    // Both are read by their 2-D views: rows of channel 0 and 1 alternate,
    // and each weight row covers every bin.
    const Array<2, const complex64> input = _inputs[0]->view<const complex64>();
    const Array<2, const complex64> weight = _inputs[1]->view<const complex64>();
    KESTO_CHECK(input.size(0) % _channel == 0, false);
    KESTO_CHECK(weight.size(0) == _channel, false);
    KESTO_CHECK(weight.size(1) >= input.size(1), false);
    if (!resize_to(_outputs[0], _inputs[0]->shape())) return false;
    const int64_t frames = input.size(0) / 2;
    const int64_t F = input.size(1), G = weight.size(1);
    const complex64* x = input.data();
    const complex64* w0 = weight.data();
    const complex64* w1 = w0 + G;
    complex64* y = _outputs[0]->data<complex64>();
    for (int64_t j = 0; j < frames; ++j)
      for (int64_t k = 0; k < F; ++k) {
        const complex64 a = x[2 * j * F + k], b = x[(2 * j + 1) * F + k];
        y[2 * j * F + k] = a * w0[k] + b * w1[k];
        y[(2 * j + 1) * F + k] = a * w1[k] + b * w0[k];
      }
    return true;
  }

 private:
  int32_t _op_type = 0;
  int32_t _channel = 1;
};

}  // namespace

Operator* create_complex_linear_op(const OperatorConfig&) { return new ComplexLinearOp(); }

}  // namespace zur_eredi::mobile
