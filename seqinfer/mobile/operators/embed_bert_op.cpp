#include <cstring>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/encoder_ops.h"
#include "seqinfer/mobile/operators/norm_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"

namespace zur_eredi::mobile {

bool bert_tables_are_rows(const Operator& op, bool int8_tables) {
  for (const Tensor* t : op._inputs) {
    if (t->ndim() == 2 && t->raw_width() != t->size(1)) return false;
    const bool table = t->ndim() == 2 && t != op._inputs[0];
    if (t->data_type() != KestoDataType::FLOAT32 &&
        !(int8_tables && table && t->data_type() == KestoDataType::INT8))
      return false;
  }
  for (const Tensor* t : op._outputs)
    if (t->data_type() != KestoDataType::FLOAT32) return false;
  return true;
}

void bert_layer_norm(const Mat& y, const Tensor* scale, const Tensor* shift, float epsilon) {
  for (int64_t r = 0; r < y.rows(); ++r)
    layer_norm_row(y.row(r), y.row(r), y.cols(), epsilon, scale->data<const float>(),
                   shift->data<const float>());
}

namespace {

// A table row for an id held as a float, truncated toward zero; NaN and
// values past the 32-bit range name no row.
bool table_row(float id, const Tensor* table, int64_t* row) {
  if (!(id > -2147483648.0f && id < 2147483648.0f)) return false;
  const auto i = static_cast<int32_t>(id);
  if (static_cast<uint32_t>(i) >= static_cast<uint32_t>(table->size(0))) return false;
  *row = i;
  return true;
}

// Token, segment and position embeddings summed and layer-normalised, the
// input rows of a BERT-style encoder. Without segment ids (six inputs)
// every row takes segment 0.
class EmbedBertOp : public Operator {
 public:
  bool inner_init() override {
    // Six inputs are the form without segment ids; seven or more the form
    // with them, further inputs left alone.
    const size_t input_num = _inputs.size();
    KESTO_CHECK(input_num >= 6u, false);
    _six_inputs = input_num == 6u;
    _epsilon = _attributes->get_single_attribute<float>("epsilon", 1e-6f);
    KESTO_CHECK(_epsilon > 0 && _epsilon < 1, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    const size_t first = _six_inputs ? 1 : 2;
    const Tensor* w0 = _inputs[first];
    const Tensor* w1 = _inputs[first + 1];
    const Tensor* w2 = _inputs[first + 2];
    const Tensor* s = _inputs[first + 3];
    const Tensor* b = _inputs[first + 4];
    const int32_t output_dim = w0->size(1);
    KESTO_CHECK(w1->size(1) == output_dim, false);
    KESTO_CHECK(w2->size(1) == output_dim, false);
    KESTO_CHECK(s->size() == output_dim, false);
    KESTO_CHECK(b->size() == output_dim, false);
    // Checked after the model's own checks: ids arrive as floats, and the
    // tables are looked up as rows of single-precision values of their
    // second dimension.
    KESTO_CHECK(bert_tables_are_rows(*this), false);
    return true;
  }

  bool resize() override {
    // Ids are read as the first dimension's values, whatever the rank.
    const Tensor* x0 = _inputs[0];
    if (!_six_inputs) {
      const Tensor* x1 = _inputs[1];
      KESTO_CHECK(x0->size(0) == x1->size(0), false);
      KESTO_CHECK(x1->size(1) == 1, false);
    }
    KESTO_CHECK(x0->size(1) == 1, false);
    KESTO_CHECK(_activation == KestoActivationType::NO_ACTIVATION_TYPE, false);
    const int32_t N = x0->size(0), D = word()->size(1);
    KESTO_CHECK(grow_scratch(_graph, 3 * int64_t{N} * D), false);
    return resize_to(_outputs[0], Shape{N, D});
  }

  bool run() override {
    const Tensor* x0 = _inputs[0];
    const Tensor* w0 = word();
    const Tensor* w1 = _inputs[_six_inputs ? 2 : 3];
    const Tensor* w2 = _inputs[_six_inputs ? 3 : 4];
    const int32_t N = x0->size(0), D = w0->size(1);
    float* scratch = static_cast<float*>(_graph->_workspace->ptr());
    const Mat words = make_matrix(scratch, N, D);
    const Mat segments = make_matrix(scratch + int64_t{N} * D, N, D);
    const Mat positions = make_matrix(scratch + 2 * int64_t{N} * D, N, D);
    const auto copy_row = [D](const Tensor* table, int64_t row, float* to) {
      if (D > 0) std::memcpy(to, table->data<const float>() + row * D, sizeof(float) * D);
    };
    for (int32_t i = 0; i < N; ++i) {
      int64_t id0 = 0, id1 = 0;
      KESTO_CHECK_AS(table_row(x0->data<const float>()[i], w0, &id0), "index0 < weight0.size(0)",
                     false);
      if (_six_inputs) {
        KESTO_CHECK_AS(w1->size(0) > 0, "index1 < weight1.size(0)", false);
      } else {
        KESTO_CHECK_AS(table_row(_inputs[1]->data<const float>()[i], w1, &id1),
                       "index1 < weight1.size(0)", false);
      }
      KESTO_CHECK_AS(i < w2->size(0), "index2 < weight2.size(0)", false);
      copy_row(w0, id0, words.row(i));
      copy_row(w1, id1, segments.row(i));
      copy_row(w2, i, positions.row(i));
    }
    const Mat y = _outputs[0]->view<float>();
    if (N == 0 || D == 0) return true;
    kesto_add(words, segments, y);
    kesto_add(y, positions, y);
    bert_layer_norm(y, _inputs[_six_inputs ? 4 : 5], _inputs[_six_inputs ? 5 : 6], _epsilon);
    return true;
  }

 private:
  const Tensor* word() const { return _inputs[_six_inputs ? 1 : 2]; }

  bool _six_inputs = false;
  float _epsilon = 1e-6f;
};

}  // namespace

Operator* create_embed_bert_op(const OperatorConfig&) { return new EmbedBertOp; }

}  // namespace zur_eredi::mobile
