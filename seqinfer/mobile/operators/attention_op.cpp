/*
 * Computes attention over whole matrices in one of three variants chosen by the "version"
 * attribute. inner_init() settles the variant and its head sizes, resize() checks that the
 * matrices fit together and sizes the output, and run() handles "v1" and "v2" itself and hands
 * "v3" to run_v3_whole(). Each variant puts its softmax weights in the graph's shared workspace
 * and multiplies them with the values, and the configured activation follows at the end.
 */
#include <cmath>
#include <string>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/mobile/operators/attention_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"

namespace zur_eredi::mobile {
namespace {

// "v1": softmax(E)·V; "v2": softmax(Q·Mᵀ)·M; "v3": per head h,
// softmax(Q_h·K_hᵀ/√d)·V_h. Inputs are matrices; higher ranks are refused
// since the sizes come from dimensions 0 and 1.
class AttentionOp : public Operator {
 public:
  bool inner_init() override {
    KESTO_CHECK(_inputs.size() == 2u || _inputs.size() == 3u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    _version = _attributes->get_single_attribute<std::string>("version", "v1");
    KESTO_CHECK(_version == "v1" || _version == "v2" || _version == "v3", false);
    if (_version == "v3") {
      // The values come from input 2.
      KESTO_CHECK(_inputs.size() == 3u, false);
      _num_heads = _attributes->get_single_attribute<int32_t>("num_heads", -1);
      _hidden_dim = _attributes->get_single_attribute<int32_t>("hidden_dim", -1);
      // The defaults of -1 make a missing attribute fail here, before the remainders below could
      // divide by zero.
      KESTO_CHECK(_num_heads > 0, false);
      KESTO_CHECK(_inputs[0]->size(1) % _num_heads == 0, false);
      // Each head gets hidden_dim / num_heads columns, which must come out whole.
      KESTO_CHECK(_hidden_dim > 0 && _hidden_dim % _num_heads == 0, false);
    }
    // Values are read as floats; checked after the model's own checks. Only
    // "v3" reads a third input.
    KESTO_CHECK(holds_floats({_inputs[0], _inputs[1], _outputs[0]}), false);
    if (_version == "v3") KESTO_CHECK(holds_floats({_inputs[2]}), false);
    return true;
  }

  bool resize() override {
    const Tensor* in0 = _inputs[0];
    const Tensor* in1 = _inputs[1];
    KESTO_CHECK(in0->ndim() == 2 && in1->ndim() == 2, false);
    const int32_t a0 = in0->size(0), a1 = in0->size(1), b0 = in1->size(0), b1 = in1->size(1);
    const bool v1 = _version == "v1";
    // "v1" multiplies the scores by the values directly, so its inner dimensions must agree: (5,
    // 7) with (7, 16) gives (5, 16). The others take dot products between rows of both inputs, so
    // the widths must agree: (5, 16) with (7, 16).
    if (v1 ? a1 != b0 : a1 != b1) {
      KESTO_REPORT("in1(%d %d), in2(%d %d) not match", a0, a1, b0, b1);
      return false;
    }
    if (_version == "v3") {
      const Tensor* v = _inputs[2];
      // Each key row needs its value row, as the weights computed from the keys are applied to the
      // values.
      KESTO_CHECK(v->ndim() == 2 && v->size(0) == b0, false);
      // Every head reads and writes inside the rows of Q, K, V and the output.
      KESTO_CHECK(_hidden_dim <= a1 && _hidden_dim <= v->size(1), false);
    }
    // "v2" and "v3" keep the query's shape; for "v3" this holds even if the values are wider.
    if (!resize_to(_outputs[0], Shape{a0, v1 ? b1 : a1})) return false;
    KESTO_CHECK(grow_scratch(_graph, int64_t{a0} * (v1 ? a1 : b0)), false);
    return true;
  }

  bool run() override {
    if (_version == "v3") return run_v3_whole();
    const Tensor* in0 = _inputs[0];
    const Tensor* in1 = _inputs[1];
    const int32_t a0 = in0->size(0), a1 = in0->size(1), b0 = in1->size(0);
    float* scratch = static_cast<float*>(_graph->_workspace->ptr());
    const Mat y = _outputs[0]->view<float>();
    const auto m = in1->view<const float>();
    if (_version == "v1") {
      const Mat s = make_matrix(scratch, a0, a1);
      // Input 0 already holds the scores; the softmax goes to scratch so that the input stays as
      // it was.
      kesto_softmax(in0->view<const float>(), s);
      kesto_gemm(s, false, m, false, y, 1.0f, 0.0f, nullptr);
    } else {
      const Mat s = make_matrix(scratch, a0, b0);
      // With the second factor transposed, entry (i, j) is the dot product of query row i and
      // memory row j.
      kesto_gemm(in0->view<const float>(), false, m, true, s, 1.0f, 0.0f, nullptr);
      kesto_softmax(s, s);
      kesto_gemm(s, false, m, false, y, 1.0f, 0.0f, nullptr);
    }
    kesto_activation_fwd(_activation, y, y);
    return true;
  }

  bool run_v3_whole() {
    const Tensor* q = _inputs[0];
    const Tensor* k = _inputs[1];
    const Tensor* v = _inputs[2];
    Tensor* y = _outputs[0];
    if (!resize_to(y, q->shape())) return false;
    const int32_t tq = q->size(0), tk = k->size(0);
    const int32_t d = _hidden_dim / _num_heads;
    // The scale is passed to the product as its factor, so no separate pass is needed; d = 64
    // gives 0.125.
    const auto alpha = static_cast<float>(1.0 / std::sqrt(static_cast<double>(d)));
    // One score matrix serves all heads in turn: a head's weights are used up before the next head
    // overwrites them.
    const Mat s = make_matrix(static_cast<float*>(_graph->_workspace->ptr()), tq, tk);
    for (int32_t h = 0; h < _num_heads; ++h) {
      // Heads are adjacent column ranges: with hidden_dim 512 and 8 heads, head 3 covers columns
      // 192 to 255.
      const int64_t col = int64_t{h} * d;
      // The views pass the full tensor width as their stride, so a head's columns are read in
      // place without copying.
      kesto_gemm(make_matrix(q->data<const float>() + col, tq, d, q->size(1)), false,
                 make_matrix(k->data<const float>() + col, tk, d, k->size(1)), true, s, alpha, 0.0f,
                 nullptr);
      kesto_softmax(s, s);
      // Each head writes just its own columns of y, so the results end up side by side with no
      // further projection.
      kesto_gemm(s, false, make_matrix(v->data<const float>() + col, tk, d, v->size(1)), false,
                 make_matrix(y->data<float>() + col, tq, d, y->size(1)), 1.0f, 0.0f, nullptr);
    }
    // Columns past the heads get no attention; zero rather than stale.
    if (_hidden_dim < y->size(1))
      kesto_zero(
          make_matrix(y->data<float>() + _hidden_dim, tq, y->size(1) - _hidden_dim, y->size(1)));
    return true;
  }

 private:
  std::string _version = "v1";
  // Both stay at -1 for "v1" and "v2", which do not read them.
  int32_t _num_heads = -1;
  int32_t _hidden_dim = -1;
};

}  // namespace

Operator* create_attention_op(const OperatorConfig&) { return new AttentionOp(); }

}  // namespace zur_eredi::mobile
