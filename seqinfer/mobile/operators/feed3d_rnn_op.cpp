#include <cmath>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"

namespace zur_eredi::mobile {
namespace {

// Rows of a weight as the products read it (one per output unit), whether
// or not the model stored it re-laid.
int32_t out_units(const Tensor* w) { return w->raw_width(); }
int32_t in_units(const Tensor* w) { return w->raw_height(); }

// A gated recurrent layer, one row a step, each new hidden vector through
// relu(h·W8 + b9)·W10 + b11. The input projection of the chunk runs first.
class Feed3dRnnOp : public Operator {
 public:
  bool inner_init() override {
    const size_t input_num = _inputs.size();
    KESTO_CHECK(input_num == 12u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    KESTO_CHECK(_activation == KestoActivationType::NO_ACTIVATION_TYPE, false);
    // x, the biases, the recurrent weights and y are read and written as
    // floats whatever their kind; a narrower element would be read or
    // written past its bytes. (A recurrent weight of another 4-byte kind
    // then fails its re-layout, which turns round only floats and bytes.)
    KESTO_CHECK(holds_floats({_inputs[0], _inputs[2], _inputs[3], _inputs[9], _inputs[11],
                              _outputs[0]}),
                false);
    for (int i : {1, 3, 8, 10}) KESTO_CHECK(relaid_view_holds(_inputs[i]), false);
    const int32_t J = in_units(_inputs[3]);
    // The products chain: Din → 3J, J → 3J, J → Q, Q → V. The hidden biases
    // are read for their layer's width, further values left alone; the last
    // one's count is the output's width V, which the second feed-forward
    // weight must reach.
    KESTO_CHECK(out_units(_inputs[1]) == 3 * J && out_units(_inputs[3]) == 3 * J, false);
    KESTO_CHECK(_inputs[2]->size() >= 3 * J, false);
    KESTO_CHECK(in_units(_inputs[8]) == J && _inputs[9]->size() >= out_units(_inputs[8]), false);
    KESTO_CHECK(in_units(_inputs[10]) == out_units(_inputs[8]), false);
    KESTO_CHECK(_inputs[11]->size() <= out_units(_inputs[10]), false);
    const bool ret = add_state(Shape{_graph->_rnn_batch, J}, false, KestoDataType::FLOAT32);
    KESTO_CHECK(ret, false);
    return true;
  }

  bool optimizatize() override {
    for (int i : {1, 3, 8, 10})
      if (!transpose_tensor(_inputs[i], false)) return false;
    return true;
  }

  bool resize() override { return true; }

  bool run() override {
    const Tensor* x = _inputs[0];
    const auto T = static_cast<int32_t>(x->view_rows());
    const int32_t J = in_units(_inputs[3]), Q = out_units(_inputs[8]);
    const auto V = static_cast<int32_t>(_inputs[11]->size());
    // x rows meet the projection's Din.
    KESTO_CHECK(x->view_cols() == in_units(_inputs[1]), false);
    KESTO_CHECK(_inputs[1]->_is_transpose || is_bitplane(_inputs[1]->data_type()), false);
    if (!resize_to(_outputs[0], Shape{T, V})) return false;
    KESTO_CHECK(grow_scratch(_graph, int64_t{T} * 3 * J + 5 * int64_t{J} + Q), false);
    float* p = static_cast<float*>(_graph->_workspace->ptr());
    float* g = p + int64_t{T} * 3 * J;
    float* c = g + 2 * J;
    float* s = c + J;
    float* h_new = s + J;
    float* hid = h_new + J;
    const Mat pm = make_matrix(p, T, 3 * J);
    bool ret = kesto_gemm_wrapper(x->view<const float>(), false, _inputs[1], true, pm, 1.0f, 0.0f,
                                  _graph->_gemm_context, nullptr);
    KESTO_CHECK(ret, false);
    kesto_add_bias(pm, as_vector(_inputs[2]), pm);
    if (T < 1) return true;
    float* h = _states[0]->data<float>();
    const float* u = _inputs[3]->data<const float>();  // 3J rows of J
    for (int32_t t = 0; t < T; ++t) {
      const float* pt = p + int64_t{t} * 3 * J;
      kesto_gemm(make_matrix<const float>(h, 1, J), false, make_matrix(u, 2 * J, J), true,
                 make_matrix(g, 1, 2 * J), 1.0f, 0.0f, nullptr);
      for (int32_t m = 0; m < J; ++m) s[m] = h[m] * (1.0f / (1.0f + expf(-(pt[m] + g[m]))));
      kesto_gemm(make_matrix<const float>(s, 1, J), false,
                 make_matrix(u + 2 * int64_t{J} * J, J, J), true, make_matrix(c, 1, J), 1.0f, 0.0f,
                 nullptr);
      for (int32_t m = 0; m < J; ++m) {
        const float um = 1.0f / (1.0f + expf(-(pt[J + m] + g[J + m])));
        const float cand = tanhf(pt[2 * J + m] + c[m]);
        h[m] = h_new[m] = um * h[m] + (1.0f - um) * cand;
      }
      ret = output_block(make_matrix(h_new, 1, J), make_matrix(hid, 1, Q),
                         make_matrix(_outputs[0]->data<float>() + int64_t{t} * V, 1, V));
      KESTO_CHECK(ret, false);
    }
    return true;
  }

  bool output_block(const Array<2, float>& h, const Array<2, float>& hid,
                    const Array<2, float>& out) {
    bool ret = kesto_gemm_wrapper(h, false, _inputs[8], true, hid, 1.0f, 0.0f,
                                  _graph->_gemm_context, nullptr);
    KESTO_CHECK(ret, false);
    kesto_add_bias(hid, as_vector(_inputs[9]), hid);
    kesto_activation_fwd(KestoActivationType::RELU, hid, hid);
    ret = kesto_gemm_wrapper(hid, false, _inputs[10], true, out, 1.0f, 0.0f, _graph->_gemm_context,
                             nullptr);
    KESTO_CHECK(ret, false);
    kesto_add_bias(out, as_vector(_inputs[11]), out);
    return true;
  }
};

}  // namespace

Operator* create_feed3d_rnn_op(const OperatorConfig&) { return new Feed3dRnnOp(); }

}  // namespace zur_eredi::mobile
