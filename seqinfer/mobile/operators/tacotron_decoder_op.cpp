#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/graph/tacotron_graph.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/mobile/operators/decoder_ops.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/output_checks.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"
#include "seqinfer/mobile/operators/tacotron_ops.h"
#include "seqinfer/mobile/operators/tacotron_steps.h"
#include "seqinfer/mobile/operators/tacotron_tables.h"

namespace zur_eredi::mobile {
namespace {

using namespace tacotron;

constexpr int32_t kMaskRows = 10000;
constexpr float kEpsilon = 1.1920929e-7f;

// The largest of the first three stop values, as many as there are.
float stop_of(const float* stop, int32_t S) {
  return std::max(std::numeric_limits<float>::lowest(), *std::max_element(stop, stop + std::min(S, 3)));
}

// The whole-utterance decoder of a synthesis model: from the encoder memory
// it makes spectrogram frames, U a step, until the stop projection fires or
// the step limit is reached. A step runs a prenet whose dropout stays on
// (masks fixed per step index), zoneout LSTM layers, location-sensitive
// attention over the cumulative alignment, and the frame and stop
// projections.
//
// The first form has one location convolution, clamps its frames and feeds
// the step's last frame to the next prenet; the second ("v2") has parallel
// convolutions of their own widths, an inverse temperature on the energies,
// unclamped frames, and feeds back the whole step.
class TacotronDecoderOp : public Operator {
 public:
  explicit TacotronDecoderOp(bool v2) : _v2(v2), _max_step(v2 ? 2000 : 3000) {}

  bool inner_init() override {
    _prenet_layer_num = _attributes->get_single_attribute<int32_t>("prenet_layer_num", 0);
    KESTO_CHECK(_prenet_layer_num > 0, false);
    _lstm_layer_num = _attributes->get_single_attribute<int32_t>("lstm_layer_num", 0);
    KESTO_CHECK(_lstm_layer_num > 0, false);
    if (!(_v2 ? read_v2_attributes() : read_attributes())) return false;
    _unfold_factor = _attributes->get_single_attribute<int32_t>("unfold_factor", 3);
    KESTO_CHECK(_unfold_factor >= 1, false);
    if (_v2) _inv_temperature = _attributes->get_single_attribute<float>("inv_temperature", 1.0f);
    _rnn_batch = _graph->_rnn_batch;
    KESTO_CHECK(_rnn_batch == 1, false);
    const int32_t P = _prenet_layer_num, L = _lstm_layer_num;
    for (int32_t i = 0; i < L; ++i) {
      const Tensor* wr = wr_cifo(i);
      KESTO_CHECK_AS(wr->ndim() == 2, "wr_cifo_vec[i] is 2-D", false);
      bool ret = add_state(Shape{1, wr->raw_height()}, false, KestoDataType::FLOAT32);
      KESTO_CHECK(ret, false);
      ret = add_state(Shape{1, wr->raw_width() / 4}, false, KestoDataType::FLOAT32);
      KESTO_CHECK(ret, false);
    }
    for (int32_t i = 0; i < P; ++i) {
      KESTO_CHECK_AS(w_prenet(i)->ndim() == 2 && w_prenet(i)->raw_width() == b_prenet(i)->size(),
                     _v2 ? "w_prenet_vec[i]->raw_width() == b_prenet_vec[i]->size()"
                         : "w_prenet_vec[i]->size(1) == b_prenet_vec[i]->size()",
                     false);
    }
    for (int32_t i = 0; i < L; ++i)
      KESTO_CHECK_AS(wx_cifo(i)->ndim() == 2 && wx_cifo(i)->raw_width() == b_cifo(i)->size(),
                     _v2 ? "wx_cifo_vec[i]->raw_width() == b_cifo_vec[i]->size()"
                         : "wx_cifo_vec[i]->size(1) == b_cifo_vec[i]->size()",
                     false);
    if (_v2) {
      for (int32_t i = 0; i < _attention_conv1d_num; ++i)
        KESTO_CHECK_AS(conv_w(i)->ndim() == 2 && conv_w(i)->raw_width() == conv_b(i)->size(),
                       "w_k_conv1d_vec[i]->raw_width() == b_k_conv1d_vec[i]->size()", false);
      KESTO_CHECK_AS(in(kWFrame)->ndim() == 2 && in(kWFrame)->raw_width() == in(kBFrame)->size(),
                     "w_frame->raw_width() == b_frame->size()", false);
      KESTO_CHECK_AS(in(kWStop)->ndim() == 2 && in(kWStop)->raw_width() == in(kBStop)->size(),
                     "w_stop->raw_width() == b_stop->size()", false);
    }
    if (!check_widths()) return false;
    // In v2 a rate of 1 (the attribute's default) would keep nothing and
    // scale by infinity: such a model means no dropout. The first form
    // refuses rates of 1 and more.
    _dropout = !_v2 || std::fabs(_dropout_rate - 1.0f) > kEpsilon;
    if (_dropout) {
      std::mt19937 gen(0);
      for (int32_t i = 0; i < P; ++i)
        _dropout_masks.push_back(dropout_mask_table(gen, kMaskRows, b_prenet(i)->size(), _dropout_rate));
    }
    return true;
  }

  bool optimizatize() override {
    const int32_t P = _prenet_layer_num, L = _lstm_layer_num;
    for (int32_t i = 0; i < P; ++i)
      if (!relay(w_prenet(i), "transpose_tensor(w_prenet_vec[i])")) return false;
    for (int32_t i = 0; i < L; ++i)
      if (!relay(wx_cifo(i), "transpose_tensor( wx_cifo_vec[i])") ||
          !relay(wr_cifo(i), "transpose_tensor(wr_cifo_vec[i])"))
        return false;
    if (!relay(w_q(), "transpose_tensor(w_q)")) return false;
    for (int32_t i = 0; i < _attention_conv1d_num; ++i)
      if (!relay(conv_w(i), _v2 ? "transpose_tensor(w_k_conv1d_vec[i])" : "transpose_tensor(w_k_conv1d)"))
        return false;
    return relay(in(kWK), "transpose_tensor(w_k)") && relay(w_v(), "transpose_tensor(w_v)") &&
           relay(in(kWFrame), "transpose_tensor(w_frame)") && relay(in(kWStop), "transpose_tensor(w_stop)");
  }

  bool resize() override {
    for (const Tensor* w : matrices()) KESTO_CHECK_AS(w->_is_transpose, "weights are re-laid", false);
    const Tensor* memory = _inputs[0];
    // Attention needs encoder frames of the width the weights read.
    KESTO_CHECK_AS(memory->data_type() == KestoDataType::FLOAT32 && memory->ndim() == 2 &&
                       memory->size(0) >= 1 && memory->size(1) == _memory_width,
                   "encoder memory is [T >= 1, E]", false);
    const int32_t W = in(kWFrame)->raw_width(), T = memory->size(0);
    if (!resize_to(_outputs[0], Shape{_max_step, W})) return false;
    _pad_left.clear();
    _pad_right.clear();
    for (int32_t K : _kernels) {
      const int32_t pad = K + (T - 1) * _conv_stride - T;
      _pad_left.push_back(pad / 2);
      _pad_right.push_back(pad - pad / 2);
    }
    return grow_scratch(_graph, scratch_floats(T));
  }

  bool run() override {
    const int32_t P = _prenet_layer_num, L = _lstm_layer_num, U = _unfold_factor;
    const CMat memory = _inputs[0]->view<const float>();
    const int32_t T = memory.rows(), E = memory.cols();
    const int32_t W = in(kWFrame)->raw_width(), N = W / U, A = _attention_width;
    const int32_t S = in(kWStop)->raw_width(), H = last_hidden(), X = w_prenet(0)->raw_height();
    Carve w{static_cast<float*>(_graph->_workspace->ptr())};
    const Mat x0 = w.take(1, X);
    std::vector<Mat> prenet;
    for (int32_t i = 0; i < P; ++i) prenet.push_back(w.take(1, b_prenet(i)->size()));
    const int32_t prenet_out = prenet.back().cols();
    const Mat lstm_in = w.take(1, prenet_out + E);
    std::vector<Mat> gates, hidden;
    for (int32_t i = 0; i < L; ++i) {
      gates.push_back(w.take(1, wx_cifo(i)->raw_width()));
      hidden.push_back(w.take(1, gates.back().cols() / 4));
    }
    const Mat q = w.take(1, A), cumulative = w.take(1, T), features = w.take(T, _location_dim);
    std::vector<std::pair<Mat, Mat>> windows;
    for (int32_t i = 0; i < _attention_conv1d_num; ++i) {
      const Mat padded = w.take(1, T + _pad_left[i] + _pad_right[i]);
      windows.emplace_back(padded, w.take(T, _kernels[i]));
    }
    const Mat energies_in = w.take(T, A), processed = w.take(T, A), alignment = w.take(1, T);
    const Mat context = w.take(1, E), projection = w.take(1, H + E), stop = w.take(1, S);
    std::fill(x0.data(), x0.data() + X, 0.0f);
    std::fill(cumulative.data(), cumulative.data() + T, 0.0f);
    std::fill(context.data(), context.data() + E, 0.0f);
    if (!product(_graph, memory, w_v(), processed)) return false;
    const Mat out = _outputs[0]->view<float>();
    const float keep_scale = 1.0f / (1.0f - _dropout_rate);
    float m_prev = std::numeric_limits<float>::lowest();
    int32_t t = 0;
    for (; m_prev < _stop_threshold && t < _max_step; ++t) {
      // The next prenet reads the step's last frame, or in v2 the whole step.
      CMat x = t == 0 ? CMat(x0) : make_matrix<const float>(out.row(t - 1) + (W - X), 1, X);
      for (int32_t i = 0; i < P; ++i) {
        if (!linear(_graph, x, w_prenet(i), b_prenet(i), prenet[i])) return false;
        kesto_activation_fwd(KestoActivationType::RELU, CMat(prenet[i]), prenet[i]);
        if (_dropout) {
          const float* mask = _dropout_masks[i].data() + static_cast<int64_t>(t) * prenet[i].cols();
          for (int32_t j = 0; j < prenet[i].cols(); ++j) prenet[i].row(0)[j] *= mask[j] * keep_scale;
        }
        x = prenet[i];
      }
      std::memcpy(lstm_in.data(), prenet.back().data(), sizeof(float) * prenet_out);
      std::memcpy(lstm_in.data() + prenet_out, context.data(), sizeof(float) * E);
      x = lstm_in;
      for (int32_t i = 0; i < L; ++i) {
        const Mat h_state = _states[2 * i]->view<float>(), c_state = _states[2 * i + 1]->view<float>();
        if (!linear(_graph, x, wx_cifo(i), b_cifo(i), gates[i]) ||
            !product(_graph, CMat(h_state), wr_cifo(i), gates[i], 1.0f))
          return false;
        kesto_lstm_tf_unit(CMat(gates[i]), c_state, h_state, hidden[i], 1, _zoneout_cell, _zoneout_outputs);
        x = hidden[i];
      }
      if (!linear(_graph, x, w_q(), in(kBQ), q)) return false;
      for (int32_t i = 0, col = 0; i < _attention_conv1d_num; ++i) {
        const int32_t Fi = conv_w(i)->raw_width();
        const Mat conv = make_matrix(features.data() + col, T, Fi, features.ld());
        location_windows(cumulative.data(), T, _pad_left[i], windows[i].first, windows[i].second);
        if (!linear(_graph, CMat(windows[i].second), conv_w(i), conv_b(i), conv)) return false;
        col += Fi;
      }
      if (!product(_graph, CMat(features), in(kWK), energies_in)) return false;
      attend(energies_in, CMat(processed), q, in(kVA)->data<const float>(), _inv_temperature, alignment);
      take_context(memory, alignment.data(), cumulative.data(), context.data());
      std::memcpy(projection.data(), x.data(), sizeof(float) * H);
      std::memcpy(projection.data() + H, context.data(), sizeof(float) * E);
      if (!linear(_graph, CMat(projection), in(kWFrame), in(kBFrame), make_matrix(out.row(t), 1, W)) ||
          !linear(_graph, CMat(projection), in(kWStop), in(kBStop), stop))
        return false;
      kesto_activation_fwd(KestoActivationType::SIGMOID, CMat(stop), stop);
      m_prev = stop_of(stop.data(), S);
    }
    if (!_v2) {
      const Mat done = make_matrix(out.data(), t, W);
      kesto_limit(CMat(done), done, -_max_abs_value - _lower_bound_decay, _max_abs_value);
    }
    _outputs[0]->_shape = Shape{t * U, N};
    return true;
  }

 private:
  // The inputs after the location convolutions.
  enum Tail : int32_t { kWK = 0, kVA, kBQ, kWFrame, kBFrame, kWStop, kBStop };

  bool read_attributes() {
    _dropout_rate = _attributes->get_single_attribute<float>("dropout_rate", 0.0f);
    KESTO_CHECK_AS(std::fabs(static_cast<double>(_dropout_rate)) > 1e-6, "fabs(_dropout_rate) > 1e-6", false);
    // A rate of 1 or more keeps nothing and scales by an infinite or
    // negative factor.
    KESTO_CHECK_AS(_dropout_rate < 1.0f, "_dropout_rate < 1.f", false);
    const int32_t kernel = _attributes->get_single_attribute<int32_t>("attention_kernel", 0);
    KESTO_CHECK_AS(kernel > 0, "_kernel > 0", false);
    _kernels = {kernel};
    _attention_conv1d_num = 1;
    const int32_t P = _prenet_layer_num, L = _lstm_layer_num;
    KESTO_CHECK_AS(_inputs.size() == static_cast<size_t>(1 + P * 2 + L * 3 + 11),
                   "_inputs.size() == 1 + _prenet_layer_num * 2 + _lstm_layer_num * 3 + 11", false);
    if (!has_output_zero(*this)) return false;
    if (!read_zoneout()) return false;
    _max_abs_value = _attributes->get_single_attribute<float>("max_abs_value", 0.0f);
    _lower_bound_decay = _attributes->get_single_attribute<float>("lower_bound_decay", 0.0f);
    KESTO_CHECK(_max_abs_value > 0.f, false);
    KESTO_CHECK(_lower_bound_decay >= 0.f, false);
    return true;
  }

  bool read_v2_attributes() {
    _attention_conv1d_num = _attributes->get_single_attribute<int32_t>("attention_conv1d_num", 0);
    KESTO_CHECK(_attention_conv1d_num > 0, false);
    _dropout_rate = _attributes->get_single_attribute<float>("dropout_rate", 1.0f);
    KESTO_CHECK_AS(std::fabs(_dropout_rate) > 0.f, "fabs(_dropout_rate) > 0.f", false);
    _kernels = _attributes->get_single_attribute<std::vector<int32_t>>("attention_kernel", {});
    KESTO_CHECK_AS(_kernels.size() == static_cast<size_t>(_attention_conv1d_num),
                   "_kernels.size() == _attention_conv1d_num", false);
    const size_t P = _prenet_layer_num, L = _lstm_layer_num, C = _attention_conv1d_num;
    KESTO_CHECK_AS(_inputs.size() == 1 + P * 2 + L * 3 + C * 2 + 9,
                   "_inputs.size() == 1 + _prenet_layer_num * 2 + _lstm_layer_num * 3 + + _attention_conv1d_num * 2 + 9",
                   false);
    if (!has_output_zero(*this)) return false;
    for (int32_t k : _kernels) KESTO_CHECK_AS(k > 0, "attention kernels > 0", false);
    return read_zoneout();
  }

  bool read_zoneout() {
    _zoneout_cell = _attributes->get_single_attribute<float>("zoneout_cell", 0.0f);
    _zoneout_outputs = _attributes->get_single_attribute<float>("zoneout_outputs", 0.0f);
    KESTO_CHECK(_zoneout_cell >= 0.f && _zoneout_cell < 1.f, false);
    KESTO_CHECK(_zoneout_outputs >= 0.f && _zoneout_outputs < 1.f, false);
    return true;
  }

  int32_t p0() const { return _v2 ? 1 : 2; }
  Tensor* w_prenet(int32_t i) const { return _inputs[p0() + 2 * i]; }
  Tensor* b_prenet(int32_t i) const { return _inputs[p0() + 1 + 2 * i]; }
  int32_t d0() const { return p0() + 2 * _prenet_layer_num; }
  Tensor* wx_cifo(int32_t i) const { return _inputs[d0() + 3 * i]; }
  Tensor* b_cifo(int32_t i) const { return _inputs[d0() + 3 * i + 1]; }
  Tensor* wr_cifo(int32_t i) const { return _inputs[d0() + 3 * i + 2]; }
  int32_t c1() const { return d0() + 3 * _lstm_layer_num; }
  Tensor* w_q() const { return _inputs[c1()]; }
  Tensor* conv_w(int32_t i) const { return _inputs[c1() + 1 + 2 * i]; }
  Tensor* conv_b(int32_t i) const { return _inputs[c1() + 2 + 2 * i]; }
  int32_t t0() const { return c1() + 2 * _attention_conv1d_num + 1; }
  // v2 keeps the memory projection after w_k; the first form as input 1.
  Tensor* w_v() const { return _v2 ? _inputs[t0() + 1] : _inputs[1]; }
  Tensor* in(Tail k) const { return _inputs[t0() + (k == kWK || !_v2 ? k : k + 1)]; }
  int32_t last_hidden() const { return wr_cifo(_lstm_layer_num - 1)->raw_height(); }

  std::vector<Tensor*> matrices() const {
    std::vector<Tensor*> m = {w_v(), w_q()};
    for (int32_t i = 0; i < _prenet_layer_num; ++i) m.push_back(w_prenet(i));
    for (int32_t i = 0; i < _lstm_layer_num; ++i) {
      m.push_back(wx_cifo(i));
      m.push_back(wr_cifo(i));
    }
    for (int32_t i = 0; i < _attention_conv1d_num; ++i) m.push_back(conv_w(i));
    for (Tail k : {kWK, kWFrame, kWStop}) m.push_back(in(k));
    return m;
  }

  // Every product reads its weight at the widths the chain of layers gives.
  bool check_widths() {
    const int32_t P = _prenet_layer_num, L = _lstm_layer_num, U = _unfold_factor;
    const Tensor* wv = w_v();
    KESTO_CHECK_AS(wv->ndim() == 2, "w_v is [E, A]", false);
    _memory_width = wv->raw_height();
    _attention_width = wv->raw_width();
    const int32_t E = _memory_width, A = _attention_width;
    if (!check_weight(wv, E, A, "w_v is [E, A]")) return false;
    const Tensor* w_frame = in(kWFrame);
    KESTO_CHECK_AS(w_frame->ndim() == 2 && w_frame->raw_width() % U == 0 && w_frame->raw_width() >= U,
                   "w_frame width is a multiple of _unfold_factor", false);
    int32_t width = _v2 ? w_frame->raw_width() : w_frame->raw_width() / U;
    for (int32_t i = 0; i < P; ++i) {
      if (!check_weight(w_prenet(i), width, -1, "w_prenet_vec[i] is [in_i, out_i]") ||
          !vector_of(b_prenet(i), w_prenet(i)->raw_width(), "b_prenet_vec[i] holds out_i"))
        return false;
      width = w_prenet(i)->raw_width();
    }
    width += E;
    for (int32_t i = 0; i < L; ++i) {
      const int32_t G = wx_cifo(i)->raw_width();
      KESTO_CHECK_AS(G > 0 && G % 4 == 0, "wx_cifo_vec[i] width is 4 H_i", false);
      if (!check_weight(wx_cifo(i), width, G, "wx_cifo_vec[i] is [x_i, 4 H_i]") ||
          !check_weight(wr_cifo(i), G / 4, G, "wr_cifo_vec[i] is [H_i, 4 H_i]") ||
          !vector_of(b_cifo(i), G, "b_cifo_vec[i] holds 4 H_i"))
        return false;
      width = G / 4;
    }
    const int32_t H = width, W = w_frame->raw_width();
    _location_dim = 0;
    for (int32_t i = 0; i < _attention_conv1d_num; ++i) {
      const Tensor* conv = conv_w(i);
      const int32_t F = conv->ndim() == 2 ? conv->raw_width() : -1;
      if (!check_weight(conv, _kernels[i], F,
                        _v2 ? "w_k_conv1d_vec[i] is [K_i, C_i]" : "w_k_conv1d is [attention_kernel, F]") ||
          !vector_of(conv_b(i), F, _v2 ? "b_k_conv1d_vec[i] holds C_i" : "b_k_conv1d holds F"))
        return false;
      _location_dim += F;
    }
    const Tensor* stop = in(kWStop);
    if (!check_weight(w_q(), H, A, "w_q is [H, A]") ||
        !check_weight(in(kWK), _location_dim, A, "w_k is [F, A]") || !vector_of(in(kVA), A, "v_a holds A") ||
        !vector_of(in(kBQ), A, "b_q holds A") || !check_weight(w_frame, H + E, W, "w_frame is [H + E, W]") ||
        !vector_of(in(kBFrame), W, "b_frame holds W") ||
        !check_weight(stop, H + E, -1, "w_stop is [H + E, S]"))
      return false;
    KESTO_CHECK_AS(stop->raw_width() >= 1, "w_stop has a stop value", false);
    return vector_of(in(kBStop), stop->raw_width(), "b_stop holds S");
  }

  int64_t scratch_floats(int64_t T) const {
    const int64_t E = _memory_width, A = _attention_width;
    int64_t n = w_prenet(0)->raw_height();
    for (int32_t i = 0; i < _prenet_layer_num; ++i) n += b_prenet(i)->size();
    n += b_prenet(_prenet_layer_num - 1)->size() + E;
    for (int32_t i = 0; i < _lstm_layer_num; ++i) n += wx_cifo(i)->raw_width() + wx_cifo(i)->raw_width() / 4;
    const int64_t S = in(kWStop)->raw_width(), H = last_hidden();
    n += A + T + T * _location_dim;
    for (size_t i = 0; i < _kernels.size(); ++i) n += T + _pad_left[i] + _pad_right[i] + T * _kernels[i];
    n += T * A + T * A + T + E + (H + E) + S;
    return n;
  }

  const bool _v2;
  int32_t _prenet_layer_num = 0;
  int32_t _lstm_layer_num = 0;
  int32_t _attention_conv1d_num = 0;
  int32_t _rnn_batch = 0;
  int32_t _conv_stride = 1;
  std::vector<int32_t> _kernels;
  float _dropout_rate = 0.0f;
  bool _dropout = true;
  float _stop_threshold = 0.5f;
  std::vector<int32_t> _pad_left, _pad_right;
  float _zoneout_cell = 0.0f;
  float _zoneout_outputs = 0.0f;
  float _max_abs_value = 0.0f;
  float _lower_bound_decay = 0.0f;
  const int32_t _max_step;
  int32_t _unfold_factor = 3;
  int32_t _location_dim = 0;
  float _inv_temperature = 1.0f;
  int32_t _memory_width = 0, _attention_width = 0;
  std::vector<std::vector<float>> _dropout_masks;
};


// One decoder step a call, for callers that stop when they like: what
// carries over (previous frame, LSTM states, context, cumulative alignment)
// is one state the caller hands back at every step. Several location
// convolutions, separate ("cifo") or joint ("icfo") LSTM weights, the
// caller's dropout rate over uniform mask tables, an inverse temperature on
// the energies and an optional forced alignment.
//
// The TF-cell form ("tacotron_decoder_tf_stream") has one convolution width,
// separate LSTM weights only, no temperature and no forced alignment; its
// frames are clamped rather than activated, and the last frame of a step is
// the next step's prenet input.
class TacotronDecoderStreamOp : public Operator {
 public:
  explicit TacotronDecoderStreamOp(bool tf) : _tf(tf) {}

  bool inner_init() override {
    _taco = dynamic_cast<TacotronGraph*>(_graph);
    KESTO_CHECK_AS(_taco != nullptr, "_graph is a TacotronGraph", false);
    _prenet_layer_num = _attributes->get_single_attribute<int32_t>("prenet_layer_num", 0);
    KESTO_CHECK(_prenet_layer_num > 0, false);
    _lstm_layer_num = _attributes->get_single_attribute<int32_t>("lstm_layer_num", 0);
    KESTO_CHECK(_lstm_layer_num > 0, false);
    const size_t P = _prenet_layer_num, L = _lstm_layer_num;
    if (_tf) {
      // Checked only: each step brings its own rate.
      const float rate = _attributes->get_single_attribute<float>("dropout_rate", 0.0f);
      KESTO_CHECK_AS(std::fabs(static_cast<double>(rate)) > 1e-6, "fabs(_dropout_rate) > 1e-6", false);
      const int32_t kernel = _attributes->get_single_attribute<int32_t>("attention_kernel", 0);
      KESTO_CHECK_AS(kernel > 0, "_kernel > 0", false);
      _kernels = {kernel};
      _attention_conv1d_num = 1;
      KESTO_CHECK_AS(_inputs.size() == 1 + P * 2 + L * 3 + 11,
                     "_inputs.size() == 1 + _prenet_layer_num * 2 + _lstm_layer_num * 3 + 11", false);
      if (!has_output_zero(*this)) return false;
    } else {
      _attention_conv1d_num = _attributes->get_single_attribute<int32_t>("attention_conv1d_num", 0);
      KESTO_CHECK(_attention_conv1d_num > 0, false);
      _kernels = _attributes->get_single_attribute<std::vector<int32_t>>("attention_kernel", {});
      KESTO_CHECK_AS(_kernels.size() == static_cast<size_t>(_attention_conv1d_num),
                     "_kernels.size() == _attention_conv1d_num", false);
      const size_t C = _attention_conv1d_num;
      const size_t separate = 1 + P * 2 + L * 3 + C * 2 + 9, joint = 1 + P * 2 + L * 2 + C * 2 + 9;
      KESTO_CHECK_AS(_inputs.size() == separate || _inputs.size() == joint,
                     "_inputs.size() == 1 + _prenet_layer_num * 2 + _lstm_layer_num * 3 + + _attention_conv1d_num * 2 + 9 || "
                     "_inputs.size() == 1 + _prenet_layer_num * 2 + _lstm_layer_num * 2 + + _attention_conv1d_num * 2 + 9",
                     false);
      if (!has_output_zero(*this)) return false;
      _joint_lstm = _inputs.size() == joint;
      for (int32_t k : _kernels) KESTO_CHECK_AS(k > 0, "attention kernels > 0", false);
    }
    _zoneout_cell = _attributes->get_single_attribute<float>("zoneout_cell", 0.0f);
    _zoneout_outputs = _attributes->get_single_attribute<float>("zoneout_outputs", 0.0f);
    KESTO_CHECK(_zoneout_cell >= 0.f && _zoneout_cell < 1.f, false);
    KESTO_CHECK(_zoneout_outputs >= 0.f && _zoneout_outputs < 1.f, false);
    if (_tf) {
      _max_abs_value = _attributes->get_single_attribute<float>("max_abs_value", 0.0f);
      _lower_bound_decay = _attributes->get_single_attribute<float>("lower_bound_decay", 0.0f);
      KESTO_CHECK(_max_abs_value > 0.f, false);
      KESTO_CHECK(_lower_bound_decay >= 0.f, false);
    }
    _unfold_factor = _attributes->get_single_attribute<int32_t>("unfold_factor", 3);
    KESTO_CHECK(_unfold_factor >= 1, false);
    if (!_tf) _inv_temperature = _attributes->get_single_attribute<float>("inv_temperature", 1.0f);
    for (int32_t i = 0; i < _lstm_layer_num; ++i) {
      KESTO_CHECK_AS(lstm_w(i)->ndim() == 2, "LSTM weights are 2-D", false);
      _lstm_hidden_dims.push_back(static_cast<int32_t>(lstm_b(i)->size() / 4));
      _lstm_input_dims.push_back(lstm_w(i)->raw_height() - (_joint_lstm ? _lstm_hidden_dims.back() : 0));
    }
    KESTO_CHECK_AS(_inputs[2]->ndim() == 2, "w_prenet_vec[i] is 2-D", false);
    const int32_t N0 = _inputs[2]->raw_height();
    _state_prefix_dim = N0;
    _taco->_lstm_state_offset = N0;
    _rnn_batch = _graph->_rnn_batch;
    KESTO_CHECK(_rnn_batch == 1, false);
    for (int32_t H : _lstm_hidden_dims) _state_prefix_dim += 2 * H;
    _taco->_lstm_state_dim = _state_prefix_dim - N0;
    bool ret = add_state(Shape{1, 0}, false, KestoDataType::FLOAT32);
    KESTO_CHECK(ret, false);
    _taco->_decoder_state_size = _state_prefix_dim;
    // Uniform draws; each step compares them with its own rate.
    std::mt19937 gen(0);
    for (int32_t i = 0; i < _prenet_layer_num; ++i) {
      std::vector<float> table(static_cast<size_t>(kMaskRows) * b_prenet(i)->size());
      for (float& r : table) r = mt_uniform(gen);
      _dropout_masks.push_back(std::move(table));
    }
    for (int32_t i = 0; i < _prenet_layer_num; ++i)
      KESTO_CHECK_AS(w_prenet(i)->ndim() == 2 && w_prenet(i)->raw_width() == b_prenet(i)->size(),
                     _tf ? "w_prenet_vec[i]->raw_width() == b_prenet_vec[i]->size()"
                         : "w_prenet_vec[i]->raw_width() == bias_prenet_vec[i].size()",
                     false);
    for (int32_t i = 0; i < _lstm_layer_num; ++i) {
      if (_joint_lstm)
        KESTO_CHECK_AS(lstm_w(i)->raw_width() == lstm_b(i)->size(),
                       "wx_wr_icfo_vec[i]->raw_width() == bias_icfo_vec[i].size()", false);
      else
        KESTO_CHECK_AS(lstm_w(i)->raw_width() == lstm_b(i)->size(),
                       _tf ? "wx_cifo_vec[i]->raw_width() == b_cifo_vec[i]->size()"
                           : "wx_cifo_vec[i]->raw_width() == bias_cifo_vec[i].size()",
                       false);
    }
    for (int32_t i = 0; i < _attention_conv1d_num; ++i) {
      KESTO_CHECK_AS(conv_w(i)->ndim() == 2 && conv_w(i)->raw_width() == conv_b(i)->size(),
                     "w_k_conv1d_vec[i]->raw_width() == bias_k_conv1d_vec[i].size()", false);
      _location_dim += static_cast<int32_t>(conv_b(i)->size());
    }
    KESTO_CHECK_AS(tail(kWFrame)->ndim() == 2 && tail(kWFrame)->raw_width() == tail(kBFrame)->size(),
                   _tf ? "w_frame->raw_width() == b_frame->size()" : "w_frame->raw_width() == bias_frame.size()",
                   false);
    KESTO_CHECK_AS(tail(kWStop)->ndim() == 2 && tail(kWStop)->raw_width() == tail(kBStop)->size(),
                   _tf ? "w_stop->raw_width() == b_stop->size()" : "w_stop->raw_width() == bias_stop.size()",
                   false);
    return check_widths(N0);
  }

  bool optimizatize() override {
    for (int32_t i = 0; i < _prenet_layer_num; ++i)
      if (!relay(w_prenet(i), "transpose_tensor(w_prenet_vec[i])")) return false;
    for (int32_t i = 0; i < _lstm_layer_num; ++i) {
      if (_joint_lstm) {
        if (!relay(lstm_w(i), "transpose_tensor(wx_wr_icfo_vec[i])")) return false;
      } else if (!relay(lstm_w(i), _tf ? "transpose_tensor( wx_cifo_vec[i])" : "transpose_tensor(wx_cifo_vec[i])") ||
                 !relay(wr_cifo(i), "transpose_tensor(wr_cifo_vec[i])")) {
        return false;
      }
    }
    if (!relay(tail(kWQ), "transpose_tensor(w_q)")) return false;
    for (int32_t i = 0; i < _attention_conv1d_num; ++i)
      if (!relay(conv_w(i), _tf ? "transpose_tensor(w_k_conv1d)" : "transpose_tensor(w_k_conv1d_vec[i])"))
        return false;
    return relay(tail(kWK), "transpose_tensor(w_k)") && relay(tail(kWFrame), "transpose_tensor(w_frame)") &&
           relay(tail(kWStop), "transpose_tensor(w_stop)");
  }

  bool resize() override {
    for (const Tensor* w : matrices()) KESTO_CHECK_AS(w->_is_transpose, "weights are re-laid", false);
    // The step attends to the graph's caches: input 0 must describe them.
    const Tensor* memory = _inputs[0];
    const Array<2, float>& cached = _taco->_input0_view;
    const Array<2, float>& processed = _taco->_input1_view;
    KESTO_CHECK_AS(memory->ndim() == 2 && memory->size(0) >= 1 && memory->size(0) == cached.rows() &&
                       memory->size(1) == cached.cols() && memory->size(1) == _memory_width &&
                       cached.data() != nullptr,
                   "input 0 is the cached memory [T, E]", false);
    KESTO_CHECK_AS(processed.data() != nullptr && processed.rows() == cached.rows() &&
                       processed.cols() == _attention_width,
                   "the cached processed memory is [T, A]", false);
    const int32_t T = memory->size(0), E = _memory_width;
    if (!resize_to(_outputs[0], Shape{1, tail(kWFrame)->raw_width()})) return false;
    _pad_left_vec.clear();
    _pad_right_vec.clear();
    for (int32_t K : _kernels) {
      const int32_t o = (T - 1) * _conv_stride + K;
      _pad_left_vec.push_back((o - T) / 2);
      _pad_right_vec.push_back(o - T - (o - T) / 2);
    }
    _state_width = _state_prefix_dim + T + E;
    Tensor* state = _states[0];
    if (state->size() != _state_width && !resize_to(state, Shape{1, _state_width})) return false;
    return grow_scratch(_graph, scratch_floats(T));
  }

  bool run() override {
    const int32_t P = _prenet_layer_num, L = _lstm_layer_num;
    const CMat memory = _taco->_input0_view;
    const CMat processed = _taco->_input1_view;
    const int32_t T = memory.rows(), E = memory.cols(), A = _attention_width;
    const int32_t N0 = _inputs[2]->raw_height(), S = tail(kWStop)->raw_width(), H = _lstm_hidden_dims.back();
    float* state = _states[0]->data<float>();
    float* previous = state;
    float* context = state + _state_prefix_dim;
    float* cumulative = context + E;
    Carve w{static_cast<float*>(_graph->_workspace->ptr())};
    std::vector<Mat> prenet;
    for (int32_t i = 0; i < P; ++i) prenet.push_back(w.take(1, b_prenet(i)->size()));
    const int32_t prenet_out = prenet.back().cols();
    const Mat lstm_in = w.take(1, prenet_out + E);
    std::vector<Mat> joint, gates, hidden;
    for (int32_t i = 0; i < L; ++i) {
      const int32_t Hi = _lstm_hidden_dims[i];
      joint.push_back(w.take(1, _lstm_input_dims[i] + Hi));
      gates.push_back(w.take(1, 4 * Hi));
      hidden.push_back(w.take(1, Hi));
    }
    const Mat q = w.take(1, A);
    const Mat features = w.take(T, _location_dim), energies_in = w.take(T, A), alignment = w.take(1, T);
    const Mat projection = w.take(1, H + E), stop = w.take(1, S);
    if (_graph->_stream_pos == KestoStreamPos::START || _mask_row >= kMaskRows) _mask_row = 0;
    const float rate = _taco->_dropout_rate, keep_scale = 1.0f / (1.0f - rate);
    CMat x = make_matrix<const float>(previous, 1, N0);
    for (int32_t i = 0; i < P; ++i) {
      if (!linear(_graph, x, w_prenet(i), b_prenet(i), prenet[i])) return false;
      kesto_activation_fwd(KestoActivationType::RELU, CMat(prenet[i]), prenet[i]);
      const float* r = _dropout_masks[i].data() + static_cast<int64_t>(_mask_row) * prenet[i].cols();
      for (int32_t j = 0; j < prenet[i].cols(); ++j)
        prenet[i].row(0)[j] *= (r[j] < rate ? 0.0f : 1.0f) * keep_scale;
      x = prenet[i];
    }
    ++_mask_row;
    std::memcpy(lstm_in.data(), prenet.back().data(), sizeof(float) * prenet_out);
    std::memcpy(lstm_in.data() + prenet_out, context, sizeof(float) * E);
    x = lstm_in;
    float* lstm_state = state + N0;
    for (int32_t i = 0; i < L; ++i) {
      const int32_t Hi = _lstm_hidden_dims[i];
      float* h = lstm_state;
      float* c = lstm_state + Hi;
      lstm_state += 2 * Hi;
      if (_joint_lstm) {
        std::memcpy(joint[i].data(), x.data(), sizeof(float) * x.cols());
        std::memcpy(joint[i].data() + x.cols(), h, sizeof(float) * Hi);
        if (!linear(_graph, CMat(joint[i]), lstm_w(i), lstm_b(i), gates[i])) return false;
      } else if (!linear(_graph, x, lstm_w(i), lstm_b(i), gates[i]) ||
                 !product(_graph, make_matrix<const float>(h, 1, Hi), wr_cifo(i), gates[i], 1.0f)) {
        return false;
      }
      // "icfo" puts the input gate first, "cifo" the candidate.
      lstm_cell_row(gates[i].data(), _joint_lstm ? 1 : 0, _joint_lstm ? 0 : 1, h, c, hidden[i].data(), Hi,
                    _zoneout_cell, _zoneout_outputs);
      x = hidden[i];
    }
    if (!linear(_graph, x, tail(kWQ), tail(kBQ), q)) return false;
    for (int32_t i = 0, col = 0; i < _attention_conv1d_num; ++i) {
      const int32_t K = _kernels[i], Fi = conv_w(i)->raw_width();
      const Mat padded = w.take(1, T + _pad_left_vec[i] + _pad_right_vec[i]);
      const Mat windows = w.take(T, K), conv = make_matrix(features.data() + col, T, Fi, features.ld());
      location_windows(cumulative, T, _pad_left_vec[i], padded, windows);
      if (!linear(_graph, CMat(windows), conv_w(i), conv_b(i), conv)) return false;
      col += Fi;
    }
    if (!product(_graph, CMat(features), tail(kWK), energies_in)) return false;
    attend(energies_in, processed, q, tail(kVA)->data<const float>(), _inv_temperature, alignment);
    if (!_tf && _taco->_alignment_input)
      std::memcpy(alignment.data(), _taco->_alignment_input, sizeof(float) * T);
    take_context(memory, alignment.data(), cumulative, context);
    std::memcpy(projection.data(), x.data(), sizeof(float) * H);
    std::memcpy(projection.data() + H, context, sizeof(float) * E);
    const Mat out = _outputs[0]->view<float>();
    if (!linear(_graph, CMat(projection), tail(kWFrame), tail(kBFrame), out) ||
        !linear(_graph, CMat(projection), tail(kWStop), tail(kBStop), stop))
      return false;
    kesto_activation_fwd(KestoActivationType::SIGMOID, CMat(stop), stop);
    _taco->_stop_value = stop_of(stop.data(), S);
    if (_tf) {
      // The last frame goes on unclamped.
      const int32_t W = out.cols();
      std::memcpy(previous, out.data() + (W - W / _unfold_factor), sizeof(float) * N0);
      kesto_limit(CMat(out), out, -(_max_abs_value + _lower_bound_decay), _max_abs_value);
    } else {
      kesto_activation_fwd(_activation, CMat(out), out);
      std::memcpy(previous, out.data(), sizeof(float) * N0);
    }
    _taco->_alignment = alignment;
    return true;
  }

 private:
  enum Tail : int32_t { kWQ = 0, kWK, kVA, kBQ, kWFrame, kBFrame, kWStop, kBStop };

  Tensor* w_prenet(int32_t i) const { return _inputs[2 + 2 * i]; }
  Tensor* b_prenet(int32_t i) const { return _inputs[3 + 2 * i]; }
  int32_t c0() const { return 2 + 2 * _prenet_layer_num; }
  int32_t per_layer() const { return _joint_lstm ? 2 : 3; }
  Tensor* lstm_w(int32_t i) const { return _inputs[c0() + per_layer() * i]; }
  Tensor* lstm_b(int32_t i) const { return _inputs[c0() + per_layer() * i + 1]; }
  Tensor* wr_cifo(int32_t i) const { return _inputs[c0() + 3 * i + 2]; }
  int32_t c1() const { return c0() + per_layer() * _lstm_layer_num; }
  Tensor* conv_w(int32_t i) const { return _inputs[c1() + 1 + 2 * i]; }
  Tensor* conv_b(int32_t i) const { return _inputs[c1() + 2 + 2 * i]; }
  Tensor* tail(Tail k) const {
    return k == kWQ ? _inputs[c1()] : _inputs[c1() + 2 * _attention_conv1d_num + k];
  }

  std::vector<Tensor*> matrices() const {
    std::vector<Tensor*> m;
    for (int32_t i = 0; i < _prenet_layer_num; ++i) m.push_back(w_prenet(i));
    for (int32_t i = 0; i < _lstm_layer_num; ++i) {
      m.push_back(lstm_w(i));
      if (!_joint_lstm) m.push_back(wr_cifo(i));
    }
    for (int32_t i = 0; i < _attention_conv1d_num; ++i) m.push_back(conv_w(i));
    for (Tail k : {kWQ, kWK, kWFrame, kWStop}) m.push_back(tail(k));
    return m;
  }

  // Every product reads its weight at the widths the chain of layers gives.
  bool check_widths(int32_t N0) {
    const int32_t P = _prenet_layer_num, L = _lstm_layer_num, H = _lstm_hidden_dims.back();
    const Tensor* w_frame = tail(kWFrame);
    _memory_width = w_frame->raw_height() - H;
    const Tensor* w_q = tail(kWQ);
    KESTO_CHECK_AS(w_q->ndim() == 2, "w_q is [H, A]", false);
    _attention_width = w_q->raw_width();
    const int32_t E = _memory_width, A = _attention_width;
    KESTO_CHECK_AS(E > 0 && A > 0, "w_frame is [H + E, W]", false);
    int32_t width = N0;
    for (int32_t i = 0; i < P; ++i) {
      if (!check_weight(w_prenet(i), width, -1, "w_prenet_vec[i] is [in_i, out_i]") ||
          !vector_of(b_prenet(i), w_prenet(i)->raw_width(), "bias_prenet_vec[i] holds out_i"))
        return false;
      width = w_prenet(i)->raw_width();
    }
    width += E;
    for (int32_t i = 0; i < L; ++i) {
      const int32_t Hi = _lstm_hidden_dims[i];
      KESTO_CHECK_AS(Hi > 0 && lstm_b(i)->size() == 4 * Hi && _lstm_input_dims[i] == width,
                     "LSTM layer i reads x_i = the layer below's width", false);
      if (!check_weight(lstm_w(i), width + (_joint_lstm ? Hi : 0), 4 * Hi, "LSTM weight i is [x_i, 4 H_i]") ||
          (!_joint_lstm && !check_weight(wr_cifo(i), Hi, 4 * Hi, "wr_cifo_vec[i] is [H_i, 4 H_i]")) ||
          !vector_of(lstm_b(i), 4 * Hi, "LSTM bias i holds 4 H_i"))
        return false;
      width = Hi;
    }
    for (int32_t i = 0; i < _attention_conv1d_num; ++i)
      if (!check_weight(conv_w(i), _kernels[i], -1, "w_k_conv1d_vec[i] is [K_i, F_i]") ||
          !vector_of(conv_b(i), conv_w(i)->raw_width(), "bias_k_conv1d_vec[i] holds F_i"))
        return false;
    const Tensor* stop = tail(kWStop);
    if (!check_weight(w_q, H, A, "w_q is [H, A]") || !check_weight(tail(kWK), _location_dim, A, "w_k is [F, A]") ||
        !vector_of(tail(kVA), A, "v_a holds A") || !vector_of(tail(kBQ), A, "bias_q holds A") ||
        !check_weight(w_frame, H + E, -1, "w_frame is [H + E, W]") ||
        !vector_of(tail(kBFrame), w_frame->raw_width(), "bias_frame holds W") ||
        !check_weight(stop, H + E, -1, "w_stop is [H + E, S]"))
      return false;
    // A frame of the step is the next step's prenet input: the first one,
    // or in the TF form the last.
    if (_tf)
      KESTO_CHECK_AS(N0 <= w_frame->raw_width() / _unfold_factor, "N0 <= w_frame->raw_width() / _unfold_factor",
                     false);
    else
      KESTO_CHECK_AS(w_frame->raw_width() >= N0, "w_frame->raw_width() >= N0", false);
    KESTO_CHECK_AS(stop->raw_width() >= 1, "w_stop has a stop value", false);
    return vector_of(tail(kBStop), stop->raw_width(), "bias_stop holds S");
  }

  int64_t scratch_floats(int64_t T) const {
    const int64_t E = _memory_width, A = _attention_width, H = _lstm_hidden_dims.back();
    int64_t n = 0;
    for (int32_t i = 0; i < _prenet_layer_num; ++i) n += b_prenet(i)->size();
    n += b_prenet(_prenet_layer_num - 1)->size() + E;
    for (int32_t i = 0; i < _lstm_layer_num; ++i) n += _lstm_input_dims[i] + 6 * int64_t{_lstm_hidden_dims[i]};
    n += A + T * _location_dim + T * A + T + (H + E) + tail(kWStop)->raw_width();
    for (size_t i = 0; i < _kernels.size(); ++i)
      n += T + _pad_left_vec[i] + _pad_right_vec[i] + T * _kernels[i];
    return n;
  }

  const bool _tf;
  TacotronGraph* _taco = nullptr;
  int32_t _prenet_layer_num = 0, _lstm_layer_num = 0, _attention_conv1d_num = 0, _rnn_batch = 0;
  float _max_abs_value = 0.0f, _lower_bound_decay = 0.0f;
  int32_t _conv_stride = 1;
  std::vector<int32_t> _kernels, _pad_left_vec, _pad_right_vec;
  float _zoneout_cell = 0.0f, _zoneout_outputs = 0.0f;
  int32_t _unfold_factor = 3;
  int32_t _location_dim = 0;
  float _inv_temperature = 1.0f;
  bool _joint_lstm = false;
  std::vector<int32_t> _lstm_input_dims, _lstm_hidden_dims;
  int32_t _state_prefix_dim = 0, _state_width = 0;
  int32_t _memory_width = 0, _attention_width = 0;
  std::vector<std::vector<float>> _dropout_masks;
  int32_t _mask_row = 0;
};

}  // namespace

Operator* create_tacotron_decoder_op(const OperatorConfig&) { return new TacotronDecoderOp(false); }
Operator* create_tacotron_decoder_v2_op(const OperatorConfig&) { return new TacotronDecoderOp(true); }
Operator* create_tacotron_decoder_stream_op(const OperatorConfig&) { return new TacotronDecoderStreamOp(false); }
Operator* create_tacotron_decoder_tf_stream_op(const OperatorConfig&) { return new TacotronDecoderStreamOp(true); }

}  // namespace zur_eredi::mobile
