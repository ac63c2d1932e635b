#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/recurrent.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/encoder_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"

namespace zur_eredi::mobile {
namespace {

// Token and position embeddings summed, layer-normalised and passed through
// the configured activation. Positions count from 0 in every call.
class EmbedBertV2Op : public Operator {
 public:
  bool inner_init() override {
    const size_t input_num = _inputs.size();
    KESTO_CHECK(input_num == 5, false);
    _epsilon = _attributes->get_single_attribute<float>("epsilon", 1e-6f);
    KESTO_CHECK(_epsilon > 0 && _epsilon < 1, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    const Tensor* w0 = _inputs[1];
    const Tensor* w1 = _inputs[2];
    const int32_t output_dim = w0->size(1);
    KESTO_CHECK(w1->size(1) == output_dim, false);
    KESTO_CHECK_AS(_inputs[3]->size() == output_dim, "scale.size() == output_dim", false);
    KESTO_CHECK_AS(_inputs[4]->size() == output_dim, "bias.size() == output_dim", false);
    // Checked after the model's own checks: the tables are looked up as rows
    // of their second dimension.
    KESTO_CHECK(bert_tables_are_rows(*this, true), false);
    return true;
  }

  bool resize() override {
    const Tensor* x0 = _inputs[0];
    KESTO_CHECK(x0->size(1) == 1, false);
    const int32_t N = x0->size(0), D = _inputs[2]->raw_width();
    // The look-up writes a row for every id of x0's 2-D view: it must be the
    // N ids of one column, whatever the rank.
    KESTO_CHECK(x0->view_rows() == N && x0->view_cols() == 1, false);
    KESTO_CHECK(grow_scratch(_graph, int64_t{N} + int64_t{N} * D), false);
    return resize_to(_outputs[0], Shape{N, D});
  }

  bool run() override {
    const Tensor* x0 = _inputs[0];
    const int32_t N = x0->size(0), D = _inputs[2]->raw_width();
    float* positions = static_cast<float*>(_graph->_workspace->ptr());
    for (int32_t i = 0; i < N; ++i) positions[i] = static_cast<float>(i);
    const Mat y = _outputs[0]->view<float>();
    const Mat rows = make_matrix(positions + N, N, D);
    KESTO_CHECK_AS(kesto_embedding(x0->view<const float>(), _inputs[1], y),
                   "kesto_embedding(input0, w0, output)", false);
    KESTO_CHECK_AS(kesto_embedding(make_matrix<const float>(positions, N, 1), _inputs[2], rows),
                   "kesto_embedding(input1, w1, output1)", false);
    if (N == 0 || D == 0) return true;
    kesto_add(y, rows, y);
    bert_layer_norm(y, _inputs[3], _inputs[4], _epsilon);
    kesto_activation_fwd(_activation, y, y);
    return true;
  }

 private:
  float _epsilon = 1e-6f;
};

}  // namespace

Operator* create_embed_bert_v2_op(const OperatorConfig&) { return new EmbedBertV2Op; }

}  // namespace zur_eredi::mobile
