#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"
#include "seqinfer/mobile/operators/tp_ar_stack.h"
#include "seqinfer/mobile/operators/vocoder_ops.h"

namespace zur_eredi::mobile {

namespace {

// The Tp-AR decoder with a tanh projection of the conditioning row that
// leads the first LSTM input and is added to every layer's output (never to
// its states); an output projection of the top layer makes the frame fed
// back.
class TpArDecoderInfullresOp : public TpArStack {
 public:
  TpArDecoderInfullresOp() : TpArStack(__FILE__) {}

  bool inner_init() override {
    if (!read_layer_counts()) return false;
    _dropout_rate = _attributes->get_single_attribute<float>("dropout_rate", 0.0f);
    KESTO_CHECK(fabs(_dropout_rate) >= 0, false);
    if (!read_zoneout()) return false;
    const int32_t P = _prenet_layer_num, L = _lstm_layer_num;
    KESTO_CHECK(_inputs.size() == 1 + _prenet_layer_num * 2 + _lstm_layer_num * 2 + 4, false);
    if (!bind_prenet(1)) return false;
    _w_input = _inputs[1 + 2 * P];
    _bias_input = as_vector(_inputs[2 + 2 * P]);
    KESTO_CHECK_AS(_w_input->raw_width() == _bias_input.size(0),
                   "_w_input->raw_width() == _bias_input.size()", false);
    if (!bind_lstm(3 + 2 * P)) return false;
    _w_output = _inputs[3 + 2 * P + 2 * L];
    _bias_output = as_vector(_inputs[4 + 2 * P + 2 * L]);
    KESTO_CHECK_AS(_w_output->raw_width() == _bias_output.size(0),
                   "_w_output->raw_width() == _bias_output.size()", false);
    // x, the biases (the even inputs) and the output are read and written as
    // floats; checked after the model's own checks.
    KESTO_CHECK(!_outputs.empty() && holds_floats({_inputs[0], _outputs[0]}), false);
    for (size_t k = 2; k < _inputs.size(); k += 2) KESTO_CHECK(holds_floats({_inputs[k]}), false);
    if (!check_widths()) return false;
    if (!register_states(_w_prenet[0]->raw_height())) return false;
    std::mt19937 gen(0);
    return build_dropout_tables(gen);
  }

  bool optimizatize() override {
    bool ok = transpose_stack();
    ok = transpose_tensor(_w_input, false) && ok;
    return transpose_tensor(_w_output, false) && ok;
  }

  bool resize() override {
    const Tensor* x = _inputs[0];
    if (!resize_to(_outputs[0], Shape{x->size(0), _w_output->raw_width()})) return false;
    // Frames are dimension 0 and features dimension 1, read as one block; the
    // projection reads the first of each row's values, as many as its
    // height, so only a narrower row would be read past.
    KESTO_CHECK_AS(holds_leading_dims(x, 2) && x->size(1) >= _w_input->raw_height(),
                   "x holds the rows the input projection reads", false);
    return grow_scratch(_graph, stack_floats() + _w_input->raw_width());
  }

  bool run() override {
    const Tensor* xt = _inputs[0];
    const CMat x =
        make_matrix(xt->data<const float>(), xt->size(0), _w_input->raw_height(), xt->size(1));
    const int32_t T = x.rows(), L = _lstm_layer_num, E = _w_input->raw_width(), Wp = prenet_width(),
                  D = _w_output->raw_width();
    float* ws = static_cast<float*>(_graph->_workspace->ptr());
    Scratch s;
    carve(ws, s);
    const Mat pr = make_matrix(ws, 1, E);
    const Mat y = _outputs[0]->view<float>();
    _dropout_mask_index = 0;
    for (int32_t t = 0; t < T; ++t) {
      if (!prenet(s)) return false;
      if (!affine(make_matrix(x.row(t), 1, x.cols()), _w_input, _bias_input, pr)) return false;
      kesto_activation_fwd(KestoActivationType::TANH, CMat(pr), pr);
      // [projected row ‖ prenet output], the projected row first.
      std::memcpy(s.cell[0].data(), pr.data(), sizeof(float) * E);
      std::memcpy(s.cell[0].data() + E, s.pre.back().data(), sizeof(float) * Wp);
      if (!lstm_stack(s, pr.data())) return false;
      const Mat frame = make_matrix(y.row(t), 1, D);
      if (!affine(s.out[L - 1], _w_output, _bias_output, frame)) return false;
      std::memcpy(frame_state(), frame.data(), sizeof(float) * D);
    }
    kesto_activation_fwd(_activation, CMat(y), y);
    return true;
  }

 private:
  // The residual adds E values to every layer, so every layer is E wide.
  bool check_widths() const {
    KESTO_CHECK_AS(relaid_view_holds(_w_input) && relaid_view_holds(_w_output),
                   "the weights' views hold their sizes", false);
    const int32_t E = _w_input->raw_width();
    for (int32_t i = 0; i < _lstm_layer_num; ++i)
      KESTO_CHECK_AS(hidden(i) == E, "every LSTM layer is as wide as the input projection", false);
    if (!check_stack(E)) return false;
    KESTO_CHECK_AS(_w_output->raw_height() == E, "the output projection reads the top LSTM layer",
                   false);
    KESTO_CHECK_AS(_w_output->raw_width() == _w_prenet[0]->raw_height(),
                   "the prenet reads one frame", false);
    return true;
  }

  Tensor* _w_input = nullptr;
  Array<1, const float> _bias_input;
  Tensor* _w_output = nullptr;
  Array<1, const float> _bias_output;
};

}  // namespace

Operator* create_tp_ar_decoder_infullres_op(const OperatorConfig&) {
  return new TpArDecoderInfullresOp;
}

}  // namespace zur_eredi::mobile
