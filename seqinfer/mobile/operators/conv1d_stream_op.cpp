#include <string>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/mobile/operators/conv_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"

namespace zur_eredi::mobile {
namespace {

// A stride-1 "same" convolution fed in chunks: the last K − 1 padded rows
// wait in the state for the next chunk, and the end of a stream adds the
// bottom padding. The chunks' outputs together are the whole convolution.
class Conv1dStreamOp : public Operator {
 public:
  bool inner_init() override {
    const size_t input_num = _inputs.size();
    KESTO_CHECK(input_num == 2u || input_num == 3u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    _kernel = _attributes->get_single_attribute<int32_t>("kernel", 0);
    KESTO_CHECK(_kernel > 1, false);
    _stride = _attributes->get_single_attribute<int32_t>("stride", 0);
    KESTO_CHECK(_stride == 1, false);
    _padding = _attributes->get_single_attribute<std::string>("padding", "same");
    KESTO_CHECK(_padding == "same", false);
    _pad_top = (_kernel - 1) / 2;
    _pad_bottom = _kernel - 1 - _pad_top;
    _cached_rows = _pad_top;
    const Tensor* w = _inputs[1];
    const bool ret =
        add_state(Shape{_kernel - 1, w->raw_height() / _kernel}, false, KestoDataType::FLOAT32);
    KESTO_CHECK(ret, false);
    if (input_num == 3u) {
      const Tensor* b = _inputs[2];
      if (w->_is_transpose) {
        KESTO_CHECK(b->size() == w->size(0), false);
      } else {
        KESTO_CHECK(b->size() == w->size(1), false);
      }
    }
    // Checked after the model's own checks: the product reads the re-laid
    // weight's view, and the values as floats.
    KESTO_CHECK(relaid_view_holds(w), false);
    if (input_num == 3u) KESTO_CHECK(_inputs[2]->data_type() == KestoDataType::FLOAT32, false);
    KESTO_CHECK(_inputs[0]->data_type() == KestoDataType::FLOAT32 &&
                    _outputs[0]->data_type() == KestoDataType::FLOAT32,
                false);
    return true;
  }

  bool optimizatize() override { return transpose_tensor(_inputs[1], false); }

  bool resize() override {
    const Tensor* x = _inputs[0];
    const Tensor* w = _inputs[1];
    // Frames are dimension 0 and features dimension 1, read as one block.
    KESTO_CHECK(w->_is_transpose || is_bitplane(w->data_type()), false);
    const int32_t T = x->size(0), C = x->size(1);
    _padded_rows = _cached_rows + T;
    if (stream_pos() >= static_cast<int32_t>(KestoStreamPos::END)) _padded_rows += _pad_bottom;
    const int32_t y_height = _padded_rows - _kernel + 1;
    KESTO_CHECK(y_height > 0, false);
    if (!resize_to(_outputs[0], Shape{y_height, w->size(0)})) return false;
    KESTO_CHECK(grow_scratch(_graph, int64_t{C} * (int64_t{_kernel} * y_height + _padded_rows)),
                false);
    KESTO_CHECK(x->size(1) * _kernel == w->size(1), false);
    // A bias fed after set-up is read for its first values, one an output channel.
    if (_inputs.size() == 3u) KESTO_CHECK(_inputs[2]->size() >= w->size(0), false);
    return true;
  }

  bool run() override {
    const Tensor* x = _inputs[0];
    Tensor* y = _outputs[0];
    const int32_t T = x->size(0), C = x->size(1), K = _kernel, Ty = y->size(0);
    float* p = static_cast<float*>(_graph->_workspace->ptr());
    float* xc = p + int64_t{_padded_rows} * C;
    float* state = _states[0]->data<float>();
    copy_rows(state, p, _cached_rows, C);
    copy_rows(x->data<const float>(), p + int64_t{_cached_rows} * C, T, C);
    if (_cached_rows + T < _padded_rows) {
      copy_rows(nullptr, p + (int64_t{_cached_rows} + T) * C, _padded_rows - _cached_rows - T, C);
      _cached_rows = _pad_top;
    } else {
      _cached_rows = K - 1;
      copy_rows(p + int64_t{_padded_rows - (K - 1)} * C, state, K - 1, C);
    }
    im2col_rows(p, C, Ty, K, 1, 1, xc);
    const bool ret =
        kesto_gemm_wrapper(make_matrix<const float>(xc, Ty, K * C), false, _inputs[1], true,
                           y->view<float>(), 1.0f, 0.0f, _graph->_gemm_context, nullptr);
    KESTO_CHECK(ret, false);
    finish_conv(*this, y);
    return true;
  }

 private:
  int32_t _kernel = 0;
  int32_t _stride = 0;
  std::string _padding = "same";
  int32_t _pad_top = 0;
  int32_t _pad_bottom = 0;
  int32_t _cached_rows = 0;
  int32_t _padded_rows = 0;
};

}  // namespace

Operator* create_conv1d_stream_op(const OperatorConfig&) { return new Conv1dStreamOp(); }

}  // namespace zur_eredi::mobile
