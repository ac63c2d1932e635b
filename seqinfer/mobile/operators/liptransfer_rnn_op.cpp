/*
 * Turns each row of input 0 into 400 output floats, carrying one recurrent state row from row to
 * row and call to call. Set-up sorts the inputs into weights and vectors and checks their sizes;
 * optimizatize then re-lays the matrices in the order run multiplies by. For each frame run pads
 * the features, updates the state and hands it to output_block, whose stages each fill a buffer
 * that the next one reads. The transposed convolutions are a matrix product followed by
 * kesto_col2im_nhwc, which adds the product's rows into an image.
 */
#include <cmath>
#include <cstdint>
#include <cstring>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"
#include "seqinfer/mobile/operators/vocoder_ops.h"

namespace zur_eredi::mobile {

namespace {

// The decoder's fixed layer sizes: a 5 × 5 × 128 image out of 3200 values,
// then four 3 × 3 transposed convolutions to one 20 × 20 channel.
constexpr int32_t kHidden1 = 256, kHidden2 = 3200, kSide = 20, kPixels = kSide * kSide;
constexpr int32_t kZeros = 256;
struct Deconv {
  int32_t in_side, in_c, out_side, out_c, pad, stride;
};
// Each row's output side and channels are the next row's input. The two stride-2 rows double the
// side, 5 to 10 to 20; the stride-1 rows with padding 1 keep it at 20 and only reduce the
// channels.
constexpr Deconv kDeconv[4] = {{5, 128, 10, 128, 0, 2},
                               {10, 128, 20, 64, 0, 2},
                               {20, 64, 20, 16, 1, 1},
                               {20, 16, 20, 1, 1, 1}};

float sigmoid(float v) { return 1.0f / (1.0f + std::exp(-v)); }

// Turns a sequence of feature frames into 20 × 20 lip images: a gated
// recurrent unit whose state carries over from call to call, decoded by two
// ReLU layers and four ReLU transposed convolutions. Inputs 4 to 11 belong
// to the model but take no part in the images.
class LiptransferRnnOp : public Operator {
 public:
  bool inner_init() override {
    const size_t input_num = _inputs.size();
    KESTO_CHECK(input_num == 24u, false);
    KESTO_CHECK(_outputs.size() == 1u, false);
    KESTO_CHECK(_activation == KestoActivationType::NO_ACTIVATION_TYPE, false);
    for (int i = 1; i < 24; ++i) {
      if (is_weight(i))
        _w[i] = _inputs[i];
      else
        _v[i] = as_vector(_inputs[i]);
    }
    // Must come before add_state, since the state's width is read from input 3.
    if (!check_sizes()) return false;
    const bool ret =
        add_state(Shape{_graph->_rnn_batch, state_width()}, false, KestoDataType::FLOAT32);
    KESTO_CHECK(ret, false);
    return true;
  }

  bool optimizatize() override {
    // run reads input 3's buffer directly in the re-laid order, so its recurrent products depend
    // on this step.
    for (int i : {1, 3, 10, 12, 14})
      if (!transpose_tensor(_w[i], false)) return false;
    return true;
  }

  // The frame width is known only per call: the unit's input holds a frame
  // and at most 256 zeros after it.
  bool resize() override {
    const Tensor* x = _inputs[0];
    KESTO_CHECK_AS(x->ndim() >= 1 && x->data_type() == KestoDataType::FLOAT32,
                   "x holds float frames", false);
    const int32_t P = _w[1]->raw_height(), Dx = x->size(x->ndim() - 1);
    // run copies the P - D_x padding values from a block of 256 zeros. With P = 300, frames of 80
    // need 220 zeros and pass; frames of 40 would need 260 and are refused.
    KESTO_CHECK_AS(Dx <= P && P - Dx <= kZeros, "P >= D_x && P - D_x <= 256", false);
    return true;
  }

  bool run() override {
    const CMat x = _inputs[0]->view<const float>();
    const int32_t T = static_cast<int32_t>(x.rows()), Dx = x.cols();
    const int32_t H = state_width(), K = _w[1]->raw_width(), P = _w[1]->raw_height();
    // The output is sized here, not in resize, and before its data pointer is taken below.
    if (!resize_to(_outputs[0], Shape{T, kSide, kSide, 1})) return false;
    // This sum must cover each take() below, as take() checks no bound. 5H is a_rz (2H), a_n, q
    // and h_new. The four convolutions add 192800 floats, less the 400 of the last image.
    int64_t floats = 5 * int64_t{H} + K + P + kZeros + kHidden1 + kHidden2;
    for (const Deconv& d : kDeconv)
      floats +=
          int64_t{d.in_side} * d.in_side * 9 * d.out_c + int64_t{d.out_side} * d.out_side * d.out_c;
    floats -= kPixels;  // the last image is the output frame
    if (!grow_scratch(_graph, floats)) return false;
    float* ws = static_cast<float*>(_graph->_workspace->ptr());
    const auto take = [&](int32_t rows, int32_t cols) {
      const Mat m = make_matrix(ws, rows, cols);
      ws += int64_t{rows} * cols;
      return m;
    };
    const Mat g = take(1, K), a_rz = take(1, 2 * H), a_n = take(1, H), q = take(1, H);
    float* zeros = ws;
    ws += kZeros;
    std::memset(zeros, 0, sizeof(float) * kZeros);
    const Mat u = take(1, P), h_new = take(1, H);
    Buffers b;
    b.f1 = take(1, kHidden1);
    b.f2 = take(1, kHidden2);
    for (int k = 0; k < 4; ++k) {
      const Deconv& d = kDeconv[k];
      b.cols[k] = take(d.in_side * d.in_side, 9 * d.out_c);
      if (k < 3) b.image[k] = take(d.out_side * d.out_side, d.out_c);
    }
    float* h = _states[0]->data<float>();
    const CMat h_row = make_matrix<const float>(h, 1, H);
    const float* w3 = _w[3]->data<const float>();  // re-laid: row j holds output j's factors
    // The recurrent weights are split because the candidate's product needs the state already
    // scaled by the reset gate: rows 0 to 2H - 1 serve the reset and update gates, the next H rows
    // the candidate.
    const CMat w3_rz = make_matrix(w3, 2 * H, H), w3_n = make_matrix(w3 + 2 * int64_t{H} * H, H, H);
    float* y = _outputs[0]->data<float>();
    for (int32_t t = 0; t < T; ++t) {
      std::memcpy(u.data(), x.row(t), sizeof(float) * Dx);
      std::memcpy(u.data() + Dx, zeros, sizeof(float) * (P - Dx));
      const bool ret = kesto_gemm_wrapper(CMat(u), false, _w[1], true, g, 1.0f, 0.0f,
                                          _graph->_gemm_context, nullptr);
      KESTO_CHECK(ret, false);
      // g is K wide to take the whole product, but only its first 3H columns are used: H each for
      // the reset gate, the update gate and the candidate.
      const Mat gates = make_matrix(g.data(), 1, 3 * H);
      kesto_add_bias(CMat(gates), _v[2], gates);
      kesto_gemm(h_row, false, w3_rz, true, a_rz, 1.0f, 0.0f, nullptr);
      for (int32_t i = 0; i < H; ++i) q.data()[i] = sigmoid(g.data()[i] + a_rz.data()[i]) * h[i];
      kesto_gemm(CMat(q), false, w3_n, true, a_n, 1.0f, 0.0f, nullptr);
      for (int32_t i = 0; i < H; ++i) {
        const float z = sigmoid(g.data()[H + i] + a_rz.data()[H + i]);
        const float n = std::tanh(g.data()[2 * H + i] + a_n.data()[i]);
        // The update gate z weighs the old state, not the new one: z = 0.75, h = 0.4 and n = -0.4
        // give 0.3 - 0.1 = 0.2.
        h_new.data()[i] = z * h[i] + (1.0f - z) * n;
      }
      // h_row views this same memory, so the next frame's gates see the new state.
      std::memcpy(h, h_new.data(), sizeof(float) * H);
      // The last convolution writes straight into frame t of the output, so no copy follows.
      b.image[3] = make_matrix(y + int64_t{t} * kPixels, kPixels, 1);
      if (!output_block(h_new, b)) return false;
    }
    return true;
  }

 private:
  struct Buffers {
    Mat f1, f2, cols[4], image[4];
  };

  static bool is_weight(int i) { return i == 1 || i == 3 || (i >= 4 && i % 2 == 0); }
  int32_t state_width() const { return _w[3]->raw_height(); }

  // What the decoder's fixed geometry and the unit's gate blocks need; the
  // unused inputs may be anything input 10's transpose takes.
  bool check_sizes() const {
    for (int i : {1, 3, 12, 14})
      KESTO_CHECK_AS(relaid_view_holds(_w[i]), "the weights' views hold their sizes", false);
    // Inputs 1, 12 and 14 are not listed: they go to kesto_gemm_wrapper as tensors, while those
    // that run uses from this list are read as plain floats.
    for (int i : {2, 3, 13, 15, 16, 17, 18, 19, 20, 21, 22, 23})
      KESTO_CHECK_AS(_inputs[i]->data_type() == KestoDataType::FLOAT32,
                     "the biases, the recurrent weights and the filters are FLOAT32", false);
    // The gates read the first 3H columns of inputs 1 and 3 and the first 3H
    // values of input 2: only fewer would be read past.
    const int32_t H = _w[3]->raw_height();
    KESTO_CHECK_AS(H > 0 && _w[3]->raw_width() >= 3 * H, "input 3 is [H, 3H]", false);
    KESTO_CHECK_AS(_w[1]->raw_width() >= 3 * H && _v[2].size(0) >= 3 * H,
                   "input 1 is [P, 3H] and input 2 holds 3H values", false);
    KESTO_CHECK_AS(
        _w[12]->raw_height() == H && _w[12]->raw_width() == kHidden1 && _v[13].size(0) == kHidden1,
        "input 12 is [H, 256] and input 13 holds 256 values", false);
    KESTO_CHECK_AS(_w[14]->raw_height() == kHidden1 && _w[14]->raw_width() == kHidden2 &&
                       _v[15].size(0) == kHidden2,
                   "input 14 is [256, 3200] and input 15 holds 3200 values", false);
    // For the first convolution this asks for 9 × 128 × 128 = 147456 filter values and 128 biases,
    // for the last for 9 × 1 × 16 = 144 and one.
    for (int k = 0; k < 4; ++k) {
      const Deconv& d = kDeconv[k];
      KESTO_CHECK_AS(_w[16 + 2 * k]->size() == int64_t{9} * d.out_c * d.in_c &&
                         _v[17 + 2 * k].size(0) == d.out_c,
                     "each filter is [3, 3, C_out, C_in] with C_out biases", false);
    }
    return true;
  }

  // One frame from the new state: two ReLU layers, then per transposed
  // convolution the columns X × Fᵀ scattered into its image, bias and ReLU.
  bool output_block(const Mat& h_new, Buffers& b) {
    // The || order matters: the second product's argument adds the bias and ReLU to f1 in place,
    // after the first product has filled it.
    if (!kesto_gemm_wrapper(CMat(h_new), false, _w[12], true, b.f1, 1.0f, 0.0f,
                            _graph->_gemm_context, nullptr) ||
        !kesto_gemm_wrapper(CMat(relu_bias(b.f1, _v[13])), false, _w[14], true, b.f2, 1.0f, 0.0f,
                            _graph->_gemm_context, nullptr))
      return false;
    relu_bias(b.f2, _v[15]);
    // The 3200 values are reread without a copy as 25 pixels of 128 channels, one pixel per row.
    CMat in = make_matrix<const float>(b.f2.data(), 25, 128);
    for (int k = 0; k < 4; ++k) {
      const Deconv& d = kDeconv[k];
      const CMat filter = make_matrix(_w[16 + 2 * k]->data<const float>(), 9 * d.out_c, d.in_c);
      // Each input pixel yields one row of 9 × C_out values, its contribution to a 3 × 3 patch of
      // the output image.
      kesto_gemm(in, false, filter, true, b.cols[k], 1.0f, 0.0f, nullptr);
      const Array<4, float> image(b.image[k].data(), {1, d.out_side, d.out_side, d.out_c});
      kesto_col2im_nhwc(CMat(b.cols[k]), image, d.pad, d.pad, d.stride, d.stride);
      in = relu_bias(b.image[k], _v[17 + 2 * k]);
    }
    return true;
  }

  // Works in place and returns the same view, so that a call can stand as the next product's
  // input.
  static Mat relu_bias(const Mat& m, const CVec& bias) {
    kesto_add_bias(CMat(m), bias, m);
    kesto_activation_fwd(KestoActivationType::RELU, CMat(m), m);
    return m;
  }

  // Both arrays are indexed by input number; an input fills its slot in one of them, and slot 0
  // stays empty in both.
  Tensor* _w[24] = {};
  CVec _v[24];
};

}  // namespace

// Row y * in_w + x of col holds a 3 × 3 patch of C-channel pixels. Overlapping patches add up,
// which is why the image is cleared first.
void kesto_col2im_nhwc(const Array<2, const float>& col, const Array<4, float>& image,
                       int32_t pad_h, int32_t pad_w, int32_t stride_h, int32_t stride_w) {
  const int32_t Ho = image.size(1), Wo = image.size(2), C = image.size(3);
  float* out = image.data();
  std::memset(out, 0, sizeof(float) * int64_t{image.size(0)} * Ho * Wo * C);
  // Recovers the input side from the output's: 10 with padding 0 and stride 2 gives 8 / 2 + 1 = 5,
  // and 20 with padding 1 and stride 1 gives 20. col must have in_h * in_w rows.
  const int32_t in_h = (Ho + pad_h - 2) / stride_h + 1, in_w = (Wo + pad_w - 2) / stride_w + 1;
  for (int32_t y = 0; y < in_h; ++y)
    for (int32_t x = 0; x < in_w; ++x) {
      const float* row = col.row(int64_t{y} * in_w + x);
      for (int32_t i = 0; i < 3; ++i) {
        const int32_t oy = y * stride_h - pad_h + i;
        // Patches may hang over the edge: at side 10, input row 4 covers output rows 8, 9 and 10,
        // and the last is dropped. With padding 1, input row 0 starts at -1.
        if (oy < 0 || oy >= Ho) continue;
        for (int32_t j = 0; j < 3; ++j) {
          const int32_t ox = x * stride_w - pad_w + j;
          if (ox < 0 || ox >= Wo) continue;
          float* px = out + (int64_t{oy} * Wo + ox) * C;
          const float* block = row + (i * 3 + j) * C;
          for (int32_t c = 0; c < C; ++c) px[c] += block[c];
        }
      }
    }
}

Operator* create_liptransfer_rnn_op(const OperatorConfig&) { return new LiptransferRnnOp; }

}  // namespace zur_eredi::mobile
