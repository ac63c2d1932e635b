/*
 * Runs a conformer block whose modules have their own inner widths, either over a whole utterance
 * or block by block. inner_init() locates the parameter groups, derives the widths and adds the
 * two states; optimizatize() transposes the matrices; resize() turns the stream position into the
 * number of output rows; run() relies on that number and on the workspace sized from it. Frames
 * pass through feed-forward, convolution, optional attention and feed-forward to the final norm.
 * In a stream the first feed-forward module works on the incoming frames, while everything after
 * the convolution works on the output rows, which lag behind by the right pad. Attention sees the
 * rows of the current call alone.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/mobile/math/transformer.h"
#include "seqinfer/mobile/operators/decoder_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/encoder_ops.h"
#include "seqinfer/mobile/operators/norm_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"

namespace zur_eredi::mobile {
namespace {

// Offsets of the parameter groups from their first input.
enum Ff : int32_t { kLnS = 0, kLnB, kW0, kB0, kW1, kB1 };
// The ten entries match the step from _conv to _self in inner_init(). kCW1 holds the depthwise
// taps, and kCNormS and kCNormB a scale and a shift per channel.
enum Conv : int32_t { kCLnS = 0, kCLnB, kCW0, kCB0, kCW1, kCB1, kCNormS, kCNormB, kCW2, kCB2 };
// The nine entries match the step from _self to _ff1. kSBQkv is the bias of the joint projection,
// while kSBQu and kSBQv are added to the queries afterwards, for content and position scores.
enum Self : int32_t { kSLnS = 0, kSLnB, kSWQkv, kSBQkv, kSW, kSBQu, kSBQv, kSWLinear, kSBLinear };

// One conformer block with a width per module: a ReLU feed-forward module,
// a gated depthwise convolution, optional relative-position self-attention
// and a second ReLU feed-forward module, each inside a residual sum, then a
// layer norm. Streamed blocks carry the convolution's context and the
// residual rows it lags by in two states, so the output follows the input
// by "right_pad" frames and the convolution path matches one whole run.
class ConformerEncoderV5Op : public Operator {
 public:
  bool inner_init() override {
    _epsilon = _attributes->get_single_attribute("epsilon", 1e-6f);
    _head_num = _attributes->get_single_attribute<int32_t>("head_num", 1);
    _left_pad = _attributes->get_single_attribute<int32_t>("left_pad", 0);
    _right_pad = _attributes->get_single_attribute<int32_t>("right_pad", 0);
    _conv_norm_type =
        _attributes->get_single_attribute<std::string>("conv_norm_type", "batch_norm");
    _conv_pointwise1 =
        _attributes->get_single_attribute<std::string>("conv_pointwise1", "version1");
    _attention_type = _attributes->get_single_attribute<std::string>("attention_type", "version1");
    _with_rel_shift = _attributes->get_single_attribute("with_rel_shift", true);
    _with_MHA = _attributes->get_single_attribute("with_MHA", true);
    _scale = _attributes->get_single_attribute("scale", 0.5f);
    // This holds even for a model without attention, where "with_rel_shift" still defaults to
    // true. Such a model passes as long as its attention type is "version1", the default.
    if (_with_rel_shift) KESTO_CHECK(_attention_type == "version1", false);
    const size_t input_num = _inputs.size();
    // The layout binds 35 inputs (25 without attention); further ones are not read.
    if (_with_MHA) {
      KESTO_CHECK(input_num >= 35u, false);
    } else {
      KESTO_CHECK(input_num >= 25u, false);
    }
    // First input of each group. With attention, input 1 holds the position rows and the groups
    // start at 2, 8, 18, 27 and 33, which gives 35 inputs. Without it they start at 1, 7, 17 and
    // 23, which gives 25, and _self equals _ff1.
    _ff0 = _with_MHA ? 2 : 1;
    _conv = _ff0 + 6;
    _self = _conv + 10;
    _ff1 = _with_MHA ? _self + 9 : _self;
    _out = _ff1 + 6;
    if (!check_model_widths()) return false;
    // After the model's own checks: only the gated pointwise convolution
    // feeds the depthwise taps, and only relative-position attention
    // computes a context.
    KESTO_CHECK(_conv_pointwise1 == "version1", false);
    if (_with_MHA) KESTO_CHECK(_attention_type == "version1" && _with_rel_shift, false);
    // The heads divide the attention's width; without attention they are not used.
    if (_with_MHA) KESTO_CHECK(_head_num >= 1, false);
    KESTO_CHECK(_left_pad >= 0 && _right_pad >= 0, false);
    // The taps of the depthwise convolution are counted in int32.
    KESTO_CHECK(int64_t{_left_pad} + _right_pad < INT32_MAX, false);
    // Starts after the frames and the position rows, which resize() checks for each call. It runs
    // to input_num, so inputs beyond the layout have to be float constants too.
    for (size_t i = _ff0; i < input_num; ++i) {
      const Tensor* t = _inputs[i];
      if (!is_matrix(static_cast<int32_t>(i)) &&
          (t->data_type() != KestoDataType::FLOAT32 || t->ptr() == nullptr)) {
        KESTO_REPORT("input %d: %s was not true.", static_cast<int32_t>(i), "a FLOAT32 constant");
        return false;
      }
    }
    // check_read_widths() comes first because the state shapes use the widths it confirms. The
    // order of the two add_state() calls fixes the indices run() uses: state 0 holds gated rows
    // for the convolution, state 1 the residual rows still waiting for their right context.
    return check_read_widths() &&
           add_state(Shape{_left_pad + _right_pad, _conv_dim_dconv}, false,
                     KestoDataType::FLOAT32) &&
           add_state(Shape{_right_pad, _ff0_dim2}, false, KestoDataType::FLOAT32);
  }

  // The width checks in inner_init() describe the untransposed matrices, so this must follow them.
  // resize() refuses to go on until it has been done.
  bool optimizatize() override {
    for (int32_t i : matrices())
      if (i >= 0 && !transpose_tensor(_inputs[i], false)) return false;
    return true;
  }

  bool resize() override {
    const Tensor* x = _inputs[0];
    KESTO_CHECK(
        x->data_type() == KestoDataType::FLOAT32 && x->ndim() >= 1 && x->view_cols() == _ff0_dim2,
        false);
    for (int32_t i : matrices())
      if (i >= 0) KESTO_CHECK_AS(_inputs[i]->_is_transpose, "weights are re-laid", false);
    const int64_t T = x->view_rows();
    // Frames, with the pads around them, are counted in int32.
    KESTO_CHECK(T + _left_pad + _right_pad <= INT32_MAX, false);
    const KestoStreamPos pos = _graph->_stream_pos;
    // Other positions count as a whole utterance: zeros stand in for both pads, the states are
    // neither read nor written, and the output has as many rows as the input.
    _stream_block =
        pos == KestoStreamPos::START || pos == KestoStreamPos::MIDDLE || pos == KestoStreamPos::END;
    // Output rows of this call. With a right pad of 2 and three blocks of 10 frames, the first
    // gives 8 rows, the middle one 10 and the last 12, so the 30 frames come out as 30 rows.
    int64_t R = T;
    if (pos == KestoStreamPos::START) {
      // The first block's last right_pad frames wait for the next block.
      KESTO_CHECK_AS(T >= _right_pad, "a first block of at least right_pad frames", false);
      R = T - _right_pad;
    } else if (pos == KestoStreamPos::END) {
      R = T + _right_pad;
    }
    _rows = static_cast<int32_t>(R);
    _positions = 0;
    if (_with_MHA) {
      // The position rows are counted against the output rows R, not the input frames, because
      // attention runs after the convolution has shifted the block.
      const Tensor* p = _inputs[1];
      // Every output row needs a position row of the projection's width.
      KESTO_CHECK(p->data_type() == KestoDataType::FLOAT32 && p->ndim() >= 2 &&
                      p->view_cols() == _hidden_dim && p->view_rows() >= R,
                  false);
      KESTO_CHECK(p->view_rows() <= INT32_MAX, false);
      // Unlike the frames, all the position rows given are projected, so a longer table costs
      // workspace and time in attention().
      _positions = static_cast<int32_t>(p->view_rows());
    }
    // The workspace first: a refused size leaves the output as it was.
    if (!grow_scratch_wide(_graph, scratch_floats(T))) return false;
    // The output is two-dimensional, whatever the rank of the input.
    return resize_to(_outputs[0], Shape{_rows, _ff1_dim2});
  }

  bool run() override {
    const int32_t T = static_cast<int32_t>(_inputs[0]->view_rows());
    const int32_t R = _rows, D = _ff0_dim2, C = _conv_dim_dconv, K = _left_pad + _right_pad + 1;
    const KestoStreamPos pos = _graph->_stream_pos;
    const bool start = _stream_block && pos == KestoStreamPos::START;
    const bool end = _stream_block && pos == KestoStreamPos::END;
    float* p = static_cast<float*>(_graph->_workspace->ptr());
    // Each call moves p on, and the areas must add up to no more than scratch_floats() asked for.
    // After the areas below, p marks the free rest that x3, x4 and attention() use.
    const auto take = [&p](int64_t rows, int64_t cols) {
      Mat m = make_matrix(p, static_cast<int32_t>(rows), static_cast<int32_t>(cols));
      p += rows * cols;
      return m;
    };
    // Shared by modules with different row counts: the first feed-forward module has T rows and
    // the later ones R. In a last block R is the larger, in a first block T.
    const Mat ln = take(std::max(T, R), D);
    const Mat wide = take(std::max(T, R), std::max(_ff0_dim1, _ff1_dim1));
    const int32_t lead = _stream_block && !start ? _right_pad : 0;  // residual rows from state 1
    // Held-back residual rows followed directly by this block's x1, so that the first R rows line
    // up with the convolution's output rows. x1 is a view into it, and the first feed-forward
    // module writes there directly.
    const Mat both = take(int64_t{lead} + T, D);
    const Mat x1 = make_matrix(both.row(lead), T, D);
    const Mat gates = take(T, 2 * C);
    // A continued block starts with the K - 1 rows kept in state 0; otherwise _left_pad zero rows
    // come first. Either way R + K - 1 padded rows are enough: a middle block has (K - 1) + T, a
    // first block _left_pad + T with no zeros at its end.
    const int32_t context = _stream_block && !start ? _left_pad + _right_pad : _left_pad;
    const Mat padded = take(int64_t{R} + K - 1, C);
    const Mat depth = take(R, C);
    const Mat sig = take(R, C);
    const Mat x2 = take(R, D);

    // Clears what an earlier stream left. This block does not read the states itself, as its left
    // context is the zeros in padded.
    if (start) {
      kesto_zero(_states[0]->view<float>());
      kesto_zero(_states[1]->view<float>());
    }
    // A block may be empty. A last block with T = 0 still gives _right_pad rows, computed from the
    // states and trailing zeros.
    if (T > 0 && !feed_forward(_inputs[0]->view<const float>(), _ff0, ln, wide, x1)) return false;
    // The padded depthwise input: the context (zeros or the last block's
    // rows), this block's gated rows, and zeros where the utterance ends.
    kesto_zero(padded);
    // The kept rows are already gated, so they go back into padded as they are and are not
    // computed again.
    if (context > 0 && _stream_block && !start)
      kesto_copy(make_matrix(padded.data(), context, C), CMat(_states[0]->view<float>()));
    if (T > 0) {
      norm(x1, _conv + kCLnS, _conv + kCLnB, make_matrix(ln.data(), T, D));
      if (!linear(make_matrix<const float>(ln.data(), T, D), _conv + kCW0, _conv + kCB0, gates))
        return false;
      // Values in the first C columns and gates in the last C, viewed with a row stride of 2C. The
      // products land right behind the context rows, which keeps the window below continuous
      // across blocks.
      const Mat a = make_matrix(gates.data(), T, C, 2 * C);
      const Mat b = make_matrix(gates.data() + C, T, C, 2 * C);
      kesto_activation_fwd(KestoActivationType::SIGMOID, b, b);
      kesto_mul(a, b, make_matrix(padded.row(context), T, C));
    }
    const float* taps = _inputs[_conv + kCW1]->data<const float>();
    const float* bias = _inputs[_conv + kCB1]->data<const float>();
    // Row t reads padded rows t to t + K - 1 and is centred on row t + _left_pad. With pads of 3
    // and 2, row 0 of a middle block is centred on padded row 3, two frames before this block
    // begins, and row 0 of both is that same frame's residual.
    for (int32_t t = 0; t < R; ++t) {
      float* y = depth.row(t);
      for (int32_t c = 0; c < C; ++c) {
        float sum = 0.0f;
        for (int32_t k = 0; k < K; ++k) sum += padded.row(t + k)[c] * taps[int64_t{c} * K + k];
        y[c] = sum + bias[c];
      }
    }
    // The residual rows: this block's x1, after the rows the last block
    // held back.
    if (lead > 0) kesto_copy(make_matrix(both.data(), lead, D), CMat(_states[1]->view<float>()));
    // Has to come after padded and both are complete and before the return for R == 0: a first
    // block of exactly _right_pad frames gives no output, yet the next block needs its rows. A
    // last block leaves nothing to carry on.
    if (_stream_block && !end) {
      const int32_t filled = context + T;  // padded rows written
      // Keeps the last K - 1 padded rows. For a first block the start row is T - _right_pad, which
      // resize() has ensured is not negative. For an empty middle block it is row 0, so the old
      // context is stored again unchanged.
      if (K > 1)
        kesto_copy(_states[0]->view<float>(),
                   make_matrix<const float>(padded.row(filled - (K - 1)), K - 1, C));
      // The last _right_pad residual rows have no convolution output yet and wait for the next
      // block. Taking them from both, not from x1, also works when the block is shorter than the
      // right pad.
      if (_right_pad > 0)
        kesto_copy(_states[1]->view<float>(),
                   make_matrix<const float>(both.row(lead + T - _right_pad), _right_pad, D));
    }
    if (R == 0) return true;
    // With fixed statistics this norm is a scale and a shift per channel and depends on no other
    // frame, so streamed rows get the same treatment as whole runs.
    if (_conv_norm_type == "batch_norm") {
      const float* s = _inputs[_conv + kCNormS]->data<const float>();
      const float* b = _inputs[_conv + kCNormB]->data<const float>();
      for (int32_t t = 0; t < R; ++t)
        for (int32_t c = 0; c < C; ++c) depth.row(t)[c] = depth.row(t)[c] * s[c] + b[c];
    }
    // Swish: depth times its own sigmoid, which needs sig as a second area because depth must be
    // kept for the product.
    kesto_activation_fwd(KestoActivationType::SIGMOID, depth, sig);
    kesto_mul(depth, sig, depth);
    if (!linear(depth, _conv + kCW2, _conv + kCB2, x2)) return false;
    // Uses the first R rows of both. In a first or middle block the rows after them are the ones
    // just stored in state 1; in a last block R covers the held-back rows and the whole block.
    kesto_add(x2, make_matrix(both.data(), R, D), x2);

    // Without attention x3 is the same memory as x2, and the second feed-forward module reads it
    // directly.
    Mat x3 = x2;
    if (_with_MHA) {
      // Taken before attention() so that it lies in front of the areas carved there. attention()
      // gets p by value, so its own areas do not move this p.
      x3 = take(R, D);
      if (!attention(x2, make_matrix(ln.data(), R, D), p, x3)) return false;
    }
    const Mat x4 = take(R, D);  // over the attention's areas, done with by now
    if (!feed_forward(x3, _ff1, ln, wide, x4)) return false;
    // The last norm writes directly into the output, whose shape resize() set to R rows.
    norm(x4, _out, _out + 1, _outputs[0]->view<float>());
    return true;
  }

 private:
  Array<1, const float> vec(int32_t i) const { return as_vector(_inputs[i]); }
  int64_t size(int32_t i) const { return _inputs[i]->size(); }

  // Inputs that are weight matrices; -1 for those the layout lacks.
  std::array<int32_t, 9> matrices() const {
    const bool a = _with_MHA;
    // The depthwise taps at kCW1 are not listed: they stay in their stored order and are read as
    // floats, so inner_init() applies its float test to them.
    return {_ff0 + kW0,
            _ff0 + kW1,
            _conv + kCW0,
            _conv + kCW2,
            a ? _self + kSWQkv : -1,
            a ? _self + kSWLinear : -1,
            a ? _self + kSW : -1,
            _ff1 + kW0,
            _ff1 + kW1};
  }
  // Callers pass indices from _ff0 on, so the -1 placeholders cannot match.
  bool is_matrix(int32_t i) const {
    for (int32_t m : matrices())
      if (m == i) return true;
    return false;
  }

  // The widths the model must pair up, in the order and words model
  // authors know; then what the runs read beyond them.
  static bool holds(bool ok, const char* text) {
    // Reports and hands the result back, so the chained conditions below stop at the first failure
    // with a single message.
    if (!ok) KESTO_REPORT("%s was not true.", text);
    return ok;
  }

  // The widths the model's layout names, in their order.
  bool check_model_widths() {
    // A weight's model sizes, whatever its rank.
    const auto rw = [&](int32_t i) -> int64_t { return _inputs[i]->raw_width(); };
    const auto rh = [&](int32_t i) -> int64_t { return _inputs[i]->raw_height(); };
    // Widened to 64 bits, since this runs before inner_init() has bounded the pads.
    const int64_t K = int64_t{_left_pad} + _right_pad + 1;
    if (!holds(size(_ff0 + kLnS) == size(_ff0 + kLnB), "ff0_ln_s0.size() == ff0_ln_b0.size()"))
      return false;
    // The widths are stored as the checks go along, mostly from the size of a bias vector.
    // check_read_widths() and scratch_floats() use them, so this method has to run before both.
    _ff0_dim1 = static_cast<int32_t>(size(_ff0 + kB0));
    if (!holds(rw(_ff0 + kW0) == _ff0_dim1, "ff0_w0->raw_width() == _ff0_dim1")) return false;
    _ff0_dim2 = static_cast<int32_t>(size(_ff0 + kB1));
    if (!holds(rw(_ff0 + kW1) == _ff0_dim2, "ff0_w1->raw_width() == _ff0_dim2") ||
        !holds(size(_conv + kCLnS) == size(_conv + kCLnB),
               "conv_ln_s0.size() == conv_ln_b0.size()"))
      return false;
    _conv_dim_input = static_cast<int32_t>(size(_conv + kCLnS));
    if (!holds(rh(_conv + kCW0) == _conv_dim_input, "conv_w0->raw_height() == _conv_dim_input"))
      return false;
    // For another type _conv_dim_pconv1 stays 0. inner_init() refuses such a model right after
    // this method returns.
    if (_conv_pointwise1 == "version1") {
      _conv_dim_pconv1 = static_cast<int32_t>(size(_conv + kCB0));
      if (!holds(rw(_conv + kCW0) == _conv_dim_pconv1, "conv_w0->raw_width() == conv_b0.size()"))
        return false;
    }
    _conv_dim_dconv = static_cast<int32_t>(size(_conv + kCB1));
    if (!holds(size(_conv + kCW1) == K * _conv_dim_dconv,
               "conv_w1->size() == (_left_pad + _right_pad + 1) * _conv_dim_dconv") ||
        !holds(size(_conv + kCNormS) == size(_conv + kCNormB),
               "conv_norm_s1.size() == conv_norm_b1.size()") ||
        !holds(size(_conv + kCNormS) == _conv_dim_dconv,
               "conv_norm_s1.size() == _conv_dim_dconv") ||
        !holds(rh(_conv + kCW2) == _conv_dim_dconv, "conv_w2->raw_height() == _conv_dim_dconv") ||
        !holds(rw(_conv + kCW2) == size(_conv + kCB2), "conv_w2->raw_width() == conv_b2.size()"))
      return false;
    _conv_dim_pconv2 = static_cast<int32_t>(size(_conv + kCB2));
    // Without attention the block's width passes through unchanged; with it the value is replaced
    // below by the size of the output bias.
    _self_dim_output = _conv_dim_pconv2;
    if (_with_MHA) {
      if (!holds(size(_self + kSLnS) == size(_self + kSLnB),
                 "self_ln_s0.size() == self_ln_b0.size()") ||
          !holds(size(_self + kSLnS) == _ff0_dim2, "self_ln_s0.size() == _ff0_dim2"))
        return false;
      _self_dim_input = static_cast<int32_t>(size(_self + kSLnS));
      if (!holds(rh(_self + kSWQkv) == _self_dim_input,
                 "self_w_qkv->raw_height() == _self_dim_input"))
        return false;
      // The division may drop a remainder: a bias of 10 values gives 3. check_read_widths()
      // catches this by requiring the size to be exactly 3 * _hidden_dim.
      _hidden_dim = static_cast<int32_t>(size(_self + kSBQkv) / 3);
      if (!holds(size(_self + kSBQu) == _hidden_dim, "self_b_qu.size() == _hidden_dim") ||
          !holds(size(_self + kSBQv) == _hidden_dim, "self_b_qv.size() == _hidden_dim"))
        return false;
      _self_dim_output = static_cast<int32_t>(size(_self + kSBLinear));
      if (!holds(rh(_self + kSWLinear) == _hidden_dim,
                 "self_w_linear->raw_height() == _hidden_dim"))
        return false;
    }
    if (!holds(size(_ff1 + kLnS) == size(_ff1 + kLnB), "ff1_ln_s0.size() == ff1_ln_b0.size()"))
      return false;
    _ff1_dim_input = static_cast<int32_t>(size(_ff1 + kLnS));
    if (!holds(_ff1_dim_input == _conv_dim_pconv2, "_ff1_dim_input == _conv_dim_pconv2"))
      return false;
    _ff1_dim1 = static_cast<int32_t>(size(_ff1 + kB0));
    if (!holds(rw(_ff1 + kW0) == _ff1_dim1, "ff1_w0->raw_width() == ff1_b0.size()") ||
        !holds(rh(_ff1 + kW0) == _ff1_dim_input, "ff1_w0->raw_height() == _ff1_dim_input") ||
        !holds(rh(_ff1 + kW1) == _ff1_dim1, "ff1_w1->raw_height() == _ff1_dim1"))
      return false;
    _ff1_dim2 = static_cast<int32_t>(size(_ff1 + kB1));
    if (!holds(rw(_ff1 + kW1) == _ff1_dim2, "ff1_w1->raw_width() == ff1_b1.size()") ||
        !holds(size(_out) == size(_out + 1), "out_scale.size() == out_bias.size()") ||
        !holds(size(_out) == _ff1_dim2, "out_scale.size() == _ff1_dim2"))
      return false;
    return true;
  }

  // What the runs read besides: every module adds its output to its input,
  // so one width runs through.
  bool check_read_widths() {
    // D is the width the residual sums share. Module inputs and outputs are tied to it, while the
    // inner widths of the feed-forward modules, the convolution and the attention stay free. The
    // gated projection must be twice the depthwise width because one half gates the other.
    const auto w = [&](int32_t i) { return _inputs[i]; };
    const int32_t D = static_cast<int32_t>(size(_ff0 + kLnS));
    if (!holds(D > 0 && _ff0_dim2 == D, "_ff0_dim2 == ff0_ln_s0.size()") ||
        !check_weight(w(_ff0 + kW0), D, _ff0_dim1, "ff0_w0 is [W0, ff0_dim1]") ||
        !check_weight(w(_ff0 + kW1), _ff0_dim1, D, "ff0_w1 is [ff0_dim1, ff0_dim2]") ||
        !holds(_conv_dim_input == D, "_conv_dim_input == _ff0_dim2") ||
        !holds(_conv_dim_dconv > 0 && _conv_dim_pconv1 == 2 * _conv_dim_dconv,
               "_conv_dim_pconv1 == 2 * _conv_dim_dconv") ||
        !check_weight(w(_conv + kCW0), D, _conv_dim_pconv1,
                      "conv_w0 is [conv_dim_input, pconv1]") ||
        !holds(_conv_dim_pconv2 == D, "_conv_dim_pconv2 == _ff0_dim2") ||
        !check_weight(w(_conv + kCW2), _conv_dim_dconv, D, "conv_w2 is [dconv, pconv2]"))
      return false;
    if (_with_MHA) {
      const int32_t Hd = _hidden_dim;
      if (!holds(Hd > 0 && size(_self + kSBQkv) == 3 * int64_t{Hd},
                 "self_b_qkv.size() == 3 * _hidden_dim") ||
          !check_weight(w(_self + kSWQkv), D, 3 * Hd,
                        "self_w_qkv is [self_dim_input, 3 * hidden]") ||
          !check_weight(w(_self + kSW), Hd, Hd, "self_w is [hidden, hidden]") ||
          !holds(_self_dim_output == D, "_self_dim_output == _conv_dim_pconv2") ||
          !check_weight(w(_self + kSWLinear), Hd, D, "self_w_linear is [hidden, self_dim_output]"))
        return false;
    }
    return check_weight(w(_ff1 + kW0), D, _ff1_dim1, "ff1_w0 is [ff1_dim_input, ff1_dim1]") &&
           holds(_ff1_dim2 == D, "_ff1_dim2 == _ff1_dim_input") &&
           check_weight(w(_ff1 + kW1), _ff1_dim1, D, "ff1_w1 is [ff1_dim1, ff1_dim2]");
  }

  // Upper bound of what run() carves. It reads _rows and _positions, so resize() must set them
  // first. It counts _right_pad residual rows even when a call has none, and counts x4 separately
  // although x4 overlays the attention areas.
  __int128 scratch_floats(int64_t T) const {
    const __int128 R = _rows, D = _ff0_dim2, C = _conv_dim_dconv,
                   K = int64_t{_left_pad} + _right_pad + 1;
    const __int128 rows = std::max<__int128>(T, R);
    __int128 n = rows * D + rows * std::max(_ff0_dim1, _ff1_dim1) + (_right_pad + T) * D +
                 T * 2 * C + (R + K - 1) * C + 2 * R * C + R * D + R * D;
    if (_with_MHA) {
      const __int128 Hd = _hidden_dim, P = _positions;
      // In order: the joint projection, the projected positions, the two biased queries with the
      // context, the content scores, the zero-led position scores, and x3.
      n += R * 3 * Hd + P * Hd + 3 * R * Hd + R * R + R * (P + 1) + R * D;
    }
    return n;
  }

  void norm(const CMat& in, int32_t scale, int32_t shift, const Mat& out) const {
    const float* s = _inputs[scale]->data<const float>();
    const float* b = _inputs[shift]->data<const float>();
    for (int32_t r = 0; r < in.rows(); ++r)
      layer_norm_row(in.row(r), out.row(r), in.cols(), _epsilon, s, b);
  }

  // The fixed true says that the weight is stored transposed, which holds once optimizatize() has
  // run. c is overwritten.
  bool product(const CMat& a, int32_t w, const Mat& c) const {
    return kesto_gemm_wrapper(a, false, _inputs[w], true, c, 1.0f, 0.0f, _graph->_gemm_context,
                              nullptr);
  }

  bool linear(const CMat& a, int32_t w, int32_t b, const Mat& c) const {
    if (!product(a, w, c)) return false;
    kesto_add_bias(c, vec(b), c);
    return true;
  }

  // out = x + scale · W1(relu(W0(LN(x)))).
  bool feed_forward(const CMat& x, int32_t group, const Mat& ln, const Mat& wide,
                    const Mat& out) const {
    // Packs the shared scratch areas to this module's own row count and inner width. Both
    // feed-forward modules use the same memory in turn, and wide was sized for the larger of their
    // widths.
    const int32_t rows = x.rows();
    const Mat h = make_matrix(wide.data(), rows, static_cast<int32_t>(size(group + kB0)));
    const Mat n = make_matrix(ln.data(), rows, x.cols());
    norm(x, group + kLnS, group + kLnB, n);
    if (!linear(n, group + kW0, group + kB0, h)) return false;
    kesto_activation_fwd(KestoActivationType::RELU, h, h);
    if (!linear(h, group + kW1, group + kB1, out)) return false;
    // The module's share is weighted before the residual is added, by the "scale" attribute, 0.5
    // by default. x is read after out is written, so the two must not overlap.
    kesto_scale(out, out, _scale);
    kesto_add(out, x, out);
    return true;
  }

  // x3 = x2 + the relative-position self-attention over this block's rows;
  // its areas are carved from p.
  bool attention(const Mat& x2, const Mat& ln, float* p, const Mat& x3) const {
    // ln must have R rows and the model width. p must have room behind it for the seven areas
    // below, and x3 must lie outside them and apart from x2, which is added back at the end.
    const int32_t R = x2.rows(), Hd = _hidden_dim, P = _positions;
    const auto take = [&p](int64_t rows, int64_t cols) {
      Mat m = make_matrix(p, static_cast<int32_t>(rows), static_cast<int32_t>(cols));
      p += rows * cols;
      return m;
    };
    const Mat qkv = take(R, 3 * Hd);
    const Mat pe = take(P, Hd);
    const Mat qu = take(R, Hd);
    const Mat qv = take(R, Hd);
    const Mat context = take(R, Hd);
    const Mat cs = take(R, R);
    // One column wider than the position scores. The extra first column stays zero and is what
    // shifts the scores when the rows are read on as one sequence.
    const Mat shift = take(R, P + 1);
    norm(x2, _self + kSLnS, _self + kSLnB, ln);
    if (!linear(ln, _self + kSWQkv, _self + kSBQkv, qkv) ||
        !product(make_matrix<const float>(_inputs[1]->data<const float>(), P, Hd), _self + kSW, pe))
      return false;
    const CMat q = make_matrix<const float>(qkv.data(), R, Hd, 3 * Hd);
    kesto_add_bias(q, vec(_self + kSBQu), qu);
    kesto_add_bias(q, vec(_self + kSBQv), qv);
    // Once before the loop is enough: each head writes columns 1 to P and leaves column 0 alone.
    kesto_zero(shift);
    // Where the heads do not divide Hd, they cover fewer columns than the context has: Hd = 10
    // with 4 heads gives dk = 2 and fills 8.
    const int32_t dk = Hd / _head_num;
    // Scales by the width of one head, 0.125 for dk = 64. It has nothing to do with _scale, which
    // belongs to the feed-forward modules.
    const float factor = static_cast<float>(1.0 / std::sqrt(static_cast<double>(dk)));
    kesto_zero_uncovered_heads(context, _head_num, Hd);
    for (int32_t h = 0; h < _head_num; ++h) {
      const int64_t c = int64_t{h} * dk;
      const CMat k = make_matrix<const float>(qkv.data() + Hd + c, R, dk, 3 * Hd);
      const CMat v = make_matrix<const float>(qkv.data() + 2 * Hd + c, R, dk, 3 * Hd);
      kesto_gemm(make_matrix<const float>(qu.data() + c, R, dk, Hd), false, k, true, cs, 1.0f, 0.0f,
                 nullptr);
      kesto_gemm(make_matrix<const float>(qv.data() + c, R, dk, Hd), false,
                 make_matrix<const float>(pe.data() + c, P, dk, Hd), true,
                 make_matrix(shift.data() + 1, R, P, P + 1), 1.0f, 0.0f, nullptr);
      // The relative shift: the zero-led rows read on as one sequence from
      // offset R, P values a row.
      const float* flat = shift.data();
      for (int32_t i = 0; i < R; ++i) {
        float* row = cs.row(i);
        // Entry [i][j] is the position score at row i, column R - 1 - i + j, while that column is
        // below P. With R = 3 and P = 5, row 0 takes columns 2 to 4 and row 2 columns 0 to 2. With
        // P = R it runs on into the next row's zero and scores. Since P >= R, the last read stays
        // inside shift.
        const float* from = flat + R + int64_t{i} * P;
        for (int32_t j = 0; j < R; ++j) row[j] = (row[j] + from[j]) * factor;
      }
      kesto_softmax(cs, cs);
      // Each head writes its own dk columns of the context, so the output projection afterwards
      // sees the heads side by side.
      kesto_gemm(cs, false, v, false, make_matrix(context.data() + c, R, dk, Hd), 1.0f, 0.0f,
                 nullptr);
    }
    if (!linear(context, _self + kSWLinear, _self + kSBLinear, x3)) return false;
    kesto_add(x3, x2, x3);
    return true;
  }

  float _epsilon = 1e-6f;
  int32_t _head_num = 0;
  int32_t _left_pad = 0;
  // Also the number of frames by which a streamed output lags behind its input.
  int32_t _right_pad = 0;
  int32_t _hidden_dim = 0;
  // Weight of both feed-forward results in their residual sums.
  float _scale = 0.5f;
  std::string _attention_type = "none";
  std::string _conv_pointwise1 = "none";
  std::string _conv_norm_type = "none";
  bool _with_rel_shift = true;
  bool _with_MHA = true;
  // Set by resize() from the stream position and used by run(), so the position must not change
  // between the two calls.
  bool _stream_block = false;
  // First inputs of the parameter groups.
  int32_t _ff0 = 0, _conv = 0, _self = 0, _ff1 = 0, _out = 0;
  // Derived from the parameter sizes in check_model_widths() and constant afterwards.
  int32_t _ff0_dim1 = 0, _ff0_dim2 = 0, _self_dim_input = 0, _self_dim_output = 0;
  int32_t _conv_dim_input = 0, _conv_dim_pconv1 = 0, _conv_dim_dconv = 0, _conv_dim_pconv2 = 0;
  int32_t _ff1_dim_input = 0, _ff1_dim1 = 0, _ff1_dim2 = 0;
  int32_t _rows = 0;       // output rows of this call
  int32_t _positions = 0;  // position rows of this call
};

}  // namespace

Operator* create_conformer_encoder_v5_op(const OperatorConfig&) { return new ConformerEncoderV5Op; }

}  // namespace zur_eredi::mobile
