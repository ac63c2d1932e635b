/*
 * Runs one BERT encoder layer over a whole sequence or the successive chunks of a stream. Init
 * fixes the widths and reserves the caches, the weights are then re-laid, and each call's resize
 * settles row counts, cache room and scratch for run, which must follow at the same stream
 * position and frame count. Keys and values collect in two states from _cur_frames on, a count
 * this class reads but does not advance. With a time delay, two more states carry the newest
 * queries and input rows to the next chunk, so output trails input until END flushes them.
 */
#include <algorithm>
#include <cmath>
#include <string>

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
#include "seqinfer/mobile/operators/encoder_ops.h"
#include "seqinfer/mobile/operators/norm_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"

namespace zur_eredi::mobile {
namespace {

// Weights from the first weight input on.
enum Weight : int32_t {
  // Positions are relative to _first, the input index of the first weight. With 13 inputs _first
  // is 1, so kBias2 (11) is input 12; with 14 inputs it is 2 and kBias2 is input 13. An entry
  // inserted here would shift each later one onto a different tensor.
  kWQkv = 0,
  kBiasQkv,
  kWLinear,
  kBiasLinear,
  kScale1,
  kBias1,
  kWFull1,
  kBiasFull1,
  kWFull2,
  kBiasFull2,
  kScale2,
  kBias2,
  kWeights,
};

// One post-norm BERT encoder layer: fused query/key/value projection,
// multi-head self-attention over key and value caches that a stream's
// chunks fill, a scaled output projection with residual and layer norm,
// then a two-layer feed-forward with its own residual and norm. A time
// delay lets every frame see that many later frames: the last frames of a
// chunk are held back until the next one brings their future.
class EncoderBertOp : public Operator {
 public:
  bool inner_init() override {
    const size_t input_num = _inputs.size();
    KESTO_CHECK(input_num == 13 || input_num == 14, false);
    _thirteen = input_num == 13;
    KESTO_CHECK(_activation == KestoActivationType::NO_ACTIVATION_TYPE, false);
    _num_heads = _attributes->get_single_attribute<int32_t>("num_heads", 0);
    _hidden_units = _attributes->get_single_attribute<int32_t>("hidden_units", 0);
    _epsilon = _attributes->get_single_attribute<float>("epsilon", 1e-6f);
    _scalar = _attributes->get_single_attribute<float>("scalar", 1.0f);
    _use_gelu = _attributes->get_single_attribute<int32_t>("use_gelu", 1);
    _gelu_accurate = _attributes->get_single_attribute<int32_t>("use_gelu_accurate", 0);
    _time_delay = _attributes->get_single_attribute<int32_t>("time_delay", 0);
    _act_full = _attributes->get_single_attribute<std::string>("act_between_full", "sigmoid");
    KESTO_CHECK(_num_heads > 0 && _hidden_units > 0, false);
    // Heads split the D columns evenly: 768 units over 12 heads give 64 columns each, while 770
    // units would be refused.
    KESTO_CHECK(_hidden_units % _num_heads == 0, false);
    KESTO_CHECK(_use_gelu == 1 || _use_gelu == 0, false);
    KESTO_CHECK(_time_delay >= 0, false);
    _max_frame = _graph->_max_stream_frames;
    KESTO_CHECK(_act_full == "sigmoid" || _act_full == "relu", false);
    _first = _thirteen ? 1 : 2;
    const Tensor* w_qkv = weight(kWQkv);
    KESTO_CHECK_AS(w_qkv->_is_transpose == weight(kWLinear)->_is_transpose,
                   "w_qkv->_is_transpose == w_linear->_is_transpose", false);
    KESTO_CHECK_AS(w_qkv->_is_transpose == weight(kWFull1)->_is_transpose,
                   "w_qkv->_is_transpose == w_full1->_is_transpose", false);
    KESTO_CHECK_AS(w_qkv->_is_transpose == weight(kWFull2)->_is_transpose,
                   "w_qkv->_is_transpose == w_full2->_is_transpose", false);
    const int32_t D = _hidden_units;
    KESTO_CHECK_AS(w_qkv->raw_width() == 3 * D, "w_qkv->raw_width() == 3 * _hidden_units", false);
    KESTO_CHECK_AS(size(kBiasQkv) == 3 * D, "bias_qkv.size() == 3 * _hidden_units", false);
    KESTO_CHECK_AS(weight(kWLinear)->raw_width() == D, "w_linear->raw_width() == _hidden_units",
                   false);
    KESTO_CHECK_AS(size(kBiasLinear) == D, "bias_linear.size() == _hidden_units", false);
    KESTO_CHECK_AS(size(kScale1) == D, "scale1.size() == _hidden_units", false);
    KESTO_CHECK_AS(size(kBias1) == D, "bias1.size() == _hidden_units", false);
    KESTO_CHECK_AS(weight(kWFull2)->raw_width() == D, "w_full2->raw_width() == _hidden_units",
                   false);
    KESTO_CHECK_AS(size(kBiasFull2) == D, "bias_full2.size() == _hidden_units", false);
    KESTO_CHECK_AS(size(kScale2) == D, "scale2.size() == _hidden_units", false);
    KESTO_CHECK_AS(size(kBias2) == D, "bias2.size() == _hidden_units", false);
    // Checked after the model's own checks: the products read the re-laid
    // weights' views.
    for (Weight w : {kWQkv, kWLinear, kWFull1, kWFull2})
      KESTO_CHECK_AS(relaid_view_holds(weight(w)), "weights' views hold their sizes", false);
    // The products read every weight at the widths the sums need; the
    // first residual (x with 13 inputs) is D wide.
    const int32_t F = weight(kWFull1)->raw_width();
    // With 13 inputs x itself is added to the D-wide projection, which forces W = D. With 14 the
    // residual comes from input 1, so x may have a width of its own, read from w_qkv.
    const int32_t W = _thirteen ? D : w_qkv->raw_height();
    if (!check_weight(w_qkv, W, 3 * D, "w_qkv is [W, 3D]") ||
        !check_weight(weight(kWLinear), D, D, "w_linear is [D, D]") ||
        !check_weight(weight(kWFull1), D, F, "w_full1 is [D, F]") ||
        !check_weight(weight(kWFull2), F, D, "w_full2 is [F, D]"))
      return false;
    // The first feed-forward row adds F bias values; further ones are not read.
    KESTO_CHECK_AS(size(kBiasFull1) >= F, "bias_full1.size() >= w_full1->raw_width()", false);
    for (Weight v :
         {kBiasQkv, kBiasLinear, kScale1, kBias1, kBiasFull1, kBiasFull2, kScale2, kBias2})
      KESTO_CHECK_AS(
          weight(v)->data_type() == KestoDataType::FLOAT32 && weight(v)->ptr() != nullptr,
          "vectors are FLOAT32 constants", false);
    // State 0 holds keys as frames by D, state 1 holds values turned round, D by frames. The order
    // of the add_state calls gives the indices that resize and run use on _states.
    KESTO_CHECK_AS(add_state(Shape{_max_frame, D}, false, KestoDataType::FLOAT32),
                   "add_state(Shape{_max_frame, _hidden_units})", false);
    KESTO_CHECK_AS(add_state(Shape{D, _max_frame}, false, KestoDataType::FLOAT32),
                   "add_state(Shape{_hidden_units, _max_frame})", false);
    // State 2 keeps held-back input rows and state 3 held-back queries. State 2 starts one column
    // wide and the first resize widens it to W. Neither exists without a delay, so their uses sit
    // behind tests that imply T_d > 0.
    if (_time_delay > 0) {
      KESTO_CHECK_AS(add_state(Shape{_time_delay, 1}, false, KestoDataType::FLOAT32),
                     "add_state(Shape{_time_delay, 1})", false);
      KESTO_CHECK_AS(add_state(Shape{_time_delay, D}, false, KestoDataType::FLOAT32),
                     "add_state(Shape{_time_delay, _hidden_units})", false);
    }
    return true;
  }

  bool optimizatize() override {
    // linear hands the weights to the product as transposed, so this step has to succeed before
    // resize, which refuses weights not marked that way.
    for (Weight w : {kWLinear, kWQkv, kWFull1, kWFull2})
      if (!transpose_tensor(weight(w), true)) return false;
    return true;
  }

  bool resize() override {
    const Tensor* x = _inputs[0];
    const int32_t D = _hidden_units, W = weight(kWQkv)->raw_height();
    for (Weight w : {kWQkv, kWLinear, kWFull1, kWFull2})
      KESTO_CHECK_AS(weight(w)->_is_transpose, "weights are re-laid", false);
    KESTO_CHECK_AS(
        x->data_type() == KestoDataType::FLOAT32 && x->ndim() >= 1 && x->view_cols() == W,
        "x->size(1) == w_qkv->raw_height()", false);
    const KestoStreamPos pos = _graph->_stream_pos;
    if (!_thirteen) {
      const Tensor* x1 = _inputs[1];
      KESTO_CHECK_AS(x1->data_type() == KestoDataType::FLOAT32 && x1->ndim() >= 1 &&
                         x1->view_rows() == x->view_rows() && x1->view_cols() == D,
                     "x->size(0) == x1->size(0)", false);
      // The states hold back rows of x but none of input 1, so a delayed query could not be paired
      // with its residual row. The 14-input form runs on whole sequences alone.
      KESTO_CHECK(_graph->_stream_pos == KestoStreamPos::NONE, false);
    }
    // Rows, with the held-back ones, are counted in int32.
    KESTO_CHECK(x->view_rows() + _time_delay <= INT32_MAX, false);
    const int32_t in_rows = static_cast<int32_t>(x->view_rows()), T_d = _time_delay;
    const int32_t p = static_cast<int32_t>(pos);
    if (T_d > 0 && p > 4) {
      KESTO_REPORT("%s was not true.", "output_height > 0 && input_height > 0");
      return false;
    }
    rows(in_rows, _out_rows, _attn_rows, _offset);
    // With a delay, a START chunk must be longer than T_d: 3 frames at a delay of 3 leave no
    // output row. An empty chunk is refused at END too, so held-back rows are flushed together
    // with at least one new frame.
    if (in_rows < 1 || _out_rows < 1) {
      KESTO_REPORT("%s was not true.", "output_height > 0 && input_height > 0");
      return false;
    }
    // Every frame of the chunk must fit the caches before anything is written.
    const int64_t end_frame = int64_t{_cur_frames} + in_rows;
    if (pos == KestoStreamPos::NONE) {
      // A whole sequence starts the caches afresh and is the only sequence
      // they hold; they grow to it when it is longer.
      KESTO_CHECK_AS(end_frame <= in_rows, "end_frame <= _max_frame", false);
      // Keys and values share the frame count, so both caches grow together. A cache that is
      // already long enough is kept as it is, and the limit for streams stays _max_frame even
      // after such growth.
      if (in_rows > _states[0]->size(0) &&
          (!resize_to(_states[0], Shape{in_rows, D}) || !resize_to(_states[1], Shape{D, in_rows})))
        return false;
      _k_max = in_rows;
    } else {
      KESTO_CHECK_AS(end_frame <= _max_frame, "end_frame <= _max_frame", false);
      _k_max = _max_frame;
    }
    if (!resize_to(_outputs[0], Shape{_out_rows, D})) return false;
    if (T_d > 0 && _states[2]->size(1) == 1 && !resize_to(_states[2], Shape{T_d, W})) return false;
    KESTO_CHECK_AS(T_d == 0 || _states[2]->size(1) == W, "held-back rows of the input's width",
                   false);
    const int64_t F = weight(kWFull1)->raw_width();
    // The terms mirror what run takes: qkv; then queries and inputs; then attention, proj and ff
    // at D columns each, hidden at F and scores at no more than _k_max. A buffer added in run
    // needs a term here. The sum is formed in __int128 because in_rows * 3 * D alone can exceed
    // int64.
    return grow_scratch_wide(_graph, __int128{in_rows} * 3 * D + __int128{_attn_rows} * (D + W) +
                                         __int128{_out_rows} * (3 * D + F + _k_max));
  }

  bool run() override {
    const Tensor* x_t = _inputs[0];
    const int32_t in_rows = static_cast<int32_t>(x_t->view_rows()), D = _hidden_units;
    const int32_t W = x_t->view_cols(), T_d = _time_delay, F = weight(kWFull1)->raw_width();
    const int32_t out_rows = _out_rows, attn_rows = _attn_rows;
    const KestoStreamPos pos = _graph->_stream_pos;
    const int32_t end_frame = _cur_frames + in_rows;
    // Tested on the cache's real row count, because the copies below write from _cur_frames on and
    // would pass the end of the state if the count had moved since resize.
    KESTO_CHECK_AS(end_frame <= _states[0]->size(0), "end_frame <= _max_frame", false);
    float* p = static_cast<float*>(_graph->_workspace->ptr());
    const auto take = [&p](int64_t r, int64_t c) {
      Mat m = make_matrix(p, static_cast<int32_t>(r), static_cast<int32_t>(c));
      p += r * c;
      return m;
    };
    const Mat qkv = take(in_rows, 3 * D), attention = take(out_rows, D), proj = take(out_rows, D);
    const Mat hidden = take(out_rows, F), ff = take(out_rows, D);
    const Mat inputs = take(attn_rows, W), queries = take(attn_rows, D);
    const CMat x = x_t->view<const float>();
    if (!linear(x, kWQkv, kBiasQkv, qkv)) return false;
    // This chunk's keys and values join the caches.
    const Mat keys = _states[0]->view<float>(), values = _states[1]->view<float>();
    // The columns of qkv are queries, keys and values, D each. Keys enter the cache as rows and
    // values, transposed, as columns, the form the attention below is given. With _cur_frames 10
    // and 5 new rows, key rows and value columns 10 to 14 are written.
    kesto_copy(make_matrix(keys.row(_cur_frames), in_rows, D, keys.ld()),
               make_matrix<const float>(qkv.data() + D, in_rows, D, qkv.ld()));
    kesto_transpose(make_matrix<const float>(qkv.data() + 2 * D, in_rows, D, qkv.ld()),
                    make_matrix(values.data() + _cur_frames, D, in_rows, values.ld()));
    // The queries and residual rows: held-back rows first.
    const CMat q = make_matrix<const float>(qkv.data(), in_rows, D, qkv.ld());
    const bool delayed = T_d > 0 && (pos == KestoStreamPos::START ||
                                     pos == KestoStreamPos::MIDDLE || pos == KestoStreamPos::END);
    const int32_t lead = delayed && pos != KestoStreamPos::START ? T_d : 0;
    if (lead > 0) {
      kesto_copy(make_matrix(queries.data(), T_d, D), CMat(_states[3]->view<float>()));
      kesto_copy(make_matrix(inputs.data(), T_d, W), CMat(_states[2]->view<float>()));
    }
    kesto_copy(make_matrix(queries.row(lead), in_rows, D), q);
    kesto_copy(make_matrix(inputs.row(lead), in_rows, W), x);
    // Saved from the assembled rows, not from x, so a chunk shorter than the delay works: with T_d
    // 3 and one new row, attn_rows is 4 and rows 1 to 3 are kept, two old and one new. The old
    // states must already have been copied out above, since this overwrites them.
    if (delayed && pos != KestoStreamPos::END) {
      kesto_copy(_states[3]->view<float>(),
                 make_matrix<const float>(queries.row(attn_rows - T_d), T_d, D));
      kesto_copy(_states[2]->view<float>(),
                 make_matrix<const float>(inputs.row(attn_rows - T_d), T_d, W));
    }
    const Mat Q = make_matrix(queries.data(), out_rows, D);
    const Mat scores = take(out_rows, end_frame);
    const CMat K = make_matrix<const float>(keys.data(), end_frame, D, keys.ld());
    const CMat Vt = make_matrix<const float>(values.data(), D, end_frame, values.ld());
    if (pos == KestoStreamPos::NONE) {
      // A whole sequence: every frame sees every frame.
      kesto_multihead_attention<true, false>(Q, K, Vt, scores, _num_heads, attention, 0, 0);
    } else {
      // K and Vt begin at stream frame 0, so _offset says which frame query row 0 is. For a MIDDLE
      // chunk at _cur_frames 10 with T_d 2, row 0 is frame 8 and sees frames up to 10.
      kesto_multihead_attention<true, true>(Q, K, Vt, scores, _num_heads, attention, _offset, T_d);
    }
    if (!linear(CMat(attention), kWLinear, kBiasLinear, proj)) return false;
    kesto_scale(proj, proj, _scalar);
    // The residual must cover the same frames as the queries, which is why input rows are held
    // back alongside them. W equals D in the 13-input case.
    const CMat residual = _thirteen ? make_matrix<const float>(inputs.data(), out_rows, W)
                                    : _inputs[1]->view<const float>();
    kesto_add(proj, residual, proj);
    norm(proj, kScale1, kBias1);
    if (!linear(CMat(proj), kWFull1, kBiasFull1, hidden)) return false;
    // use_gelu takes precedence: act_between_full is validated in init either way but has an
    // effect only when use_gelu is 0.
    if (_use_gelu == 1) {
      if (_gelu_accurate)
        kesto_gelu_accurate(hidden, hidden);
      else
        kesto_gelu(hidden, hidden);
    } else {
      kesto_activation_fwd(
          _act_full == "relu" ? KestoActivationType::RELU : KestoActivationType::SIGMOID, hidden,
          hidden);
    }
    if (!linear(CMat(hidden), kWFull2, kBiasFull2, ff)) return false;
    kesto_scale(ff, ff, _scalar);
    const Mat y = _outputs[0]->view<float>();
    // proj, the normalised result of the attention half, is the second residual, so the
    // feed-forward must not overwrite it and works in hidden and ff.
    kesto_add(proj, ff, y);
    norm(y, kScale2, kBias2);
    return true;
  }

 private:
  Tensor* weight(int32_t w) const { return _inputs[_first + w]; }
  int32_t size(int32_t w) const { return static_cast<int32_t>(weight(w)->size()); }

  // Output rows, rows assembled for the queries and residual, and the
  // stream frame of the first query, by position.
  void rows(int32_t in_rows, int32_t& out, int32_t& attn, int32_t& offset) const {
    // Example with a delay of 2 and chunks of 10, 10 and 5 frames: START gives out 8, attn 10,
    // offset 0; MIDDLE at _cur_frames 10 gives 10, 12 and 8; END at _cur_frames 20 gives 7, 7 and
    // 18. The outputs add up to the 25 frames that came in.
    const KestoStreamPos pos = _graph->_stream_pos;
    const int32_t T_d = _time_delay;
    out = attn = in_rows;
    offset = 0;
    if (pos == KestoStreamPos::START || pos == KestoStreamPos::MIDDLE ||
        pos == KestoStreamPos::END) {
      if (pos != KestoStreamPos::START) offset = _cur_frames - T_d;
      if (T_d == 0) return;
      if (pos == KestoStreamPos::START) out = in_rows - T_d;
      if (pos == KestoStreamPos::END) out = in_rows + T_d;
      if (pos != KestoStreamPos::START) attn = in_rows + T_d;
    }
  }

  // Overwrites out with the product, as the factor on its old contents is 0, then adds the bias.
  // When the product fails the bias is not added and run gives up.
  bool linear(const CMat& a, int32_t w, int32_t b, const Mat& out) const {
    if (!kesto_gemm_wrapper(a, false, weight(w), true, out, 1.0f, 0.0f, _graph->_gemm_context,
                            nullptr))
      return false;
    kesto_add_bias(out, as_vector(weight(b)), out);
    return true;
  }

  // Works in place and reads y.cols() gains and offsets; init has checked that both pairs of
  // vectors hold D.
  void norm(const Mat& y, int32_t scale, int32_t shift) const {
    const float* s = weight(scale)->data<const float>();
    const float* b = weight(shift)->data<const float>();
    for (int32_t r = 0; r < y.rows(); ++r)
      layer_norm_row(y.row(r), y.row(r), y.cols(), _epsilon, s, b);
  }

  int32_t _num_heads = 0;
  int32_t _hidden_units = 0;
  float _epsilon = 1e-6f;
  float _scalar = 1.0f;
  int32_t _use_gelu = 1;
  int32_t _gelu_accurate = 0;
  int32_t _max_frame = 512;
  bool _thirteen = true;
  int32_t _time_delay = 0;
  std::string _act_full = "sigmoid";
  int32_t _first = 1;
  // The call's sizes, set by resize for run.
  int32_t _out_rows = 0, _attn_rows = 0, _offset = 0, _k_max = 0;
};

}  // namespace

Operator* create_encoder_bert_op(const OperatorConfig&) { return new EncoderBertOp; }

}  // namespace zur_eredi::mobile
