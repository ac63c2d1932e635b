#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/mobile/operators/decoder_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/encoder_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"

namespace zur_eredi::mobile {
namespace {

// Structured self-attention pooling: r hops weigh the N frames through a
// two-layer scoring network, their weighted sums (r × u) are projected as
// one row into the last output row; the other rows are zero.
class SentenceEmbeddingOp : public Operator {
 public:
  bool inner_init() override {
    // The layers are inputs 1 to 3, and output 0 is written as floats; a
    // bias is read only from a fifth input, further inputs are not read.
    KESTO_CHECK(_inputs.size() >= 4u, false);
    KESTO_CHECK(!_outputs.empty() && _outputs[0]->data_type() == KestoDataType::FLOAT32, false);
    _r_dim = _attributes->get_single_attribute<int32_t>("r_dim", 0);
    KESTO_CHECK(_r_dim > 0, false);
    _a_dim = _attributes->get_single_attribute<int32_t>("a_dim", 0);
    KESTO_CHECK(_a_dim > 0, false);
    const Tensor* w_s1 = _inputs[1];
    const Tensor* w_s2 = _inputs[2];
    // The scoring layers are multiplied as stored, as the right operand of
    // rows of frames: an INT8 layer scales output column j by its scale j,
    // which only one scale per stored row gives.
    for (const Tensor* t : {w_s1, w_s2})
      KESTO_CHECK_AS(view_holds(t, t->size(0), t->size(1)) &&
                         (t->data_type() == KestoDataType::FLOAT32 ||
                          (t->data_type() == KestoDataType::INT8 &&
                           t->_quantization_type == KestoQuantizationType::KESTO_ROW)),
                     "the scoring layers are FLOAT32, or INT8 with one scale per row", false);
    KESTO_CHECK(w_s1->size(0) == _a_dim, false);
    KESTO_CHECK(w_s2->size(0) == _r_dim && w_s2->size(1) == _a_dim, false);
    // The projection reads the r pooled rows of u values as one row.
    const int64_t ru = int64_t{_r_dim} * w_s1->size(1);
    KESTO_CHECK_AS(ru <= INT32_MAX, "r_dim * u fits", false);
    if (!check_weight(_inputs[3], static_cast<int32_t>(ru), -1, "w is [r_dim * u, O]"))
      return false;
    if (_inputs.size() == 5u)
      KESTO_CHECK_AS(_inputs[4]->data_type() == KestoDataType::FLOAT32, "b is FLOAT32", false);
    return true;
  }

  bool optimizatize() override { return transpose_tensor(_inputs[3], false); }

  bool resize() override {
    const Tensor* x = _inputs[0];
    const Tensor* w = _inputs[3];
    KESTO_CHECK(x->data_type() == KestoDataType::FLOAT32 && x->ndim() == 2, false);
    KESTO_CHECK_AS(x->size(1) == _inputs[1]->size(1), "x->size(1) == w_s1->size(1)", false);
    KESTO_CHECK_AS(w->_is_transpose, "weights are re-laid", false);
    // On the re-laid w its first dimension is the output width.
    if (_inputs.size() == 5u)
      KESTO_CHECK_AS(w->raw_width() == _inputs[4]->size(), "w->size(0) == b->size()", false);
    const int32_t N = x->size(0);
    if (!resize_to(_outputs[0], Shape{N, w->raw_width()})) return false;
    const int64_t u = x->size(1);
    return grow_scratch(_graph, int64_t{N} * (_a_dim + 2 * _r_dim) + _r_dim * u);
  }

  bool run() override {
    const CMat x = _inputs[0]->view<const float>();
    const Mat y = _outputs[0]->view<float>();
    const int32_t N = x.rows(), u = x.cols(), r = _r_dim, a = _a_dim;
    kesto_zero(y);
    if (N > 0) {
      float* p = static_cast<float*>(_graph->_workspace->ptr());
      const Mat scores = make_matrix(p, N, a);  // S1 transposed
      const Mat at = make_matrix(p + int64_t{N} * a, N, r);
      const Mat attention = make_matrix(at.data() + int64_t{N} * r, r, N);
      const Mat pooled = make_matrix(attention.data() + int64_t{r} * N, r, u);
      if (!kesto_gemm_wrapper(x, false, _inputs[1], true, scores, 1.0f, 0.0f, _graph->_gemm_context,
                              nullptr)) {
        KESTO_REPORT("%s was not true.", "ret");
        return false;
      }
      kesto_activation_fwd(KestoActivationType::TANH, scores, scores);
      if (!kesto_gemm_wrapper(CMat(scores), false, _inputs[2], true, at, 1.0f, 0.0f,
                              _graph->_gemm_context, nullptr)) {
        KESTO_REPORT("%s was not true.", "ret");
        return false;
      }
      kesto_transpose(CMat(at), attention);
      kesto_softmax(attention, attention);
      kesto_gemm(CMat(attention), false, x, false, pooled, 1.0f, 0.0f, nullptr);
      const Mat last = make_matrix(y.row(N - 1), 1, y.cols());
      if (!kesto_gemm_wrapper(make_matrix<const float>(pooled.data(), 1, r * u), false, _inputs[3],
                              true, last, 1.0f, 0.0f, _graph->_gemm_context, nullptr)) {
        KESTO_REPORT("%s was not true.", "ret");
        return false;
      }
      if (_inputs.size() == 5u) kesto_add_bias(last, as_vector(_inputs[4]), last);
    }
    kesto_activation_fwd(_activation, y, y);
    return true;
  }

 private:
  int32_t _r_dim = 0;
  int32_t _a_dim = 0;
};

}  // namespace

Operator* create_sentence_embedding_op(const OperatorConfig&) { return new SentenceEmbeddingOp; }

}  // namespace zur_eredi::mobile
