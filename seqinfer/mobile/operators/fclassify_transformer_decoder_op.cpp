/*
 * Runs one cross-attention layer in which the queries and the memory are separate inputs.
 * inner_init fixes the common width C from the size of b_van_q and registers two states, one for
 * keys and one for values. optimizatize re-lays the five weights, and resize checks the row widths
 * and reserves the scratch memory that run divides up, so run depends on all three having
 * succeeded. In run the memory is projected once and split into the two states, the heads fill
 * adjacent columns of one attention matrix, and two residual-and-norm stages follow.
 */
#include <cmath>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/kernels/unary_math.h"
#include "seqinfer/mobile/math/transformer.h"
#include "seqinfer/mobile/operators/decoder_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/norm_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"

namespace zur_eredi::mobile {
namespace {

// The values index _inputs directly, so their order is the order in which the model must list its
// 16 inputs.
enum Input : int32_t {
  kMemory = 0,
  kQuery,
  kWVanQ,
  kBVanQ,
  kWVanKv,
  kBVanKv,
  kWVanLinear,
  kBVanLinear,
  kS1,
  kB1,
  kWFull1,
  kBFull1,
  kWFull2,
  kBFull2,
  kS2,
  kB2,
};
constexpr int32_t kWeights[] = {kWVanQ, kWVanKv, kWVanLinear, kWFull1, kWFull2};
// optimizatize indexes this with the same k as kWeights; if the orders differed, a failure would
// be reported under another weight's name.
constexpr const char* kTransposeTexts[] = {
    "transpose_tensor(w_van_q)", "transpose_tensor(w_van_kv)", "transpose_tensor(w_van_linear)",
    "transpose_tensor(w_full1)", "transpose_tensor(w_full2)"};

// A decoder layer without self-attention: every query row attends to all
// memory rows, then a scaled residual and layer norm, a feed-forward block
// and a second scaled residual and norm. Each call stands alone.
class FclassifyTransformerDecoderOp : public Operator {
 public:
  bool inner_init() override {
    const size_t input_num = _inputs.size();
    KESTO_CHECK(input_num == 16, false);
    KESTO_CHECK(_activation == KestoActivationType::NO_ACTIVATION_TYPE, false);
    _num_heads = _attributes->get_single_attribute<int32_t>("num_heads", 0);
    _hidden_units = _attributes->get_single_attribute<int32_t>("hidden_units", 0);
    _scale = _attributes->get_single_attribute<float>("scalar", 1.0f);
    _use_gelu = _attributes->get_single_attribute<int32_t>("use_gelu", 1);
    KESTO_CHECK(_num_heads > 0 && _hidden_units > 0, false);
    KESTO_CHECK(_hidden_units % _num_heads == 0, false);
    // _scale multiplies the attention result and the feed-forward result before their residual
    // sums; near 0 both would vanish from the output.
    KESTO_CHECK_AS(std::fabs(_scale) > 1e-6, "fabs(_scale) > 1e-6", false);
    KESTO_CHECK(_use_gelu == 1 || _use_gelu == 0, false);
    // Sets the row count of both states below, and so the longest memory that resize accepts.
    _max_frames = _graph->_max_stream_frames;
    const Tensor* w_van_q = _inputs[kWVanQ];
    // All five weights must arrive in the same layout, either all re-laid or none.
    KESTO_CHECK_AS(w_van_q->_is_transpose == _inputs[kWVanLinear]->_is_transpose,
                   "w_van_q->_is_transpose == w_van_linear->_is_transpose", false);
    KESTO_CHECK_AS(w_van_q->_is_transpose == _inputs[kWVanKv]->_is_transpose,
                   "w_van_q->_is_transpose == w_van_kv->_is_transpose", false);
    KESTO_CHECK_AS(w_van_q->_is_transpose == _inputs[kWFull1]->_is_transpose,
                   "w_van_q->_is_transpose == w_full1->_is_transpose", false);
    KESTO_CHECK_AS(w_van_q->_is_transpose == _inputs[kWFull2]->_is_transpose,
                   "w_van_q->_is_transpose == w_full2->_is_transpose", false);
    // Widened to 64 bits so that 2 * van_units below cannot overflow.
    const auto size = [this](int32_t i) { return static_cast<int64_t>(_inputs[i]->size()); };
    const int64_t van_units = size(kBVanQ);
    KESTO_CHECK_AS(w_van_q->raw_width() == van_units, "w_van_q->raw_width() == b_van_q->size()",
                   false);
    // One product yields keys and values side by side, hence twice the width in both the weight
    // and its bias.
    KESTO_CHECK_AS(_inputs[kWVanKv]->raw_width() == 2 * van_units,
                   "w_van_kv->raw_width() == 2 * van_units", false);
    KESTO_CHECK_AS(size(kBVanKv) == 2 * van_units, "b_van_kv->size() == 2 * van_units", false);
    KESTO_CHECK_AS(_inputs[kWVanLinear]->raw_width() == van_units,
                   "w_van_linear->raw_width() == van_units", false);
    KESTO_CHECK_AS(size(kBVanLinear) == van_units, "b_van_linear->size() == van_units", false);
    KESTO_CHECK_AS(size(kS1) == van_units, "s1->size() == van_units", false);
    KESTO_CHECK_AS(size(kB1) == van_units, "b1->size() == van_units", false);
    KESTO_CHECK_AS(_inputs[kWFull1]->raw_width() == size(kBFull1),
                   "w_full1->raw_width() == b_full1->size()", false);
    KESTO_CHECK_AS(_inputs[kWFull2]->raw_width() == size(kBFull2),
                   "w_full2->raw_width() == b_full2->size()", false);
    KESTO_CHECK_AS(size(kS2) == size(kB2), "s2->size() == b2->size()", false);
    KESTO_CHECK_AS(_inputs[kWFull2]->raw_width() == size(kS2), "w_full2->raw_width() == s2->size()",
                   false);
    for (int32_t w : kWeights)
      KESTO_CHECK_AS(relaid_view_holds(_inputs[w]), "weights' views hold their sizes", false);
    // The residual sums and the products read every weight at width C.
    const int32_t C = static_cast<int32_t>(van_units), F = _inputs[kWFull1]->raw_width();
    // The memory width e is independent of C, so memory rows need not be as wide as query rows.
    const int32_t e = _inputs[kWVanKv]->raw_height();
    if (!check_weight(w_van_q, C, C, "w_van_q is [C, C]") ||
        !check_weight(_inputs[kWVanKv], e, 2 * C, "w_van_kv is [e, 2C]") ||
        !check_weight(_inputs[kWVanLinear], C, C, "w_van_linear is [C, C]") ||
        !check_weight(_inputs[kWFull1], C, F, "w_full1 is [C, F]") ||
        !check_weight(_inputs[kWFull2], F, C, "w_full2 is [F, C]"))
      return false;
    for (int32_t v : {kBVanQ, kBVanKv, kBVanLinear, kS1, kB1, kBFull1, kBFull2, kS2, kB2})
      KESTO_CHECK_AS(
          _inputs[v]->data_type() == KestoDataType::FLOAT32 && _inputs[v]->ptr() != nullptr,
          "vectors are FLOAT32 constants", false);
    // run finds these by position: state 0 holds the keys, state 1 the values.
    const bool ret = add_state(Shape{_max_frames, C}, false, KestoDataType::FLOAT32) &&
                     add_state(Shape{_max_frames, C}, false, KestoDataType::FLOAT32);
    KESTO_CHECK(ret, false);
    return true;
  }

  bool optimizatize() override {
    for (int32_t k = 0; k < 5; ++k)
      if (!transpose_tensor(_inputs[kWeights[k]], false)) {
        KESTO_REPORT("%s was not true.", kTransposeTexts[k]);
        return false;
      }
    return true;
  }

  bool resize() override {
    // linear multiplies by every weight as transposed, so a weight still in its stored layout must
    // not reach run.
    for (int32_t w : kWeights)
      KESTO_CHECK_AS(_inputs[w]->_is_transpose, "weights are re-laid", false);
    const Tensor* memory = _inputs[kMemory];
    const Tensor* query = _inputs[kQuery];
    const int32_t C = static_cast<int32_t>(_inputs[kBVanQ]->size());
    // A memory row's values are read against the first rows of w_van_kv:
    // only a row wider than its rows would read past it.
    KESTO_CHECK_AS(memory->data_type() == KestoDataType::FLOAT32 && memory->ndim() >= 1 &&
                       memory->view_cols() <= _inputs[kWVanKv]->raw_height(),
                   "memory width <= w_van_kv->raw_height()", false);
    KESTO_CHECK_AS(query->data_type() == KestoDataType::FLOAT32 && query->ndim() >= 1 &&
                       query->view_cols() == C,
                   "query width == van_units", false);
    // The key and value stores hold the graph's frame limit of rows.
    const int64_t M = memory->view_rows(), Q = query->view_rows();
    KESTO_CHECK_AS(M <= _max_frames, "memory rows <= _max_frames", false);
    // Rows are counted in int32.
    KESTO_CHECK(Q <= INT32_MAX, false);
    if (!resize_to(_outputs[0], Shape{static_cast<int32_t>(Q), C})) return false;
    const int64_t F = _inputs[kWFull1]->raw_width();
    // Must cover everything run takes. With M = 3, Q = 2, C = 4 and F = 8 this asks for 24 + 54 =
    // 78 floats, and run takes 70. The 128-bit arithmetic keeps the products from overflowing
    // before the size is judged.
    return grow_scratch_wide(_graph, __int128{M} * 2 * C + __int128{Q} * (M + C + C + C + F + C));
  }

  bool run() override {
    const CMat memory = _inputs[kMemory]->view<const float>();
    const CMat x = _inputs[kQuery]->view<const float>();
    const int32_t M = memory.rows(), Q = x.rows(),
                  C = static_cast<int32_t>(_inputs[kBVanQ]->size());
    const int32_t F = _inputs[kWFull1]->raw_width(), k = C / _num_heads;
    if (Q == 0) return true;
    float* p = static_cast<float*>(_graph->_workspace->ptr());
    // Hands out adjacent blocks by advancing p. A block added here needs its share added to the
    // sum in resize.
    const auto take = [&p](int64_t r, int64_t c) {
      Mat m = make_matrix(p, static_cast<int32_t>(r), static_cast<int32_t>(c));
      p += r * c;
      return m;
    };
    // scores holds one head's table and is overwritten by the next head, while att gathers the
    // results of all heads.
    const Mat kv = take(M, 2 * C), scores = take(Q, M), q = take(Q, C), att = take(Q, C);
    const Mat y = take(Q, C), f = take(Q, F);
    if (!linear(x, kWVanQ, kBVanQ, q) || !linear(memory, kWVanKv, kBVanKv, kv)) return false;
    const Mat keys = _states[0]->view<float>(), values = _states[1]->view<float>();
    // With C = 4, columns 0 to 3 of a kv row are its key and columns 4 to 7 its value. Only the
    // first M rows of the states are written, and only those are read below.
    kesto_copy(make_matrix(keys.data(), M, C, keys.ld()),
               make_matrix<const float>(kv.data(), M, C, kv.ld()));
    kesto_copy(make_matrix(values.data(), M, C, values.ld()),
               make_matrix<const float>(kv.data() + C, M, C, kv.ld()));
    // Scaling the queries once gives the same scores as scaling each head's product; for k = 64
    // the factor is 1/8.
    kesto_scale(q, q, 1.0f / std::sqrt(static_cast<float>(k)));
    // k is C / _num_heads rounded down, and C is not compared with _hidden_units. With C = 10 and
    // 4 heads, k is 2 and the loop below never writes columns 8 and 9.
    kesto_zero_uncovered_heads(att, _num_heads, C);
    for (int32_t i = 0; i < _num_heads; ++i) {
      const int64_t c = int64_t{i} * k;
      // Without memory rows there is nothing to weigh. att is scratch memory, so the head's
      // columns are cleared explicitly, and the projection then yields just its bias.
      if (M == 0) {
        kesto_zero(make_matrix(att.data() + c, Q, k, att.ld()));
        continue;
      }
      // Head i works on the k columns from c on, keeping the full matrix's row stride: with C = 8
      // and 2 heads, head 1 reads columns 4 to 7.
      kesto_gemm(make_matrix<const float>(q.data() + c, Q, k, q.ld()), false,
                 make_matrix<const float>(keys.data() + c, M, k, keys.ld()), true, scores, 1.0f,
                 0.0f, nullptr);
      kesto_softmax(scores, scores);
      kesto_gemm(CMat(scores), false,
                 make_matrix<const float>(values.data() + c, M, k, values.ld()), false,
                 make_matrix(att.data() + c, Q, k, att.ld()), 1.0f, 0.0f, nullptr);
    }
    if (!linear(CMat(att), kWVanLinear, kBVanLinear, y)) return false;
    kesto_scale(y, y, _scale);
    // Only the attention result was scaled; x is added as it came, which needs the query width C
    // checked in resize.
    kesto_add(y, x, y);
    norm(y, kS1, kB1);
    if (!linear(CMat(y), kWFull1, kBFull1, f)) return false;
    if (_use_gelu == 1)
      kesto_gelu(f, f);
    else
      kesto_activation_fwd(KestoActivationType::SIGMOID, f, f);
    const Mat out = _outputs[0]->view<float>();
    if (!linear(CMat(f), kWFull2, kBFull2, out)) return false;
    kesto_scale(out, out, _scale);
    // The second residual is the normalised y of the first stage, so y has to stay untouched while
    // f and out are computed.
    kesto_add(out, y, out);
    norm(out, kS2, kB2);
    return true;
  }

 private:
  // Computes a·w + b into out. On false the product failed and the bias was not added, so run
  // gives up at once.
  bool linear(const CMat& a, int32_t w, int32_t b, const Mat& out) const {
    if (!kesto_gemm_wrapper(a, false, _inputs[w], true, out, 1.0f, 0.0f, _graph->_gemm_context,
                            nullptr))
      return false;
    kesto_add_bias(out, as_vector(_inputs[b]), out);
    return true;
  }

  // Normalises each row in place. The gain and offset need y.cols() values each, which inner_init
  // ensures by holding both pairs to width C.
  void norm(const Mat& y, int32_t scale, int32_t shift) const {
    const float* s = _inputs[scale]->data<const float>();
    const float* b = _inputs[shift]->data<const float>();
    for (int32_t r = 0; r < y.rows(); ++r)
      layer_norm_row(y.row(r), y.row(r), y.cols(), _epsilon, s, b);
  }

  int32_t _num_heads = 0;
  int32_t _hidden_units = 0;
  float _epsilon = 1e-6f;
  float _scale = 1.0f;
  int32_t _use_gelu = 1;
  int32_t _max_frames = 512;
};

}  // namespace

Operator* create_fclassify_transformer_decoder_op(const OperatorConfig&) {
  return new FclassifyTransformerDecoderOp;
}

}  // namespace zur_eredi::mobile
