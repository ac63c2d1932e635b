#include <cmath>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/kernels/vec_math.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"

namespace zur_eredi::mobile {

void kesto_qrnn_unit(const Array<2, float>& g, const Array<2, float>& c, const Array<2, float>& h) {
  const int32_t n = h.cols();
  const int32_t vn = n & ~3;
  const __m128 one = _mm_set1_ps(1.0f);
  for (int64_t r = 0; r < h.rows(); ++r) {
    const float* gr = g.data() + r * 3 * n;
    float* cr = c.data() + r * n;
    float* hr = h.data() + r * n;
    int32_t j = 0;
    for (; j < vn; j += 4) {
      const __m128 z = vec::tanh4(_mm_loadu_ps(gr + j));
      const __m128 f = vec::sigmoid4(_mm_loadu_ps(gr + n + j));
      const __m128 o = vec::sigmoid4(_mm_loadu_ps(gr + 2 * n + j));
      const __m128 cn =
          _mm_add_ps(_mm_mul_ps(_mm_sub_ps(one, f), z), _mm_mul_ps(f, _mm_loadu_ps(cr + j)));
      _mm_storeu_ps(cr + j, cn);
      _mm_storeu_ps(hr + j, _mm_mul_ps(o, cn));
    }
    for (; j < n; ++j) {
      const float f = 1.0f / (1.0f + std::exp(-gr[n + j]));
      const float o = 1.0f / (1.0f + std::exp(-gr[2 * n + j]));
      cr[j] = (1.0f - f) * std::tanh(gr[j]) + f * cr[j];
      hr[j] = o * cr[j];
    }
  }
}

namespace {

// Gates of step t from two products over the chunk, w·x_t + u·x_{t+1};
// only the element-wise cell runs step by step.
class QrnnOp : public Operator {
 public:
  bool inner_init() override {
    const size_t input_num = _inputs.size(), output_num = _outputs.size();
    KESTO_CHECK(input_num == 3u || input_num == 4u, false);
    KESTO_CHECK(output_num == 1u, false);
    _has_bias = input_num == 4u;
    const Tensor* w = _inputs[1];
    const Tensor* u = _inputs[2];
    const int32_t w_width = w->raw_width();
    KESTO_CHECK(w_width % 3 == 0, false);
    if (_has_bias) {
      const Tensor* b = _inputs[3];
      KESTO_CHECK(b->size() == w_width, false);
    }
    KESTO_CHECK(_graph->_rnn_batch == 1, false);
    const bool ret = add_state(Shape{1, w_width / 3}, false, KestoDataType::FLOAT32);
    KESTO_CHECK(ret, false);
    _reverse = _attributes->get_single_attribute<int32_t>("reversed", 0);
    KESTO_CHECK(_reverse == 0 || _reverse == 1, false);
    // Checked after the model's own checks: the products read the re-laid
    // weights' views, the next-frame product adds into the
    // same gates from the same frames, and the values are floats.
    KESTO_CHECK(relaid_view_holds(w) && relaid_view_holds(u), false);
    KESTO_CHECK(u->raw_width() == w_width && u->raw_height() == w->raw_height(), false);
    if (_has_bias) KESTO_CHECK(_inputs[3]->data_type() == KestoDataType::FLOAT32, false);
    KESTO_CHECK(_inputs[0]->data_type() == KestoDataType::FLOAT32 &&
                    _outputs[0]->data_type() == KestoDataType::FLOAT32,
                false);
    return true;
  }

  bool optimizatize() override {
    return transpose_tensor(_inputs[1], false) && transpose_tensor(_inputs[2], false);
  }

  bool resize() override {
    const Tensor* x = _inputs[0];
    const Tensor* w = _inputs[1];
    KESTO_CHECK(holds_frame_rows(x), false);
    KESTO_CHECK(w->_is_transpose || is_bitplane(w->data_type()), false);
    const int32_t n = w->size(0) / 3;
    if (!resize_to(_outputs[0], Shape{x->size(0), n})) return false;
    KESTO_CHECK(grow_scratch(_graph, int64_t{x->size(0)} * 3 * n +
                                         rnn_reverse_floats(_reverse == 1, x, _outputs[0])),
                false);
    KESTO_CHECK(x->size(0) % _graph->_rnn_batch == 0, false);
    KESTO_CHECK(w->size(1) == x->size(1), false);
    // A bias fed after set-up is read for its first 3n values.
    if (_has_bias) KESTO_CHECK(_inputs[3]->size() >= 3 * n, false);
    return true;
  }

  bool run() override { return run_normal_mode(); }

  bool run_normal_mode() {
    const Tensor* x = _inputs[0];
    Tensor* y = _outputs[0];
    const int32_t T = x->size(0), D = x->size(1), n = y->size(1);
    float* g = static_cast<float*>(_graph->_workspace->ptr());
    const bool reverse = _reverse == 1;
    const RnnRows rows = rnn_begin(reverse, x, y, g + int64_t{T} * 3 * n);
    const Mat gm = make_matrix(g, T, 3 * n);
    bool ret = kesto_gemm_wrapper(make_matrix<const float>(rows.x, T, D), false, _inputs[1], true,
                                  gm, 1.0f, 0.0f, _graph->_gemm_context, &_in_quant_param);
    KESTO_CHECK(ret, false);
    if (T > 1) {
      ret = kesto_gemm_wrapper(make_matrix<const float>(rows.x + D, T - 1, D), false, _inputs[2],
                               true, make_matrix(g, T - 1, 3 * n), 1.0f, 1.0f,
                               _graph->_gemm_context, &_in_quant_param);
      KESTO_CHECK(ret, false);
    }
    if (_has_bias) kesto_add_bias(gm, as_vector(_inputs[3]), gm);
    const Mat c = _states[0]->view<float>();
    for (int32_t t = 0; t < T; ++t)
      kesto_qrnn_unit(make_matrix(g + int64_t{t} * 3 * n, 1, 3 * n), c,
                      make_matrix(rows.y + int64_t{t} * n, 1, n));
    const Mat out = make_matrix(rows.y, T, n);
    kesto_activation_fwd(_activation, out, out);
    rnn_end(reverse, rows, y);
    return true;
  }

 private:
  bool _has_bias = true;
  int32_t _reverse = 0;
};

}  // namespace

Operator* create_qrnn_op(const OperatorConfig&) { return new QrnnOp(); }

}  // namespace zur_eredi::mobile
