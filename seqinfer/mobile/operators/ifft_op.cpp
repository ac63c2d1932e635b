#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/mobile/math/fft.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/fft_ops.h"

namespace zur_eredi::mobile {
namespace {

// Rows of N/2 + 1 complex bins back to N real samples, scaled by 1/N; no
// window and no overlap-add.
class IFftOp : public Operator {
 public:
  bool inner_init() override {
    _nfft = _attributes->get_single_attribute<int32_t>("nfft", -1);
    KESTO_CHECK(!_inputs.empty() && !_outputs.empty(), false);
    _plan = make_ifft_plan(_nfft);
    return _plan != nullptr;
  }

  bool resize() override {
    const Tensor* x = _inputs[0];
    Tensor* y = _outputs[0];
    KESTO_CHECK(x->size(1) == (_nfft / 2 + 1), false);
    KESTO_CHECK(x->_dtype == KestoDataType::COMPLEX64, false);
    KESTO_CHECK(y->_dtype == KestoDataType::FLOAT32, false);
    // y has a row per frame of x's first dimension while the run writes one
    // per row of x's matrix view: of another rank it would write past y.
    KESTO_CHECK(x->ndim() == 2, false);
    return resize_to(y, Shape{x->size(0), _nfft});
  }

  bool run() override {
    const int64_t rows = _outputs[0]->size(0);
    const complex64* x = _inputs[0]->data<const complex64>();
    float* y = _outputs[0]->data<float>();
    for (int64_t r = 0; r < rows; ++r)
      kesto_irfft(*_plan, x + r * (_nfft / 2 + 1), y + r * _nfft);
    return true;
  }

 private:
  int32_t _nfft = 0;
  IFftPlanPtr _plan;
};

}  // namespace

Operator* create_ifft_op(const OperatorConfig&) { return new IFftOp; }

}  // namespace zur_eredi::mobile
