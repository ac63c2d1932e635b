/*
 * Runs a whole conformer block as one operator, taking frames in and giving frames of the same
 * shape out. inner_init() checks that the 34 inputs agree on one model width, optimizatize()
 * transposes the matrix weights, resize() sizes the workspace and the output, and run() computes
 * the modules in turn. That order matters, because resize() refuses weights that are not
 * transposed and run() writes into the memory resize() obtained. Intermediate results sit in
 * consecutive areas of the graph's workspace, so the carving in run() and the sum in
 * scratch_floats() have to agree.
 */
#include <algorithm>
#include <cstring>
#include <string>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/mobile/operators/decoder_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/encoder_ops.h"
#include "seqinfer/mobile/operators/norm_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"

namespace zur_eredi::mobile {
namespace {

// Positions of the block's parameters among the inputs.
enum Input : int32_t {
  // The frames and the position rows come with a call and are checked in resize(). The entries
  // from kFf0LnS on are constants of the model, checked once in inner_init().
  kX = 0,
  kPosEmb = 1,
  kFf0LnS = 2,
  kFf0LnB = 3,
  kFf0W0 = 4,
  kFf0B0 = 5,
  kFf0W1 = 6,
  kFf0B1 = 7,
  kSelfLnS = 8,
  kSelfLnB = 9,
  kSelfWQkv = 10,
  kSelfW = 11,
  // Both biases go onto the same queries: kSelfB0 for the scores against the keys, kSelfB1 for the
  // scores against the position rows.
  kSelfB0 = 12,
  kSelfB1 = 13,
  kSelfWLinear = 14,
  kSelfBLinear = 15,
  kConvLnS0 = 16,
  kConvLnB0 = 17,
  kConvW0 = 18,
  kConvB0 = 19,
  kConvW1 = 20,
  kConvB1 = 21,
  kConvLnS1 = 22,
  kConvLnB1 = 23,
  kConvW2 = 24,
  kConvB2 = 25,
  kFf1LnS = 26,
  kFf1LnB = 27,
  kFf1W0 = 28,
  kFf1B0 = 29,
  kFf1W1 = 30,
  kFf1B1 = 31,
  kScale = 32,
  kBias = 33,
  kInputCount = 34,
};

// The weights that go through product(), which expects them transposed by optimizatize(). kConvW1
// is left out on purpose: run() reads its taps directly as floats in their stored order, so it has
// to pass the FLOAT32 test in inner_init() instead. A further matrix input must be listed here as
// well.
constexpr int32_t kMatrices[] = {kFf0W0,  kFf0W1,  kSelfWQkv, kSelfW, kSelfWLinear,
                                 kConvW0, kConvW2, kFf1W0,    kFf1W1};

// One conformer block over the frames of a call: a half-step feed-forward
// module, self-attention with relative position terms, a gated depthwise
// convolution, a second half-step feed-forward module and a final layer
// norm, each module inside a residual sum. Nothing is kept between calls.
class ConformerEncoderOp : public Operator {
 public:
  bool inner_init() override {
    const size_t input_num = _inputs.size();
    KESTO_CHECK(input_num == 34, false);
    _epsilon = _attributes->get_single_attribute("epsilon", 1e-6f);
    _head_num = _attributes->get_single_attribute<int32_t>("head_num", 1);
    _left_pad = _attributes->get_single_attribute<int32_t>("left_pad", 0);
    _right_pad = _attributes->get_single_attribute<int32_t>("right_pad", 0);
    _scale = _attributes->get_single_attribute("scale", 1.0f);
    KESTO_CHECK(_epsilon > 0 && _epsilon < 1, false);
    KESTO_CHECK(_head_num >= 1, false);
    KESTO_CHECK(_left_pad >= 0 && _right_pad >= 0, false);
    // The size of the first layer norm's scale defines the model width. It therefore has no row in
    // the table below, where the other parameters are held against it.
    _out_dim = static_cast<int32_t>(_inputs[kFf0LnS]->size());
    const int64_t D = _out_dim;
    const int64_t K = int64_t{_left_pad} + _right_pad + 1;
    struct Width {
      int32_t input;
      int64_t width;
      bool matrix;
      const char* text;
    };
    // Vectors are compared by element count and matrices by raw_width(). The text is what gets
    // reported for the first row that fails, so the order of the rows decides which message
    // appears.
    const Width widths[] = {
        {kFf0LnB, D, false, "ff0_ln_b0.size() == _out_dim"},
        {kFf0W0, 4 * D, true, "ff0_w0->raw_width() == 4 * _out_dim"},
        {kFf0B0, 4 * D, false, "ff0_b0.size() == 4 * _out_dim"},
        {kFf0W1, D, true, "ff0_w1->raw_width() == _out_dim"},
        {kFf0B1, D, false, "ff0_b1.size() == _out_dim"},
        {kSelfLnS, D, false, "self_ln_s0.size() == _out_dim"},
        {kSelfLnB, D, false, "self_ln_b0.size() == _out_dim"},
        {kSelfWQkv, 3 * D, true, "self_w_qkv->raw_width() == 3 * _out_dim"},
        {kSelfW, D, true, "self_w->raw_width() == _out_dim"},
        {kSelfB0, D, false, "self_b0_self.size() == _out_dim"},
        {kSelfB1, D, false, "self_b1_self.size() == _out_dim"},
        {kSelfWLinear, D, true, "self_w_linear->raw_width() == _out_dim"},
        {kSelfBLinear, D, false, "self_b_linear.size() == _out_dim"},
        {kConvLnS0, D, false, "conv_ln_s0.size() == _out_dim"},
        {kConvLnB0, D, false, "conv_ln_b0.size() == _out_dim"},
        {kConvW0, 2 * D, true, "conv_w0->raw_width() == 2 * _out_dim"},
        {kConvB0, 2 * D, false, "conv_b0.size() == 2 * _out_dim"},
        {kConvW1, K * D, false, "conv_w1->size() == (_left_pad + _right_pad + 1) * _out_dim"},
        {kConvB1, D, false, "conv_b1.size() == _out_dim"},
        {kConvLnS1, D, false, "conv_ln_s1.size() == _out_dim"},
        {kConvLnB1, D, false, "conv_ln_b1.size() == _out_dim"},
        {kConvW2, D, true, "conv_w2->raw_width() == _out_dim"},
        {kConvB2, D, false, "conv_b2.size() == _out_dim"},
        {kFf1LnS, D, false, "ff1_ln_s0.size() == _out_dim"},
        {kFf1LnB, D, false, "ff1_ln_b0.size() == _out_dim"},
        {kFf1W0, 4 * D, true, "ff1_w0->raw_width() == 4 * _out_dim"},
        {kFf1B0, 4 * D, false, "ff1_b0.size() == 4 * _out_dim"},
        {kFf1W1, D, true, "ff1_w1->raw_width() == _out_dim"},
        {kFf1B1, D, false, "ff1_b1.size() == _out_dim"},
        {kScale, D, false, "scale.size() == _out_dim"},
        {kBias, D, false, "bias.size() == _out_dim"},
    };
    for (const Width& w : widths) {
      const Tensor* t = _inputs[w.input];
      const int64_t got = w.matrix ? t->raw_width() : t->size();
      if (got != w.width) {
        KESTO_REPORT("%s was not true.", w.text);
        return false;
      }
    }
    // After the model's own checks: the taps of the depthwise convolution
    // are counted in int32.
    KESTO_CHECK(int64_t{_left_pad} + _right_pad < INT32_MAX, false);
    // A vector of no values (a block of width 0) has nothing to read.
    for (int32_t i = kFf0LnS; i < kInputCount; ++i) {
      const Tensor* t = _inputs[i];
      bool matrix = false;
      for (int32_t m : kMatrices) matrix = matrix || m == i;
      // Matrices are exempt because their storage is left to check_weight() below. The remaining
      // constants are read through plain float pointers in run(), so another element type or a
      // null pointer must be refused here.
      if (!matrix &&
          (t->data_type() != KestoDataType::FLOAT32 || (t->size() > 0 && t->ptr() == nullptr))) {
        KESTO_REPORT("input %d: %s was not true.", i, "a FLOAT32 constant");
        return false;
      }
    }
    const int32_t d = _out_dim;
    // The position rows may have a width of their own. It is taken from the height of self_w,
    // which projects them to the model width, and resize() holds the incoming rows to it.
    _pos_width = _inputs[kSelfW]->raw_height();
    return check_weight(_inputs[kFf0W0], d, 4 * d, "ff0_w0 is [D, 4D]") &&
           check_weight(_inputs[kFf0W1], 4 * d, d, "ff0_w1 is [4D, D]") &&
           check_weight(_inputs[kSelfWQkv], d, 3 * d, "self_w_qkv is [D, 3D]") &&
           check_weight(_inputs[kSelfW], _pos_width, d, "self_w is [E, D]") &&
           check_weight(_inputs[kSelfWLinear], d, d, "self_w_linear is [D, D]") &&
           check_weight(_inputs[kConvW0], d, 2 * d, "conv_w0 is [D, 2D]") &&
           check_weight(_inputs[kConvW2], d, d, "conv_w2 is [D, D]") &&
           check_weight(_inputs[kFf1W0], d, 4 * d, "ff1_w0 is [D, 4D]") &&
           check_weight(_inputs[kFf1W1], 4 * d, d, "ff1_w1 is [4D, D]");
  }

  // Must run after inner_init(), whose check_weight() calls describe the untransposed shapes such
  // as [D, 4D], and before resize(), which tests the flag this sets.
  bool optimizatize() override {
    for (int32_t i : kMatrices)
      if (!transpose_tensor(_inputs[i], false)) return false;
    return true;
  }

  bool resize() override {
    const Tensor* x = _inputs[kX];
    const Tensor* pos = _inputs[kPosEmb];
    // The frames and position rows must be what the products read.
    KESTO_CHECK(
        x->data_type() == KestoDataType::FLOAT32 && x->ndim() >= 1 && x->view_cols() == _out_dim,
        false);
    const int64_t T = x->view_rows();
    // More position rows than frames are accepted; run() uses the first T of them.
    KESTO_CHECK(pos->data_type() == KestoDataType::FLOAT32 && pos->ndim() >= 2 &&
                    pos->view_cols() == _pos_width && pos->view_rows() >= T,
                false);
    for (int32_t i : kMatrices)
      KESTO_CHECK_AS(_inputs[i]->_is_transpose, "weights are re-laid", false);
    // Frames, with the pads around them, are counted in int32.
    KESTO_CHECK(T + _left_pad + _right_pad <= INT32_MAX, false);
    // The workspace first: a refused size leaves the output as it was.
    if (!grow_scratch_wide(_graph, scratch_floats(T))) return false;
    return resize_to(_outputs[0], x->_shape);
  }

  bool run() override {
    const int32_t T = static_cast<int32_t>(_inputs[kX]->view_rows());
    const int32_t D = _out_dim;
    // With no frames the output is empty as well, so the workspace is not touched.
    if (T == 0) return true;
    float* p = static_cast<float*>(_graph->_workspace->ptr());
    // Hands out the next rows * cols floats and moves p past them. Nothing checks the end of the
    // workspace here: an area added or enlarged below needs the same change in scratch_floats().
    const auto take = [&p](int64_t rows, int64_t cols) {
      Mat m = make_matrix(p, static_cast<int32_t>(rows), static_cast<int32_t>(cols));
      p += rows * cols;
      return m;
    };
    const CMat x = _inputs[kX]->view<const float>();
    const Mat ln = take(T, D);
    const Mat wide = take(T, 4 * D);
    const Mat swish = take(T, 4 * D);
    const Mat x1 = take(T, D);
    const Mat qkv = take(T, 3 * D);
    const Mat pe = take(T, D);
    const Mat qu = take(T, D);
    const Mat qv = take(T, D);
    const Mat context = take(T, D);
    const Mat cs = take(T, T);
    const Mat ps = take(T, T);
    const Mat x2 = take(T, D);
    const Mat gates = take(T, 2 * D);
    const Mat padded = take(int64_t{T} + _left_pad + _right_pad, D);
    const Mat depth = take(T, D);
    const Mat x3 = take(T, D);
    const Mat x4 = take(T, D);

    // x1 = x plus half the first feed-forward result. ln, wide and swish are lent as scratch and
    // hold nothing of value afterwards, which is why the second feed-forward module can take them
    // again.
    if (!feed_forward(x, kFf0LnS, kFf0LnB, kFf0W0, kFf0B0, kFf0W1, kFf0B1, ln, wide, swish, x1))
      return false;

    norm(x1, kSelfLnS, kSelfLnB, ln);
    if (!product(ln, kSelfWQkv, qkv)) return false;
    if (!product(make_matrix<const float>(_inputs[kPosEmb]->data<const float>(), T, _pos_width),
                 kSelfW, pe))
      return false;
    // Each row of qkv holds D query, D key and D value columns. The three parts are viewed in
    // place with a row stride of 3D, not copied out.
    const CMat q = make_matrix<const float>(qkv.data(), T, D, 3 * D);
    kesto_add_bias(q, vec(kSelfB0), qu);
    kesto_add_bias(q, vec(kSelfB1), qv);
    // Integer division may leave columns over: D = 10 with 3 heads gives dk = 3, so the heads fill
    // columns 0 to 8 of the context and column 9 would keep old workspace contents without the
    // zeroing below.
    const int32_t dk = D / _head_num;
    // Columns past the last head's share, where the heads do not split the
    // width, attend to nothing.
    kesto_zero(make_matrix(context.data() + int64_t{_head_num} * dk, T, D - _head_num * dk, D));
    for (int32_t h = 0; h < _head_num; ++h) {
      const int64_t c = int64_t{h} * dk;
      const CMat k = make_matrix<const float>(qkv.data() + D + c, T, dk, 3 * D);
      const CMat v = make_matrix<const float>(qkv.data() + 2 * D + c, T, dk, 3 * D);
      // Content scores: entry [i][j] is the biased query of frame i times the key of frame j, over
      // this head's dk columns. The next product scores the same queries, with the other bias,
      // against the projected position rows.
      kesto_gemm(make_matrix<const float>(qu.data() + c, T, dk, D), false, k, true, cs, 1.0f, 0.0f,
                 nullptr);
      kesto_gemm(make_matrix<const float>(qv.data() + c, T, dk, D), false,
                 make_matrix<const float>(pe.data() + c, T, dk, D), true, ps, 1.0f, 0.0f, nullptr);
      // The relative shift: row i sees position scores of distance j - i.
      for (int32_t i = 0; i < T; ++i) {
        // Equivalent to putting a zero before each row of ps and reading the result on as one
        // sequence from offset T. For T = 4 and i = 1 the row receives ps[1][2], ps[1][3], 0,
        // ps[2][0]. The diagonal j = i takes the last column, and the entry at j = i + 1 is the
        // inserted zero.
        float* row = cs.row(i);
        for (int32_t j = 0; j < T; ++j) {
          float shifted = 0.0f;
          if (j <= i) {
            shifted = ps.row(i)[T - 1 - i + j];
          } else if (j >= i + 2) {
            // Row i + 1 exists here, since j >= i + 2 and j < T.
            shifted = ps.row(i + 1)[j - i - 2];
          }
          // The scaling covers the sum of both scores and comes before the softmax. The factor is
          // taken from the model's "scale" attribute and is not derived from dk.
          row[j] = (row[j] + shifted) * _scale;
        }
      }
      kesto_softmax(cs, cs);
      kesto_gemm(cs, false, v, false, make_matrix(context.data() + c, T, dk, D), 1.0f, 0.0f,
                 nullptr);
    }
    if (!linear(context, kSelfWLinear, kSelfBLinear, x2)) return false;
    kesto_add(x2, x1, x2);

    norm(x2, kConvLnS0, kConvLnB0, ln);
    if (!linear(ln, kConvW0, kConvB0, gates)) return false;
    // The first D columns of gates are the values and the last D the gates. The sigmoid runs in
    // place on the second half, then the product a * b goes straight into the padded rows.
    const Mat a = make_matrix(gates.data(), T, D, 2 * D);
    const Mat b = make_matrix(gates.data() + D, T, D, 2 * D);
    kesto_activation_fwd(KestoActivationType::SIGMOID, b, b);
    // The workspace still holds earlier results, so the pad rows must be cleared on each call. The
    // gated frames then fill rows _left_pad to _left_pad + T - 1, leaving zeros on both sides.
    kesto_zero(padded);
    kesto_mul(a, b, make_matrix(padded.row(_left_pad), T, D));
    const int32_t K = _left_pad + _right_pad + 1;
    const float* taps = _inputs[kConvW1]->data<const float>();
    const float* bias = _inputs[kConvB1]->data<const float>();
    // Output row t sums padded rows t to t + K - 1, which are the frames t - _left_pad to t +
    // _right_pad. With pads of 2 and 1, K is 4 and frame 5 reads frames 3 to 6. The taps are
    // stored channel by channel, K in a row.
    for (int32_t t = 0; t < T; ++t) {
      float* y = depth.row(t);
      for (int32_t c = 0; c < D; ++c) {
        float sum = 0.0f;
        for (int32_t k = 0; k < K; ++k) sum += padded.row(t + k)[c] * taps[int64_t{c} * K + k];
        y[c] = sum + bias[c];
      }
    }
    norm(depth, kConvLnS1, kConvLnB1, depth);
    // Borrows the front of the swish area, which is free between the two feed-forward modules. A
    // separate matrix is needed because swish multiplies depth by its own sigmoid, so depth must
    // survive the activation.
    const Mat sig = make_matrix(swish.data(), T, D);
    kesto_activation_fwd(KestoActivationType::SIGMOID, depth, sig);
    kesto_mul(depth, sig, depth);
    if (!linear(depth, kConvW2, kConvB2, x3)) return false;
    kesto_add(x3, x2, x3);

    if (!feed_forward(x3, kFf1LnS, kFf1LnB, kFf1W0, kFf1B0, kFf1W1, kFf1B1, ln, wide, swish, x4))
      return false;
    const Mat y = _outputs[0]->view<float>();
    // The closing norm has no residual sum around it, and the operator's own activation is applied
    // after it.
    norm(x4, kScale, kBias, make_matrix(y.data(), T, D));
    kesto_activation_fwd(_activation, y, y);
    return true;
  }

 private:
  Array<1, const float> vec(int32_t i) const { return as_vector(_inputs[i]); }

  // Floats needed by run() for T frames, one term or group of terms per area in the order they are
  // taken. The two T * T score matrices grow with the square of the frame count, so the sum is
  // formed in 128 bits and checked before it is narrowed.
  __int128 scratch_floats(__int128 T) const {
    const __int128 D = _out_dim;
    return T * D + 2 * T * 4 * D + T * D + T * 3 * D + 4 * T * D + 2 * T * T + T * D + T * 2 * D +
           (T + _left_pad + _right_pad) * D + 3 * T * D;
  }

  // Normalises row by row. The depthwise result is passed as both input and output, so this has to
  // keep working in place.
  void norm(const CMat& in, int32_t scale, int32_t shift, const Mat& out) const {
    const float* s = _inputs[scale]->data<const float>();
    const float* b = _inputs[shift]->data<const float>();
    for (int32_t r = 0; r < in.rows(); ++r)
      layer_norm_row(in.row(r), out.row(r), in.cols(), _epsilon, s, b);
  }

  // c = a · W, with W stored transposed, hence the fixed true. It overwrites c, as the factors 1
  // and 0 ask for no accumulation.
  bool product(const CMat& a, int32_t w, const Mat& c) const {
    return kesto_gemm_wrapper(a, false, _inputs[w], true, c, 1.0f, 0.0f, _graph->_gemm_context,
                              nullptr);
  }

  bool linear(const CMat& a, int32_t w, int32_t b, const Mat& c) const {
    if (!product(a, w, c)) return false;
    kesto_add_bias(c, vec(b), c);
    return true;
  }

  // out = x + 0.5 · W1(swish(W0(LN(x)))).
  bool feed_forward(const CMat& x, int32_t ln_s, int32_t ln_b, int32_t w0, int32_t b0, int32_t w1,
                    int32_t b1, const Mat& ln, const Mat& wide, const Mat& swish,
                    const Mat& out) const {
    // x is read again by the last addition, after out has been written, so out must not share
    // memory with x. ln, wide and swish are overwritten.
    norm(x, ln_s, ln_b, ln);
    if (!linear(ln, w0, b0, wide)) return false;
    kesto_activation_fwd(KestoActivationType::SIGMOID, wide, swish);
    kesto_mul(wide, swish, wide);
    if (!linear(wide, w1, b1, out)) return false;
    kesto_scale(out, out, 0.5f);
    kesto_add(out, x, out);
    return true;
  }

  float _epsilon = 1e-6f;
  int32_t _head_num = 0;
  int32_t _left_pad = 0;
  int32_t _right_pad = 0;
  // Factor on the attention scores. The half step of the feed-forward modules is a constant in
  // feed_forward() and does not depend on it.
  float _scale = 0.0f;
  int32_t _out_dim = 0;
  int32_t _pos_width = 0;
};

}  // namespace

Operator* create_conformer_encoder_op(const OperatorConfig&) { return new ConformerEncoderOp; }

}  // namespace zur_eredi::mobile
