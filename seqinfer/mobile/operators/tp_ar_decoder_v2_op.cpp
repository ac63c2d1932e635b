#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/unary_math.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"
#include "seqinfer/mobile/operators/tp_ar_stack.h"
#include "seqinfer/mobile/operators/vocoder_ops.h"

namespace zur_eredi::mobile {

namespace {

// The stochastic Tp-AR decoder: after the shared prenet and LSTM step each
// frame's latent values are drawn one after another from Gaussian mixtures,
// the first from a projection of the top layer, each later one from a small
// network over the top layer plus the embeddings of the values drawn before
// it. The operator's own generator (seeded 0, first spent on the dropout
// tables) carries on from call to call unless "with_gauss_reset" restarts it.
class TpArDecoderV2Op : public TpArStack {
 public:
  TpArDecoderV2Op() : TpArStack(__FILE__) {}

  bool inner_init() override {
    if (!read_layer_counts()) return false;
    _reference_latent_dim = _attributes->get_single_attribute<int32_t>("reference_latent_dim", 0);
    _with_gauss_reset = _attributes->get_single_attribute("with_gauss_reset", false);
    _dropout_rate = _attributes->get_single_attribute<float>("dropout_rate", 0.0f);
    if (!read_zoneout()) return false;
    const int32_t P = _prenet_layer_num, L = _lstm_layer_num, R = _reference_latent_dim;
    KESTO_CHECK(_inputs.size() == 1 + _prenet_layer_num * 2 + _lstm_layer_num * 2 +
                                      _reference_latent_dim * 2 + (_reference_latent_dim - 1) * 4,
                false);
    // Without a latent value the count above leaves out four of the inputs
    // the stacks and projection 0 are bound from.
    KESTO_CHECK(_reference_latent_dim > 0, false);
    if (!bind_prenet(1) || !bind_lstm(1 + 2 * P)) return false;
    size_t k = 1 + 2 * P + 2 * L;
    _w_projection.push_back(_inputs[k]);
    _bias_projection.push_back(as_vector(_inputs[k + 1]));
    KESTO_CHECK_AS(_w_projection[0]->raw_width() == _bias_projection[0].size(0),
                   "_w_projection[0]->raw_width() == _bias_projection[0].size()", false);
    k += 2;
    for (int32_t i = 0; i + 1 < R; ++i, k += 6) {
      _w_projection.push_back(_inputs[k]);
      _bias_projection.push_back(as_vector(_inputs[k + 1]));
      KESTO_CHECK_AS(_w_projection[i + 1]->raw_width() == _bias_projection[i + 1].size(0),
                     "_w_projection[i + 1]->raw_width() == _bias_projection[i + 1].size()", false);
      _w_mlp.push_back(_inputs[k + 2]);
      _bias_mlp.push_back(as_vector(_inputs[k + 3]));
      KESTO_CHECK_AS(_w_mlp[2 * i]->raw_width() == _bias_mlp[2 * i].size(0),
                     "_w_mlp[2 * i]->raw_width() == _bias_mlp[2 * i].size()", false);
      _w_mlp.push_back(_inputs[k + 4]);
      _bias_mlp.push_back(as_vector(_inputs[k + 5]));
      KESTO_CHECK_AS(_w_mlp[2 * i + 1]->raw_width() == _bias_mlp[2 * i + 1].size(0),
                     "_w_mlp[2 * i + 1]->raw_width() == _bias_mlp[2 * i + 1].size()", false);
    }
    // The values are read as floats; checked after the model's own checks.
    KESTO_CHECK_AS(float32_rows_and_biases(), "x, the biases and the output are FLOAT32", false);
    if (!check_stack(-1) || !check_heads()) return false;
    if (!register_states(_w_prenet[0]->raw_height())) return false;
    return build_dropout_tables(_random_engine);
  }

  bool optimizatize() override {
    bool ok = transpose_stack();
    for (Tensor* w : _w_mlp) ok = transpose_tensor(w, false) && ok;
    for (Tensor* w : _w_projection) ok = transpose_tensor(w, false) && ok;
    return ok;
  }

  bool resize() override {
    const Tensor* x = _inputs[0];
    KESTO_CHECK_AS(x->ndim() == 2, "x is [T, Dx]", false);
    if (!resize_to(_outputs[0], Shape{x->size(0), _w_prenet[0]->raw_height()})) return false;
    if (!check_stack(x->size(1))) return false;
    int64_t n = stack_floats() + 2 * int64_t{top()};
    for (const Tensor* w : _w_mlp) n += w->raw_width();
    for (const Tensor* w : _w_projection) n += w->raw_width();
    if (!grow_scratch(_graph, n)) return false;
    if (_with_gauss_reset) {
      _random_engine.seed(0);
      _normal_dist.reset();
    }
    return true;
  }

  bool run() override {
    const CMat x = _inputs[0]->view<const float>();
    const int32_t T = x.rows(), Dx = x.cols(), L = _lstm_layer_num, R = _reference_latent_dim;
    const int32_t H = top();
    float* ws = static_cast<float*>(_graph->_workspace->ptr());
    Scratch s;
    carve(ws, s);
    std::vector<Mat> hid, mix, proj;
    for (int32_t i = 0; i + 1 < R; ++i) {
      hid.push_back(make_matrix(ws, 1, _w_mlp[2 * i]->raw_width()));
      ws += _w_mlp[2 * i]->raw_width();
      mix.push_back(make_matrix(ws, 1, _w_mlp[2 * i + 1]->raw_width()));
      ws += _w_mlp[2 * i + 1]->raw_width();
    }
    for (const Tensor* w : _w_projection) {
      proj.push_back(make_matrix(ws, 1, w->raw_width()));
      ws += w->raw_width();
    }
    const Mat acc = make_matrix(ws, 1, H), sum = make_matrix(ws + H, 1, H);
    const Mat y = _outputs[0]->view<float>();
    _dropout_mask_index = 0;
    for (int32_t t = 0; t < T; ++t) {
      if (!step(s, x.row(t), Dx)) return false;
      const CMat h = s.out[L - 1];
      float* out_cur = y.row(t);
      if (!affine(h, _w_projection[0], _bias_projection[0], proj[0])) return false;
      out_cur[0] = kesto_sample_mix_gaussian(proj[0]);
      kesto_zero(acc);
      for (int32_t i = 0; i + 1 < R; ++i) {
        // Value i's embedding: a one-by-one matrix times the [1, H] weight.
        if (!affine(make_matrix<const float>(out_cur + i, 1, 1), _w_projection[i + 1],
                    _bias_projection[i + 1], proj[i + 1]))
          return false;
        kesto_add(CMat(acc), CMat(proj[i + 1]), acc);
        kesto_add(h, CMat(acc), sum);
        if (!affine(sum, _w_mlp[2 * i], _bias_mlp[2 * i], hid[i])) return false;
        kesto_activation_fwd(KestoActivationType::RELU, CMat(hid[i]), hid[i]);
        if (!affine(hid[i], _w_mlp[2 * i + 1], _bias_mlp[2 * i + 1], mix[i])) return false;
        out_cur[i + 1] = kesto_sample_mix_gaussian(mix[i]);
      }
      std::memcpy(frame_state(), out_cur, sizeof(float) * R);
    }
    kesto_activation_fwd(_activation, CMat(y), y);
    return true;
  }

  // One latent value from a row of K weights, K means and K log deviations:
  // the heaviest component (the first of equal weights, component 0 when no
  // weight is a number above the lowest float) gives mean + deviation × a
  // standard normal truncated to [−2, 2], clamped to [−1, 1]. The third
  // block is left as its exponential.
  float kesto_sample_mix_gaussian(Mat& p) {
    const int32_t K = p.cols() / 3;
    const Mat dev = make_matrix(p.data() + 2 * K, 1, K);
    kesto_exp(CMat(dev), dev);
    int32_t k = 0;
    float best = -3.4028235e38f;
    for (int32_t j = 0; j < K; ++j)
      if (p.data()[j] > best) {
        best = p.data()[j];
        k = j;
      }
    const float e = _normal_dist.truncated(_random_engine);
    const float v = p.data()[K + k] + p.data()[2 * K + k] * e;
    return std::max(std::min(v, 1.0f), -1.0f);
  }

 private:
  int32_t top() const { return hidden(_lstm_layer_num - 1); }

  // The widths the Part leaves unchecked: each frame holds R values, every
  // mixture row holds whole groups of three, and each network reads what
  // the one before it writes.
  bool check_heads() const {
    const int32_t H = top(), R = _reference_latent_dim;
    // The frame written is the frame fed back, so this holds for every step.
    KESTO_CHECK_AS(_w_prenet[0]->raw_height() == _reference_latent_dim,
                   "out_cur.size(1) == _reference_latent_dim", false);
    for (const Tensor* w : _w_projection)
      KESTO_CHECK_AS(relaid_view_holds(w), "the weights' views hold their sizes", false);
    for (const Tensor* w : _w_mlp)
      KESTO_CHECK_AS(relaid_view_holds(w), "the weights' views hold their sizes", false);
    KESTO_CHECK_AS(_w_projection[0]->raw_height() == H, "projection 0 reads the top LSTM layer",
                   false);
    KESTO_CHECK_AS(mixture_width(_w_projection[0]), "a mixture row is 3 K values, K >= 1", false);
    for (int32_t i = 0; i + 1 < R; ++i) {
      KESTO_CHECK_AS(
          _w_projection[i + 1]->raw_height() == 1 && _w_projection[i + 1]->raw_width() == H,
          "an embedding is [1, H]", false);
      KESTO_CHECK_AS(_w_mlp[2 * i]->raw_height() == H, "a network reads H values", false);
      KESTO_CHECK_AS(_w_mlp[2 * i + 1]->raw_height() == _w_mlp[2 * i]->raw_width(),
                     "a network's layers chain", false);
      KESTO_CHECK_AS(mixture_width(_w_mlp[2 * i + 1]), "a mixture row is 3 K values, K >= 1",
                     false);
    }
    return true;
  }

  static bool mixture_width(const Tensor* w) {
    return w->raw_width() >= 3 && w->raw_width() % 3 == 0;
  }

  int32_t _reference_latent_dim = 0;
  bool _with_gauss_reset = false;
  std::vector<Tensor*> _w_projection;
  std::vector<Array<1, const float>> _bias_projection;
  std::vector<Tensor*> _w_mlp;
  std::vector<Array<1, const float>> _bias_mlp;
  std::mt19937 _random_engine{0};
  PolarNormal _normal_dist;
};

}  // namespace

Operator* create_tp_ar_decoder_v2_op(const OperatorConfig&) { return new TpArDecoderV2Op; }

}  // namespace zur_eredi::mobile
