#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/mobile/operators/conv_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"

namespace zur_eredi::mobile {

void col2im_rows(const float* y, int32_t rows, int32_t kernel, int32_t out_c, int32_t stride,
                 float* acc) {
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t t = 0; t < kernel; ++t) {
      const Mat a = make_matrix(acc + (int64_t{i} * stride + t) * out_c, 1, out_c);
      kesto_add(a, make_matrix(y + (int64_t{i} * kernel + t) * out_c, 1, out_c), a);
    }
}

bool TransposeConvAttrs::read(const AttributeMap& attributes) {
  const int32_t _kernel = kernel = attributes.get_single_attribute<int32_t>("kernel", 0);
  KESTO_CHECK(_kernel > 0, false);
  const int32_t _stride = stride = attributes.get_single_attribute<int32_t>("stride", 0);
  KESTO_CHECK(_stride > 0, false);
  const int32_t _padding_top = padding_top =
      attributes.get_single_attribute<int32_t>("padding_top", 0);
  KESTO_CHECK(_padding_top >= 0, false);
  const int32_t _padding_bottom = padding_bottom =
      attributes.get_single_attribute<int32_t>("padding_bottom", 0);
  KESTO_CHECK(_padding_bottom >= 0, false);
  const int32_t _output_padding = output_padding =
      attributes.get_single_attribute<int32_t>("output_padding", 0);
  KESTO_CHECK(_output_padding >= 0, false);
  return true;
}

namespace {

// Each input row spreads through K taps over K output rows s apart: one
// product Y = x·w, then the taps' rows summed into place, trimmed by the
// pads at both ends.
class Conv1dTransposeOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_inputs.size() == 2u || _inputs.size() == 3u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    KESTO_CHECK(_inputs[0]->data_type() == KestoDataType::FLOAT32 &&
                    _outputs[0]->data_type() == KestoDataType::FLOAT32,
                false);
    if (_inputs.size() == 3u) KESTO_CHECK(_inputs[2]->data_type() == KestoDataType::FLOAT32, false);
    KESTO_CHECK(relaid_view_holds(_inputs[1]), false);
    return _a.read(*_attributes);
  }

  bool optimizatize() override { return transpose_tensor(_inputs[1], false); }

  bool resize() override {
    const Tensor* x = _inputs[0];
    const Tensor* w = _inputs[1];
    KESTO_CHECK(x->size(1) == w->raw_height(), false);
    const int64_t out_len = int64_t{_a.kernel} + _a.output_padding +
                            int64_t{x->size(0) - 1} * _a.stride - _a.padding_top -
                            _a.padding_bottom;
    KESTO_CHECK(out_len > 0, false);
    const int32_t _kernel = _a.kernel;
    KESTO_CHECK(w->raw_width() % _kernel == 0, false);
    const int32_t out_c = w->raw_width() / _a.kernel;
    if (!resize_to(_outputs[0], Shape{static_cast<int32_t>(out_len), out_c})) return false;
    if (_inputs.size() == 3u) KESTO_CHECK(out_c == _inputs[2]->size(), false);
    // The frames are read as the rows of a matrix: checked after the model's
    // own checks.
    KESTO_CHECK(x->ndim() == 2, false);
    // Checked after the model's own checks, as the run writes there.
    KESTO_CHECK(grow_scratch(_graph, int64_t{x->size(0)} * _a.kernel * out_c +
                                         out_c * (out_len + _a.padding_top + _a.padding_bottom)),
                false);
    return true;
  }

  bool run() override {
    const Tensor* x = _inputs[0];
    Tensor* y = _outputs[0];
    const int32_t N = x->size(0), K = _a.kernel, O = y->size(1), L = y->size(0);
    float* yk = static_cast<float*>(_graph->_workspace->ptr());
    float* acc = yk + int64_t{N} * K * O;
    const bool ret =
        kesto_gemm_wrapper(x->view<const float>(), false, _inputs[1], true,
                           make_matrix(yk, N, K * O), 1.0f, 0.0f, _graph->_gemm_context, nullptr);
    KESTO_CHECK(ret, false);
    const int32_t acc_rows = L + _a.padding_top + _a.padding_bottom;
    kesto_zero(make_matrix(acc, acc_rows, O));
    col2im_rows(yk, N, K, O, _a.stride, acc);
    copy_rows(acc + int64_t{_a.padding_top} * O, y->data<float>(), L, O);
    finish_conv(*this, y);
    return true;
  }

 private:
  TransposeConvAttrs _a;
};

}  // namespace

Operator* create_conv1d_transpose_op(const OperatorConfig&) { return new Conv1dTransposeOp(); }

}  // namespace zur_eredi::mobile
