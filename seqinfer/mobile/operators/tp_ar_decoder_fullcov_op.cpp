#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/array_ops.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"
#include "seqinfer/mobile/operators/tp_ar_stack.h"
#include "seqinfer/mobile/operators/vocoder_ops.h"

namespace zur_eredi::mobile {

namespace {

// Outputs [a·k, a·k + a) of a network's last layer: ReLU hidden layers
// through the graph's products, then only block k of the last (FLOAT32,
// re-laid) weight. False when a hidden product failed.
bool kesto_mlp_part(int32_t a, int32_t k, const CMat& in, const std::vector<Tensor*>& w,
                    const std::vector<CVec>& b, const std::vector<Mat>& hidden, const Mat& out,
                    Graph* graph) {
  CMat v = in;
  const size_t n = w.size();
  for (size_t i = 0; i + 1 < n; ++i) {
    if (!kesto_gemm_wrapper(v, false, w[i], true, hidden[i], 1.0f, 0.0f, graph->_gemm_context,
                            nullptr))
      return false;
    kesto_add_bias(CMat(hidden[i]), b[i], hidden[i]);
    kesto_activation_fwd(KestoActivationType::RELU, CMat(hidden[i]), hidden[i]);
    v = hidden[i];
  }
  const int32_t height = w[n - 1]->raw_height();
  // Re-laid, row j of the weight holds the inputs' factors of output j.
  const CMat rows =
      make_matrix<const float>(w[n - 1]->data<const float>() + int64_t{a} * k * height, a, height);
  kesto_gemm(v, false, rows, true, out, 1.0f, 0.0f, nullptr);
  kesto_add_bias(CMat(out), make_vector(b[n - 1].data() + int64_t{a} * k, a), out);
  return true;
}

// The Tp-AR decoder whose frame is a latent vector drawn from the heaviest
// component of a full-covariance Gaussian mixture: mean + U⁻¹·n, U the
// upper factor of the component's precision and n truncated normal noise
// drawn once at set-up, a column per step, carried on across calls.
class TpArDecoderFullcovOp : public TpArStack {
 public:
  TpArDecoderFullcovOp() : TpArStack(__FILE__) {}

  bool inner_init() override {
    if (!read_layer_counts()) return false;
    _dropout_rate = _attributes->get_single_attribute<float>("dropout_rate", 0.0f);
    if (!read_zoneout()) return false;
    _mlp_pi_layer_num = _attributes->get_single_attribute<int32_t>("mlp_pi_layer_num", 0);
    _mlp_mu_layer_num = _attributes->get_single_attribute<int32_t>("mlp_mu_layer_num", 0);
    _mlp_cov_layer_num = _attributes->get_single_attribute<int32_t>("mlp_cov_layer_num", 0);
    KESTO_CHECK(_mlp_pi_layer_num > 0, false);
    KESTO_CHECK(_mlp_mu_layer_num >= 2, false);
    KESTO_CHECK(_mlp_cov_layer_num >= 2, false);
    _latent_dim = _attributes->get_single_attribute<int32_t>("latent_dim", 0);
    KESTO_CHECK(_latent_dim > 0, false);
    _gauss_mix = _attributes->get_single_attribute<int32_t>("gauss_mix", 0);
    KESTO_CHECK(_gauss_mix > 0, false);
    KESTO_CHECK(_inputs.size() == 1 + _prenet_layer_num * 2 + _lstm_layer_num * 2 +
                                      _mlp_pi_layer_num * 2 + _mlp_mu_layer_num * 2 +
                                      _mlp_cov_layer_num * 2,
                false);
    const int32_t P = _prenet_layer_num, L = _lstm_layer_num;
    if (!bind_prenet(1) || !bind_lstm(1 + 2 * P)) return false;
    size_t k = 1 + 2 * P + 2 * L;
    if (!bind_net(k, _mlp_pi_layer_num, _mlp_w_pi, _mlp_bias_pi,
                  "_mlp_w_pi[i]->raw_width() == _mlp_bias_pi[i].size()") ||
        !bind_net(k, _mlp_mu_layer_num, _mlp_w_mu, _mlp_bias_mu,
                  "_mlp_w_mu[i]->raw_width() == _mlp_bias_mu[i].size()") ||
        !bind_net(k, _mlp_cov_layer_num, _mlp_w_cov, _mlp_bias_cov,
                  "_mlp_w_cov[i]->raw_width() == _mlp_bias_cov[i].size()"))
      return false;
    // The values are read as floats; checked after the model's own checks.
    KESTO_CHECK_AS(float32_rows_and_biases(), "x, the biases and the output are FLOAT32", false);
    if (!check_stack(-1) || !check_networks()) return false;
    if (!register_states(_latent_dim)) return false;
    std::mt19937 gen(0);
    if (!build_dropout_tables(gen)) return false;
    // The same generator goes on to the noise, row after row of [h, 1000].
    const int64_t count = int64_t{_latent_dim} * _dropout_mask_num;
    _noise_buffer = std::make_shared<Buffer>(sizeof(float) * count);
    KESTO_CHECK_AS(_noise_buffer->commit(), "the noise table is allocated", false);
    float* noise = static_cast<float*>(_noise_buffer->ptr());
    PolarNormal normal;
    for (int64_t i = 0; i < count; ++i) noise[i] = normal.truncated(gen);
    _noise = make_matrix(noise, _latent_dim, _dropout_mask_num);
    return true;
  }

  bool optimizatize() override {
    bool ok = transpose_stack();
    for (auto* net : {&_mlp_w_pi, &_mlp_w_mu, &_mlp_w_cov})
      for (Tensor* w : *net) ok = transpose_tensor(w, false) && ok;
    return ok;
  }

  bool resize() override {
    const Tensor* x = _inputs[0];
    KESTO_CHECK_AS(x->ndim() == 2, "x is [T, Dx]", false);
    if (!resize_to(_outputs[0], Shape{x->size(0), _latent_dim})) return false;
    if (!check_stack(x->size(1))) return false;
    const int64_t h = _latent_dim;
    int64_t n = stack_floats() + 1 + 3 * h + 2 * h * h + cov_width();
    for (const Tensor* w : _mlp_w_pi) n += w->raw_width();
    for (size_t i = 0; i + 1 < _mlp_w_mu.size(); ++i) n += _mlp_w_mu[i]->raw_width();
    for (size_t i = 0; i + 1 < _mlp_w_cov.size(); ++i) n += _mlp_w_cov[i]->raw_width();
    return grow_scratch(_graph, n);
  }

  bool run() override {
    const CMat x = _inputs[0]->view<const float>();
    const int32_t T = x.rows(), Dx = x.cols(), L = _lstm_layer_num, h = _latent_dim,
                  c = static_cast<int32_t>(cov_width());
    float* ws = static_cast<float*>(_graph->_workspace->ptr());
    Scratch s;
    carve(ws, s);
    const auto carve_net = [&](const std::vector<Tensor*>& w, size_t layers) {
      std::vector<Mat> out;
      for (size_t i = 0; i < layers; ++i) {
        out.push_back(make_matrix(ws, 1, w[i]->raw_width()));
        ws += w[i]->raw_width();
      }
      return out;
    };
    const std::vector<Mat> pi = carve_net(_mlp_w_pi, _mlp_w_pi.size());
    float* chosen = ws++;  // the chosen component, as a float index
    const std::vector<Mat> mu_hidden = carve_net(_mlp_w_mu, _mlp_w_mu.size() - 1);
    const Mat mean = make_matrix(ws, 1, h);
    ws += h;
    const std::vector<Mat> cov_hidden = carve_net(_mlp_w_cov, _mlp_w_cov.size() - 1);
    const Mat par = make_matrix(ws, 1, c);
    ws += c;
    const Mat U = make_matrix(ws, h, h), V = make_matrix(ws + int64_t{h} * h, h, h);
    const Mat z = make_matrix(ws + 2 * int64_t{h} * h, h, 1);
    const Mat n = make_matrix(ws + 2 * int64_t{h} * h + h, h, 1);
    const Mat y = _outputs[0]->view<float>();
    _dropout_mask_index = 0;
    for (int32_t t = 0; t < T; ++t) {
      if (!step(s, x.row(t), Dx)) return false;
      const CMat top = s.out[L - 1];
      CMat v = top;
      for (size_t i = 0; i < pi.size(); ++i) {
        if (!affine(v, _mlp_w_pi[i], _mlp_bias_pi[i], pi[i])) return false;
        if (i + 1 < pi.size()) kesto_activation_fwd(KestoActivationType::RELU, CMat(pi[i]), pi[i]);
        v = pi[i];
      }
      // The first of equal largest weights; component 0 when the first is not a number.
      kesto_argmax(CMat(pi.back()), 0, make_vector(chosen, 1));
      const int32_t k = static_cast<int32_t>(*chosen);
      if (!kesto_mlp_part(h, k, top, _mlp_w_mu, _mlp_bias_mu, mu_hidden, mean, _graph) ||
          !kesto_mlp_part(c, k, top, _mlp_w_cov, _mlp_bias_cov, cov_hidden, par, _graph))
        return false;
      upper_factor(par.data(), U);
      invert_upper(U, V);
      if (_noise_index >= _dropout_mask_num) _noise_index = 0;
      for (int32_t j = 0; j < h; ++j) n.data()[j] = _noise.row(j)[_noise_index];
      ++_noise_index;
      kesto_gemm(CMat(V), false, CMat(n), false, z, 1.0f, 0.0f, nullptr);
      float* out = y.row(t);
      for (int32_t j = 0; j < h; ++j)
        out[j] = std::max(std::min(z.data()[j] + mean.data()[j], 1.0f), -1.0f);
      std::memcpy(frame_state(), out, sizeof(float) * h);
    }
    kesto_activation_fwd(_activation, CMat(y), y);
    return true;
  }

 private:
  // Once the covariance network is checked, G·c is a weight's width, so c fits 32 bits.
  int64_t cov_width() const { return int64_t{_latent_dim} * (_latent_dim + 1) / 2; }

  bool bind_net(size_t& k, int32_t layers, std::vector<Tensor*>& w, std::vector<CVec>& b,
                const char* text) {
    for (int32_t i = 0; i < layers; ++i, k += 2) {
      w.push_back(_inputs[k]);
      b.push_back(as_vector(_inputs[k + 1]));
      KESTO_CHECK_AS(w[i]->raw_width() == b[i].size(0), text, false);
    }
    return true;
  }

  // What the Part leaves unchecked: each network starts at the top LSTM
  // layer and chains; the last layers are G, G·h and G·c wide, so every
  // chosen component's block lies inside them; the frame fed back is h wide.
  bool check_networks() const {
    const int32_t H = hidden(_lstm_layer_num - 1);
    const int64_t G = _gauss_mix, h = _latent_dim, c = cov_width();
    const auto chain = [&](const std::vector<Tensor*>& w, int64_t last, const char* text) {
      for (const Tensor* t : w)
        KESTO_CHECK_AS(relaid_view_holds(t), "the weights' views hold their sizes", false);
      KESTO_CHECK_AS(w[0]->raw_height() == H, "every network reads the top LSTM layer", false);
      for (size_t i = 1; i < w.size(); ++i)
        KESTO_CHECK_AS(w[i]->raw_height() == w[i - 1]->raw_width(), "a network's layers chain",
                       false);
      KESTO_CHECK_AS(w.back()->raw_width() == last, text, false);
      return true;
    };
    if (!chain(_mlp_w_pi, G, "the weight network gives G values") ||
        !chain(_mlp_w_mu, G * h, "the mean network gives G h values") ||
        !chain(_mlp_w_cov, G * c, "the covariance network gives G c values"))
      return false;
    // Only one block of these is multiplied, straight from their floats.
    KESTO_CHECK_AS(_mlp_w_mu.back()->data_type() == KestoDataType::FLOAT32 &&
                       _mlp_w_cov.back()->data_type() == KestoDataType::FLOAT32,
                   "the last mean and covariance layers are FLOAT32", false);
    KESTO_CHECK_AS(_w_prenet[0]->raw_height() == _latent_dim, "the prenet reads one frame", false);
    return true;
  }

  // exp(p[i]) on the diagonal, then p[h], p[h + 1], ... above it row by row.
  void upper_factor(const float* p, const Mat& U) const {
    const int32_t h = _latent_dim;
    kesto_zero(U);
    for (int32_t i = 0; i < h; ++i) U.row(i)[i] = std::exp(p[i]);
    int32_t q = h;
    for (int32_t i = 0; i < h; ++i)
      for (int32_t j = i + 1; j < h; ++j) U.row(i)[j] = p[q++];
  }

  // Back substitution, column by column, sums in ascending order.
  void invert_upper(const Mat& U, const Mat& V) const {
    const int32_t h = _latent_dim;
    for (int32_t i = 0; i < h; ++i)
      for (int32_t w = h - 1; w >= 0; --w) {
        if (w > i) {
          V.row(w)[i] = 0.0f;
        } else if (w == i) {
          V.row(i)[i] = 1.0f / U.row(i)[i];
        } else {
          float S = 0.0f;
          for (int32_t k = w + 1; k <= i; ++k) S += U.row(w)[k] * V.row(k)[i];
          V.row(w)[i] = (-1.0f / U.row(w)[w]) * S;
        }
      }
  }

  int32_t _mlp_pi_layer_num = 0, _mlp_mu_layer_num = 0, _mlp_cov_layer_num = 0;
  int32_t _latent_dim = 0, _gauss_mix = 0;
  std::vector<Tensor*> _mlp_w_pi;
  std::vector<CVec> _mlp_bias_pi;
  std::vector<Tensor*> _mlp_w_mu;
  std::vector<CVec> _mlp_bias_mu;
  std::vector<Tensor*> _mlp_w_cov;
  std::vector<CVec> _mlp_bias_cov;
  std::shared_ptr<Buffer> _noise_buffer;
  Mat _noise;
  int32_t _noise_index = 0;
};

}  // namespace

Operator* create_tp_ar_decoder_fullcov_op(const OperatorConfig&) {
  return new TpArDecoderFullcovOp;
}

}  // namespace zur_eredi::mobile
