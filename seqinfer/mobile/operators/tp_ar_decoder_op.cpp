#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/kernels/unary_math.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"
#include "seqinfer/mobile/operators/tacotron_tables.h"
#include "seqinfer/mobile/operators/vocoder_ops.h"

namespace zur_eredi::mobile {

namespace {

// A frame-level autoregressive decoder: each conditioning row and the frame
// written before it (through a ReLU prenet whose dropout stays on) drive a
// stack of zoneout LSTMs projected to the next frame. The last frame and the
// LSTM states carry over from call to call.
class TpArDecoderOp : public Operator {
 public:
  bool inner_init() override {
    _prenet_layer_num = _attributes->get_single_attribute<int32_t>("prenet_layer_num", 0);
    KESTO_CHECK(_prenet_layer_num > 0, false);
    _lstm_layer_num = _attributes->get_single_attribute<int32_t>("lstm_layer_num", 0);
    KESTO_CHECK(_lstm_layer_num > 0, false);
    _dropout_rate = _attributes->get_single_attribute<float>("dropout_rate", 0.0f);
    _zoneout_cell = _attributes->get_single_attribute<float>("zoneout_cell", 0.0f);
    _zoneout_outputs = _attributes->get_single_attribute<float>("zoneout_outputs", 0.0f);
    KESTO_CHECK(_zoneout_cell >= 0.f && _zoneout_cell < 1.f, false);
    KESTO_CHECK(_zoneout_outputs >= 0.f && _zoneout_outputs < 1.f, false);
    // A rate of 1 would scale the kept values by infinity, and NaN keeps nothing defined.
    KESTO_CHECK(_dropout_rate >= 0.f && _dropout_rate < 1.f, false);
    const int32_t P = _prenet_layer_num, L = _lstm_layer_num;
    KESTO_CHECK(_inputs.size() == 3 + _prenet_layer_num * 2 + _lstm_layer_num * 2, false);
    KESTO_CHECK_AS(!_outputs.empty() && all_float32_but_weights(),
                   "x, the biases and the output are FLOAT32", false);
    _act_in_loop = _attributes->get_single_attribute<std::string>("act_in_loop", "none");
    KESTO_CHECK(_act_in_loop == "none" || _act_in_loop == "softplus", false);
    _with_full_concat = _attributes->get_single_attribute("with_full_concat", false);
    for (int32_t i = 0; i < P; ++i) {
      _w_prenet.push_back(_inputs[1 + 2 * i]);
      _bias_prenet.push_back(as_vector(_inputs[2 + 2 * i]));
      KESTO_CHECK_AS(_w_prenet[i]->raw_width() == _bias_prenet[i].size(0),
                     "_w_prenet[i]->raw_width() == _bias_prenet[i].size()", false);
    }
    for (int32_t i = 0; i < L; ++i) {
      _wx_wr_icfo.push_back(_inputs[1 + 2 * P + 2 * i]);
      _bias_icfo.push_back(as_vector(_inputs[2 + 2 * P + 2 * i]));
      KESTO_CHECK_AS(_wx_wr_icfo[i]->raw_width() == _bias_icfo[i].size(0),
                     "_wx_wr_icfo[i]->raw_width() == _bias_icfo[i].size()", false);
      KESTO_CHECK(_wx_wr_icfo[i]->raw_width() % 4 == 0, false);
    }
    _w_projection = _inputs[1 + 2 * P + 2 * L];
    _bias_projection = as_vector(_inputs[2 + 2 * P + 2 * L]);
    KESTO_CHECK_AS(_w_projection->raw_width() == _bias_projection.size(0),
                   "_w_projection->raw_width() == _bias_projection.size()", false);
    if (!check_chain()) return false;
    add_state(Shape{1, _w_prenet[0]->raw_height()}, false, KestoDataType::FLOAT32);
    for (int32_t i = 0; i < L; ++i) {
      add_state(Shape{1, hidden(i)}, false, KestoDataType::FLOAT32);
      add_state(Shape{1, hidden(i)}, false, KestoDataType::FLOAT32);
    }
    KESTO_CHECK_AS(_states.size() == 1u + 2u * L, "the states are registered", false);
    // One generator seeded 0 for all tables, so every instance draws the same ones.
    std::mt19937 gen(0);
    for (int32_t i = 0; i < P; ++i) {
      const int32_t W = _bias_prenet[i].size(0);
      _mask_buffers.push_back(
          std::make_shared<Buffer>(sizeof(float) * int64_t{_dropout_mask_num} * W));
      KESTO_CHECK_AS(_mask_buffers.back()->commit(), "the dropout tables are allocated", false);
      float* table = static_cast<float*>(_mask_buffers.back()->ptr());
      for (int64_t k = 0; k < int64_t{_dropout_mask_num} * W; ++k) table[k] = mt_uniform(gen);
      _dropout_masks.push_back(make_matrix(table, _dropout_mask_num, W));
    }
    return true;
  }

  bool optimizatize() override {
    bool ok = true;
    for (Tensor* w : _w_prenet) ok = transpose_tensor(w, false) && ok;
    for (Tensor* w : _wx_wr_icfo) ok = transpose_tensor(w, false) && ok;
    return transpose_tensor(_w_projection, false) && ok;
  }

  bool resize() override {
    const Tensor* x = _inputs[0];
    KESTO_CHECK_AS(x->ndim() == 2, "x is [T, Dx]", false);
    if (!resize_to(_outputs[0], Shape{x->size(0), _w_projection->raw_width()})) return false;
    const int32_t Dx = x->size(1), P = _prenet_layer_num, L = _lstm_layer_num,
                  Wp = _bias_prenet[P - 1].size(0);
    // The projection reads the top layer, whatever the first layer's width.
    if (_with_full_concat)
      KESTO_CHECK_AS(
          _w_projection->raw_height() == _wx_wr_icfo[L - 1]->raw_width() / 4 + x->size(1),
          "_w_projection->raw_height() == _wx_wr_icfo[_lstm_layer_num - 1]->raw_width() / 4 + "
          "x->size(1)",
          false);
    KESTO_CHECK_AS(_wx_wr_icfo[0]->raw_height() == Wp + Dx + hidden(0),
                   "the first LSTM reads the prenet, x and h", false);
    return grow_scratch(_graph, scratch_floats(Dx));
  }

  bool run() override {
    const CMat x = _inputs[0]->view<const float>();
    const int32_t T = x.rows(), Dx = x.cols(), P = _prenet_layer_num, L = _lstm_layer_num;
    const int32_t D = _w_projection->raw_width();
    float* ws = static_cast<float*>(_graph->_workspace->ptr());
    std::vector<Mat> pre, cell, gates, out;
    for (int32_t i = 0; i < P; ++i) {
      pre.push_back(make_matrix(ws, 1, _bias_prenet[i].size(0)));
      ws += _bias_prenet[i].size(0);
    }
    const int32_t Wp = _bias_prenet[P - 1].size(0);
    for (int32_t i = 0; i < L; ++i) {
      const int32_t H = hidden(i);
      cell.push_back(make_matrix(ws, 1, _wx_wr_icfo[i]->raw_height()));
      ws += _wx_wr_icfo[i]->raw_height();
      gates.push_back(make_matrix(ws, 1, 4 * H));
      ws += 4 * H;
      out.push_back(make_matrix(ws, 1, H));
      ws += H;
    }
    const Mat proj_in =
        _with_full_concat ? make_matrix(ws, 1, _w_projection->raw_height()) : out[L - 1];
    const Mat prev = make_matrix(_states[0]->data<float>(), 1, D);
    const Mat y = _outputs[0]->view<float>();
    const float keep = 1.0f / (1.0f - _dropout_rate);
    _dropout_mask_index = 0;
    for (int32_t t = 0; t < T; ++t) {
      if (_dropout_mask_index >= _dropout_mask_num) _dropout_mask_index = 0;
      const int32_t r = _dropout_mask_index;
      CMat v = prev;
      for (int32_t i = 0; i < P; ++i) {
        if (!affine(v, _w_prenet[i], _bias_prenet[i], pre[i])) return false;
        kesto_activation_fwd(KestoActivationType::RELU, CMat(pre[i]), pre[i]);
        const float* u = _dropout_masks[i].row(r);
        float* p = pre[i].data();
        for (int32_t k = 0; k < pre[i].cols(); ++k)
          p[k] = u[k] < _dropout_rate ? 0.0f : p[k] * keep;
        v = pre[i];
      }
      ++_dropout_mask_index;
      // [prenet ‖ x row t ‖ h] is the first layer's whole cell input.
      std::memcpy(cell[0].data(), pre[P - 1].data(), sizeof(float) * Wp);
      std::memcpy(cell[0].data() + Wp, x.row(t), sizeof(float) * Dx);
      for (int32_t i = 0; i < L; ++i) {
        const int32_t H = hidden(i), In = _wx_wr_icfo[i]->raw_height() - H;
        float* h = _states[1 + 2 * i]->data<float>();
        float* c = _states[2 + 2 * i]->data<float>();
        if (i > 0) std::memcpy(cell[i].data(), out[i - 1].data(), sizeof(float) * In);
        std::memcpy(cell[i].data() + In, h, sizeof(float) * H);
        if (!affine(cell[i], _wx_wr_icfo[i], _bias_icfo[i], gates[i])) return false;
        // Blocks i, c̃, f, o; h blends with the cell rate and c with the output rate.
        lstm_cell_row(gates[i].data(), 1, 0, h, c, out[i].data(), H, _zoneout_cell,
                      _zoneout_outputs);
      }
      if (_with_full_concat) {
        std::memcpy(proj_in.data(), out[L - 1].data(), sizeof(float) * hidden(L - 1));
        std::memcpy(proj_in.data() + hidden(L - 1), x.row(t), sizeof(float) * Dx);
      }
      const Mat frame = make_matrix(y.row(t), 1, D);
      if (!affine(proj_in, _w_projection, _bias_projection, frame)) return false;
      if (_act_in_loop == "softplus") kesto_softplus(CMat(frame), frame);
      std::memcpy(prev.data(), frame.data(), sizeof(float) * D);
    }
    kesto_activation_fwd(_activation, CMat(y), y);
    return true;
  }

 private:
  int32_t hidden(int32_t i) const { return _bias_icfo[i].size(0) / 4; }

  bool all_float32_but_weights() const {
    if (_inputs[0]->data_type() != KestoDataType::FLOAT32 ||
        _outputs[0]->data_type() != KestoDataType::FLOAT32)
      return false;
    for (size_t k = 2; k < _inputs.size(); k += 2)
      if (_inputs[k]->data_type() != KestoDataType::FLOAT32) return false;
    return true;
  }

  // The widths each product reads; x's width is known only per call.
  bool check_chain() const {
    const int32_t P = _prenet_layer_num, L = _lstm_layer_num;
    for (const Tensor* w : _w_prenet)
      KESTO_CHECK_AS(w->ndim() == 2, "the weights are matrices", false);
    for (const Tensor* w : _wx_wr_icfo)
      KESTO_CHECK_AS(w->ndim() == 2, "the weights are matrices", false);
    KESTO_CHECK_AS(_w_projection->ndim() == 2, "the weights are matrices", false);
    for (int32_t i = 1; i < P; ++i)
      KESTO_CHECK_AS(_w_prenet[i]->raw_height() == _bias_prenet[i - 1].size(0),
                     "prenet layer i reads layer i - 1", false);
    for (int32_t i = 1; i < L; ++i)
      KESTO_CHECK_AS(_wx_wr_icfo[i]->raw_height() == hidden(i - 1) + hidden(i),
                     "LSTM layer i reads layer i - 1 and h", false);
    if (!_with_full_concat)
      KESTO_CHECK_AS(_w_projection->raw_height() == hidden(L - 1),
                     "the projection reads the top LSTM layer", false);
    KESTO_CHECK_AS(_w_projection->raw_width() == _w_prenet[0]->raw_height(),
                   "the prenet reads one frame", false);
    return true;
  }

  int64_t scratch_floats(int32_t Dx) const {
    int64_t n = 0;
    for (const auto& b : _bias_prenet) n += b.size(0);
    n += Dx;
    for (int32_t i = 0; i < _lstm_layer_num; ++i)
      n += _wx_wr_icfo[i]->raw_height() + 5 * int64_t{hidden(i)};
    return n + _w_projection->raw_height();
  }

  // out = v × W + b, W in its re-laid storage; a failed product stops the call.
  bool affine(const CMat& v, const Tensor* w, const Array<1, const float>& b, const Mat& out) {
    if (!kesto_gemm_wrapper(v, false, w, true, out, 1.0f, 0.0f, _graph->_gemm_context, nullptr))
      return false;
    kesto_add_bias(CMat(out), b, out);
    return true;
  }

  int32_t _prenet_layer_num = 0, _lstm_layer_num = 0;
  float _dropout_rate = 0, _zoneout_cell = 0, _zoneout_outputs = 0;
  std::vector<Tensor*> _w_prenet;
  std::vector<Array<1, const float>> _bias_prenet;
  std::vector<Tensor*> _wx_wr_icfo;
  std::vector<Array<1, const float>> _bias_icfo;
  Tensor* _w_projection = nullptr;
  Array<1, const float> _bias_projection;
  std::string _act_in_loop = "none";
  bool _with_full_concat = false;
  std::vector<std::shared_ptr<Buffer>> _mask_buffers;
  std::vector<Mat> _dropout_masks;
  int32_t _dropout_mask_num = 1000;
  int32_t _dropout_mask_index = 0;
};

}  // namespace

Operator* create_tp_ar_decoder_op(const OperatorConfig&) { return new TpArDecoderOp; }

}  // namespace zur_eredi::mobile
