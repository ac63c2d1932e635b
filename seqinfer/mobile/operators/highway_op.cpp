/*
 * Computes a highway layer: a candidate branch and a gate branch, both dense products of the same
 * input, blended element by element with that input. The blend needs input and output of equal
 * width, which is why setup demands square weights. Transposition puts the weights' outputs on the
 * first dimension, where resize reads the output width. run builds the candidate in the output
 * tensor and the gate in the graph's workspace, which resize must have sized beforehand.
 */
#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/mobile/operators/activation_op.h"
#include "seqinfer/mobile/operators/dense_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"

namespace zur_eredi::mobile {

// y ← (1 − t)·x + y·t over y's extent; all three dense with y's columns.
void kesto_highway_eltwise(const Array<2, const float>& x, const Array<2, const float>& t,
                           const Array<2, float>& y) {
  // One flat index runs through all three buffers, so padding in any of them would pair the wrong
  // elements.
  const int64_t n = y.rows() * y.cols();
  const float* xv = x.data();
  const float* tv = t.data();
  float* yv = y.data();
  // y holds the candidate on entry and the blend on return. With t = 0.25, x = 4 and y = 8 the
  // result is 3 + 2 = 5; a gate near 0 lets x through, one near 1 keeps the candidate.
  for (int64_t i = 0; i < n; ++i) yv[i] = (1.0f - tv[i]) * xv[i] + yv[i] * tv[i];
}

namespace {

// y = H·T + x·(1 − T), H = h_act(x·W_hᵀ + b_h), T = t_act(x·W_tᵀ + b_t).
class HighwayOp : public Operator {
 public:
  bool inner_init() override {
    const size_t input_num = _inputs.size();
    KESTO_CHECK(input_num == 3u || input_num == 5u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    // With the default sigmoid the gate stays between 0 and 1 and the result between x and the
    // candidate; another t_act may leave that range.
    _t_act = kesto_str_to_act(_attributes->get_single_attribute("t_act", "sigmoid"));
    _h_act = kesto_str_to_act(_attributes->get_single_attribute("h_act", "relu"));
    // Three inputs are x, W_h, W_t; five are x, W_h, b_h, W_t, b_t. The gate's weight thus moves
    // from index 2 to 3 with biases, and w_t() follows the same rule.
    const bool biased = input_num == 5u;
    const Tensor* w_h = _inputs[1];
    const Tensor* w_t = _inputs[biased ? 3 : 2];
    const Tensor* b_h = biased ? _inputs[2] : nullptr;
    const Tensor* b_t = biased ? _inputs[4] : nullptr;
    if (w_h->_is_transpose) {
      KESTO_CHECK(w_t->_is_transpose == true, false);
      // This and the next check hold both sizes of w_h against one size of w_t, so w_h has to be
      // square: 128 × 64 fails whatever w_t is.
      KESTO_CHECK(w_t->size(1) == w_h->size(1), false);
      KESTO_CHECK(w_t->size(1) == w_h->size(0), false);
      if (biased) {
        KESTO_CHECK(b_h->size() == w_h->size(0), false);
        KESTO_CHECK(b_t->size() == w_h->size(0), false);
      }
    } else {
      KESTO_CHECK(w_t->_is_transpose == false, false);
      KESTO_CHECK(w_t->size(0) == w_h->size(0), false);
      KESTO_CHECK(w_t->size(0) == w_h->size(1), false);
      if (biased) {
        KESTO_CHECK(b_h->size() == w_h->size(1), false);
        KESTO_CHECK(b_t->size() == w_h->size(1), false);
      }
    }
    // Checked after the model's own checks: the products read the re-laid
    // weights' views, and the values as floats.
    KESTO_CHECK(relaid_view_holds(w_h) && relaid_view_holds(w_t), false);
    if (biased)
      KESTO_CHECK(
          b_h->data_type() == KestoDataType::FLOAT32 && b_t->data_type() == KestoDataType::FLOAT32,
          false);
    KESTO_CHECK(_inputs[0]->data_type() == KestoDataType::FLOAT32 &&
                    _outputs[0]->data_type() == KestoDataType::FLOAT32,
                false);
    return true;
  }

  bool optimizatize() override {
    if (!transpose_tensor(_inputs[1], true)) return false;
    return transpose_tensor(w_t(), true);
  }

  bool resize() override {
    const Tensor* x = _inputs[0];
    const Tensor* w_h = _inputs[1];
    Tensor* y = _outputs[0];
    KESTO_CHECK(x->ndim() == 2 && relaid_view_holds(w_h), false);
    KESTO_CHECK(resize_to(y, Shape{x->size(0), w_h->size(0)}), false);
    // A size in bytes, four a float, for a gate matrix as large as y: 10 rows of 128 take 5120.
    KESTO_CHECK(_graph->_workspace->resize(4 * static_cast<uint64_t>(y->size())), false);
    KESTO_CHECK(w_h->size(1) == x->size(1), false);
    KESTO_CHECK(w_h->size(0) == y->size(1), false);
    // Inputs fed at run time may differ from the shapes checked at load.
    const Tensor* t = w_t();
    KESTO_CHECK(relaid_view_holds(t) && t->size(0) == w_h->size(0) && t->size(1) == w_h->size(1),
                false);
    if (_inputs.size() == 5u)
      // Biases fed after set-up are read for their first values, one an output.
      KESTO_CHECK(_inputs[2]->size() >= w_h->size(0) && _inputs[4]->size() >= w_h->size(0), false);
    return true;
  }

  bool run() override {
    const CMat x = _inputs[0]->view<const float>();
    const Mat y = _outputs[0]->view<float>();
    const Mat t = make_matrix(static_cast<float*>(_graph->_workspace->ptr()),
                              static_cast<int32_t>(y.rows()), y.cols());
    // The blend reads x again, so neither product may write over it.
    bool ret = kesto_gemm_wrapper(x, false, _inputs[1], true, y, 1.0f, 0.0f, _graph->_gemm_context,
                                  nullptr);
    KESTO_CHECK(ret, false);
    ret = kesto_gemm_wrapper(x, false, w_t(), true, t, 1.0f, 0.0f, _graph->_gemm_context, nullptr);
    KESTO_CHECK(ret, false);
    if (_inputs.size() == 5u) {
      const Tensor* b_h = _inputs[2];
      const Tensor* b_t = _inputs[4];
      kesto_add_bias(y, as_vector(b_h), y);
      kesto_add_bias(t, as_vector(b_t), t);
    }
    // Both branches need their bias and activation before the blend, because the blend overwrites
    // the candidate.
    kesto_activation_fwd(_h_act, y, y);
    kesto_activation_fwd(_t_act, t, t);
    kesto_highway_eltwise(x, t, y);
    kesto_activation_fwd(_activation, y, y);
    return true;
  }

 private:
  Tensor* w_t() const { return _inputs[_inputs.size() == 5u ? 3 : 2]; }

  KestoActivationType _t_act = KestoActivationType::SIGMOID;
  KestoActivationType _h_act = KestoActivationType::RELU;
};

}  // namespace

Operator* create_highway_op(const OperatorConfig&) { return new HighwayOp(); }

}  // namespace zur_eredi::mobile
