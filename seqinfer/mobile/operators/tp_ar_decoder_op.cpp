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
#include "seqinfer/mobile/operators/tp_ar_stack.h"
#include "seqinfer/mobile/operators/vocoder_ops.h"

namespace zur_eredi::mobile {

namespace {

// A frame-level autoregressive decoder: each conditioning row and the frame
// written before it (through a ReLU prenet whose dropout stays on) drive a
// stack of zoneout LSTMs projected to the next frame. The last frame and the
// LSTM states carry over from call to call.
class TpArDecoderOp : public TpArStack {
 public:
  TpArDecoderOp() : TpArStack(__FILE__) {}

  bool inner_init() override {
    if (!read_layer_counts()) return false;
    _dropout_rate = _attributes->get_single_attribute<float>("dropout_rate", 0.0f);
    if (!read_zoneout()) return false;
    const int32_t P = _prenet_layer_num, L = _lstm_layer_num;
    KESTO_CHECK(_inputs.size() == 3 + _prenet_layer_num * 2 + _lstm_layer_num * 2, false);
    _act_in_loop = _attributes->get_single_attribute<std::string>("act_in_loop", "none");
    KESTO_CHECK(_act_in_loop == "none" || _act_in_loop == "softplus", false);
    _with_full_concat = _attributes->get_single_attribute("with_full_concat", false);
    if (!bind_prenet(1) || !bind_lstm(1 + 2 * P)) return false;
    _w_projection = _inputs[1 + 2 * P + 2 * L];
    _bias_projection = as_vector(_inputs[2 + 2 * P + 2 * L]);
    KESTO_CHECK_AS(_w_projection->raw_width() == _bias_projection.size(0),
                   "_w_projection->raw_width() == _bias_projection.size()", false);
    // The values are read as floats; checked after the model's own checks.
    KESTO_CHECK_AS(float32_rows_and_biases(), "x, the biases and the output are FLOAT32", false);
    if (!check_stack(-1) || !check_projection()) return false;
    if (!register_states(_w_prenet[0]->raw_height())) return false;
    // One generator seeded 0 for all tables, so every instance draws the same ones.
    std::mt19937 gen(0);
    return build_dropout_tables(gen);
  }

  bool optimizatize() override {
    const bool ok = transpose_stack();
    return transpose_tensor(_w_projection, false) && ok;
  }

  bool resize() override {
    const Tensor* x = _inputs[0];
    KESTO_CHECK_AS(x->ndim() == 2, "x is [T, Dx]", false);
    if (!resize_to(_outputs[0], Shape{x->size(0), _w_projection->raw_width()})) return false;
    const int32_t L = _lstm_layer_num;
    // The projection reads the top layer and the row. With layers of one
    // width that is the first layer's width, the check as models know it.
    if (_with_full_concat && hidden(0) == hidden(L - 1))
      KESTO_CHECK(_w_projection->raw_height() == _wx_wr_icfo[0]->raw_width() / 4 + x->size(1),
                  false);
    if (_with_full_concat)
      KESTO_CHECK_AS(
          _w_projection->raw_height() == _wx_wr_icfo[L - 1]->raw_width() / 4 + x->size(1),
          "the projection reads the top LSTM layer and the row", false);
    if (!check_stack(x->size(1))) return false;
    return grow_scratch(_graph, stack_floats() + _w_projection->raw_height());
  }

  bool run() override {
    const CMat x = _inputs[0]->view<const float>();
    const int32_t T = x.rows(), Dx = x.cols(), L = _lstm_layer_num;
    const int32_t D = _w_projection->raw_width();
    float* ws = static_cast<float*>(_graph->_workspace->ptr());
    Scratch s;
    carve(ws, s);
    const Mat proj_in =
        _with_full_concat ? make_matrix(ws, 1, _w_projection->raw_height()) : s.out[L - 1];
    const Mat y = _outputs[0]->view<float>();
    _dropout_mask_index = 0;
    for (int32_t t = 0; t < T; ++t) {
      if (!step(s, x.row(t), Dx)) return false;
      if (_with_full_concat) {
        std::memcpy(proj_in.data(), s.out[L - 1].data(), sizeof(float) * hidden(L - 1));
        std::memcpy(proj_in.data() + hidden(L - 1), x.row(t), sizeof(float) * Dx);
      }
      const Mat frame = make_matrix(y.row(t), 1, D);
      if (!affine(proj_in, _w_projection, _bias_projection, frame)) return false;
      if (_act_in_loop == "softplus") kesto_softplus(CMat(frame), frame);
      std::memcpy(frame_state(), frame.data(), sizeof(float) * D);
    }
    kesto_activation_fwd(_activation, CMat(y), y);
    return true;
  }

 private:
  bool check_projection() const {
    KESTO_CHECK_AS(relaid_view_holds(_w_projection), "the weights' views hold their sizes", false);
    if (!_with_full_concat)
      KESTO_CHECK_AS(_w_projection->raw_height() == hidden(_lstm_layer_num - 1),
                     "the projection reads the top LSTM layer", false);
    KESTO_CHECK_AS(_w_projection->raw_width() == _w_prenet[0]->raw_height(),
                   "the prenet reads one frame", false);
    return true;
  }

  Tensor* _w_projection = nullptr;
  Array<1, const float> _bias_projection;
  std::string _act_in_loop = "none";
  bool _with_full_concat = false;
};

}  // namespace

Operator* create_tp_ar_decoder_op(const OperatorConfig&) { return new TpArDecoderOp; }

}  // namespace zur_eredi::mobile
