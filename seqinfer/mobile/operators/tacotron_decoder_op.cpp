/*
 * Decodes an encoded utterance step by step, with one class serving two model layouts that differ
 * in input order, attributes and feedback. Initialisation reads the layer counts first, since the
 * positions of the weights follow from them, then checks the widths from layer to layer. The
 * weights must be re-laid before resizing, which works out the padding and the scratch space for
 * the current memory length. The run carves that scratch into buffers, writes each step's frames
 * straight into the output, and finally cuts the output's shape to the steps made.
 */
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

// Rows in each mask table, one per step. It must not fall below the step limit, 3000 or 2000 here,
// because the run indexes the table by step without a check.
constexpr int32_t kMaskRows = 10000;
// A dropout rate this close to 1 counts as 1.
constexpr float kEpsilon = 1.1920929e-7f;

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
  // The flag fixes the layout for the operator's whole life. The step limit also sets how many
  // output rows resizing reserves.
  explicit TacotronDecoderOp(bool v2) : _v2(v2), _max_step(v2 ? 2000 : 3000) {}

  bool inner_init() override {
    const ScopedReportName named(__FILE__, report_file());
    _prenet_layer_num = _attributes->get_single_attribute<int32_t>("prenet_layer_num", 0);
    KESTO_CHECK(_prenet_layer_num > 0, false);
    _lstm_layer_num = _attributes->get_single_attribute<int32_t>("lstm_layer_num", 0);
    KESTO_CHECK(_lstm_layer_num > 0, false);
    // Both readers also check the input count against the layer counts, so this must come before
    // the accessors that index _inputs by position.
    if (!(_v2 ? read_v2_attributes() : read_attributes())) return false;
    _unfold_factor = _attributes->get_single_attribute<int32_t>("unfold_factor", 3);
    KESTO_CHECK(_unfold_factor >= 1, false);
    if (_v2) _inv_temperature = _attributes->get_single_attribute<float>("inv_temperature", 1.0f);
    _rnn_batch = _graph->_rnn_batch;
    KESTO_CHECK(_rnn_batch == 1, false);
    const int32_t P = _prenet_layer_num, L = _lstm_layer_num;
    for (int32_t i = 0; i < L; ++i) {
      const Tensor* wr = wr_cifo(i);
      KESTO_CHECK_AS(relaid_view_holds(wr), "wr_cifo_vec[i]\'s view holds its sizes", false);
      // Layer i adds its hidden state and then its cell, which the run finds again as states 2 * i
      // and 2 * i + 1. Swapping these or inserting another state breaks the pairing.
      bool ret = add_state(Shape{1, wr->raw_height()}, false, KestoDataType::FLOAT32);
      KESTO_CHECK(ret, false);
      ret = add_state(Shape{1, wr->raw_width() / 4}, false, KestoDataType::FLOAT32);
      KESTO_CHECK(ret, false);
    }
    for (int32_t i = 0; i < P; ++i) {
      KESTO_CHECK_AS(
          relaid_view_holds(w_prenet(i)) && w_prenet(i)->raw_width() == b_prenet(i)->size(),
          _v2 ? "w_prenet_vec[i]->raw_width() == b_prenet_vec[i]->size()"
              : "w_prenet_vec[i]->size(1) == b_prenet_vec[i]->size()",
          false);
    }
    for (int32_t i = 0; i < L; ++i)
      KESTO_CHECK_AS(relaid_view_holds(wx_cifo(i)) && wx_cifo(i)->raw_width() == b_cifo(i)->size(),
                     _v2 ? "wx_cifo_vec[i]->raw_width() == b_cifo_vec[i]->size()"
                         : "wx_cifo_vec[i]->size(1) == b_cifo_vec[i]->size()",
                     false);
    // For the first form the matching sizes are left to check_widths.
    if (_v2) {
      for (int32_t i = 0; i < _attention_conv1d_num; ++i)
        KESTO_CHECK_AS(relaid_view_holds(conv_w(i)) && conv_w(i)->raw_width() == conv_b(i)->size(),
                       "w_k_conv1d_vec[i]->raw_width() == b_k_conv1d_vec[i]->size()", false);
      KESTO_CHECK_AS(
          relaid_view_holds(in(kWFrame)) && in(kWFrame)->raw_width() == in(kBFrame)->size(),
          "w_frame->raw_width() == b_frame->size()", false);
      KESTO_CHECK_AS(relaid_view_holds(in(kWStop)) && in(kWStop)->raw_width() == in(kBStop)->size(),
                     "w_stop->raw_width() == b_stop->size()", false);
    }
    // Besides checking, this sets the memory, attention and location widths that resizing and the
    // run rely on.
    if (!check_widths()) return false;
    // In v2 a rate of 1 (the attribute's default) would keep nothing and
    // scale by infinity: such a model means no dropout. The first form
    // refuses rates of 1 and more.
    _dropout = !_v2 || std::fabs(_dropout_rate - 1.0f) > kEpsilon;
    if (_dropout) {
      // The layers share one generator with a constant seed, so the tables depend on the order of
      // this loop. They are large: a layer 256 wide takes 10000 * 256 = 2,560,000 floats.
      std::mt19937 gen(0);
      for (int32_t i = 0; i < P; ++i)
        _dropout_masks.push_back(
            dropout_mask_table(gen, kMaskRows, b_prenet(i)->size(), _dropout_rate));
    }
    return true;
  }

  // Covers the same weights as matrices(). A weight listed there but left in model layout makes
  // resizing fail, so a new one belongs in both places.
  bool optimizatize() override {
    const ScopedReportName named(__FILE__, report_file());
    const int32_t P = _prenet_layer_num, L = _lstm_layer_num;
    for (int32_t i = 0; i < P; ++i)
      if (!relay(w_prenet(i), "transpose_tensor(w_prenet_vec[i])")) return false;
    for (int32_t i = 0; i < L; ++i)
      if (!relay(wx_cifo(i), "transpose_tensor( wx_cifo_vec[i])") ||
          !relay(wr_cifo(i), "transpose_tensor(wr_cifo_vec[i])"))
        return false;
    if (!relay(w_q(), "transpose_tensor(w_q)")) return false;
    for (int32_t i = 0; i < _attention_conv1d_num; ++i)
      if (!relay(conv_w(i),
                 _v2 ? "transpose_tensor(w_k_conv1d_vec[i])" : "transpose_tensor(w_k_conv1d)"))
        return false;
    return relay(in(kWK), "transpose_tensor(w_k)") && relay(w_v(), "transpose_tensor(w_v)") &&
           relay(in(kWFrame), "transpose_tensor(w_frame)") &&
           relay(in(kWStop), "transpose_tensor(w_stop)");
  }

  bool resize() override {
    const ScopedReportName named(__FILE__, report_file());
    for (const Tensor* w : matrices())
      KESTO_CHECK_AS(w->_is_transpose, "weights are re-laid", false);
    const Tensor* memory = _inputs[0];
    // Attention needs encoder frames of the width the weights read.
    KESTO_CHECK_AS(memory->data_type() == KestoDataType::FLOAT32 && memory->ndim() == 2 &&
                       memory->size(0) >= 1 && memory->size(1) == _memory_width,
                   "encoder memory is [T >= 1, E]", false);
    const int32_t W = in(kWFrame)->raw_width(), T = memory->size(0);
    // Reserves one row of U frames for each step up to the limit; the run shortens the shape once
    // the real number of steps is known.
    if (!resize_to(_outputs[0], Shape{_max_step, W})) return false;
    _pad_left.clear();
    _pad_right.clear();
    for (int32_t K : _kernels) {
      // Padding that yields one window per encoder frame. At stride 1 it is K - 1 whatever T is: K
      // = 4 gives 3, split into 1 on the left and 2 on the right.
      const int32_t pad = K + (T - 1) * _conv_stride - T;
      _pad_left.push_back(pad / 2);
      _pad_right.push_back(pad - pad / 2);
    }
    // Comes last because the count reads the paddings just computed.
    return grow_scratch(_graph, scratch_floats(T));
  }

  bool run() override {
    const ScopedReportName named(__FILE__, report_file());
    const int32_t P = _prenet_layer_num, L = _lstm_layer_num, U = _unfold_factor;
    const CMat memory = _inputs[0]->view<const float>();
    const int32_t T = memory.rows(), E = memory.cols();
    const int32_t W = in(kWFrame)->raw_width(), N = W / U, A = _attention_width;
    const int32_t S = in(kWStop)->raw_width(), H = last_hidden(), X = w_prenet(0)->raw_height();
    // Each take below must have its term in scratch_floats, which sized this workspace. A new or
    // wider buffer needs a change in both.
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
    // The scratch may hold old values, so the first frame, the alignment sum and the context are
    // zeroed. The LSTM states are not reset here and go on from what they hold.
    std::fill(x0.data(), x0.data() + X, 0.0f);
    std::fill(cumulative.data(), cumulative.data() + T, 0.0f);
    std::fill(context.data(), context.data() + E, 0.0f);
    // The memory is the same at every step, so its projection to the attention width is made once,
    // outside the loop.
    if (!product(_graph, memory, w_v(), processed)) return false;
    const Mat out = _outputs[0]->view<float>();
    // A rate of 0.5 gives 2, which makes up on average for the dropped values. With _dropout off
    // the factor is not used.
    const float keep_scale = 1.0f / (1.0f - _dropout_rate);
    // The lowest float lets the first step through. The step whose stop value reaches the
    // threshold still counts: firing at t = 4 leaves t = 5.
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
          for (int32_t j = 0; j < prenet[i].cols(); ++j)
            prenet[i].row(0)[j] *= mask[j] * keep_scale;
        }
        x = prenet[i];
      }
      std::memcpy(lstm_in.data(), prenet.back().data(), sizeof(float) * prenet_out);
      // This is still the previous step's context, since attention runs after the LSTM layers; at
      // step 0 it is zero.
      std::memcpy(lstm_in.data() + prenet_out, context.data(), sizeof(float) * E);
      x = lstm_in;
      for (int32_t i = 0; i < L; ++i) {
        const Mat h_state = _states[2 * i]->view<float>(),
                  c_state = _states[2 * i + 1]->view<float>();
        // The input product and bias fill the gates first, then the recurrent product is added to
        // them, hence the 1.0f. The hidden state read here is the one from the previous step.
        if (!linear(_graph, x, wx_cifo(i), b_cifo(i), gates[i]) ||
            !product(_graph, CMat(h_state), wr_cifo(i), gates[i], 1.0f))
          return false;
        // hidden[i] feeds the layer above within this step, while the two states carry over to the
        // next step.
        kesto_lstm_tf_unit(CMat(gates[i]), c_state, h_state, hidden[i], 1, _zoneout_cell,
                           _zoneout_outputs);
        x = hidden[i];
      }
      if (!linear(_graph, x, w_q(), in(kBQ), q)) return false;
      // Each convolution is done as a product of unfolded windows with its weight, and writes its
      // own columns of features: with 16 and 32 filters, columns 0 to 15 and 16 to 47.
      for (int32_t i = 0, col = 0; i < _attention_conv1d_num; ++i) {
        const int32_t Fi = conv_w(i)->raw_width();
        const Mat conv = make_matrix(features.data() + col, T, Fi, features.ld());
        location_windows(cumulative.data(), T, _pad_left[i], windows[i].first, windows[i].second);
        if (!linear(_graph, CMat(windows[i].second), conv_w(i), conv_b(i), conv)) return false;
        col += Fi;
      }
      if (!product(_graph, CMat(features), in(kWK), energies_in)) return false;
      attend(energies_in, CMat(processed), q, in(kVA)->data<const float>(), _inv_temperature,
             alignment);
      // Must follow the location windows, so that they are built from the alignments of earlier
      // steps only.
      take_context(memory, alignment.data(), cumulative.data(), context.data());
      // x still points at the last LSTM layer's output, H wide; the context just computed goes
      // behind it.
      std::memcpy(projection.data(), x.data(), sizeof(float) * H);
      std::memcpy(projection.data() + H, context.data(), sizeof(float) * E);
      // The frames go directly into row t of the output, which is where the next step's prenet
      // reads them.
      if (!linear(_graph, CMat(projection), in(kWFrame), in(kBFrame),
                  make_matrix(out.row(t), 1, W)) ||
          !linear(_graph, CMat(projection), in(kWStop), in(kBStop), stop))
        return false;
      kesto_activation_fwd(KestoActivationType::SIGMOID, CMat(stop), stop);
      m_prev = stop_of(stop.data(), S);
    }
    // Clamping waits until the loop has ended, so the frames fed back were unclamped. A maximum of
    // 4 and a decay of 0.1 give the range -4.1 to 4.
    if (!_v2) {
      const Mat done = make_matrix(out.data(), t, W);
      kesto_limit(CMat(done), done, -_max_abs_value - _lower_bound_decay, _max_abs_value);
    }
    // Only the shape changes, not the data: 5 steps of 240 values with U = 3 become 15 frames of
    // 80. Resizing must come before another run, which expects rows of W values again.
    _outputs[0]->_shape = Shape{t * U, N};
    return true;
  }

  // Each key reports under its own source.
  const char* report_file() const {
    return _v2 ? "mobile/operators/tacotron_decoder_v2_op" : "mobile/operators/tacotron_decoder_op";
  }

 private:
  // The inputs after the location convolutions.
  enum Tail : int32_t { kWK = 0, kVA, kBQ, kWFrame, kBFrame, kWStop, kBStop };

  bool read_attributes() {
    _dropout_rate = _attributes->get_single_attribute<float>("dropout_rate", 0.0f);
    // A missing rate reads as 0 and is refused.
    KESTO_CHECK_AS(std::fabs(static_cast<double>(_dropout_rate)) > 1e-6,
                   "fabs(_dropout_rate) > 1e-6", false);
    const int32_t kernel = _attributes->get_single_attribute<int32_t>("attention_kernel", 0);
    KESTO_CHECK_AS(kernel > 0, "_kernel > 0", false);
    // A list of one, so that the loops over several convolutions serve this form too.
    _kernels = {kernel};
    _attention_conv1d_num = 1;
    const int32_t P = _prenet_layer_num, L = _lstm_layer_num;
    // Apart from the prenet and LSTM inputs there are 12: the memory, w_v, w_q, the convolution's
    // weight and bias, and the seven of Tail.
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
    // A missing rate reads as 1, which inner_init takes as no dropout; a rate of 0 is refused.
    _dropout_rate = _attributes->get_single_attribute<float>("dropout_rate", 1.0f);
    KESTO_CHECK_AS(std::fabs(_dropout_rate) > 0.f, "fabs(_dropout_rate) > 0.f", false);
    _kernels = _attributes->get_single_attribute<std::vector<int32_t>>("attention_kernel", {});
    KESTO_CHECK_AS(_kernels.size() == static_cast<size_t>(_attention_conv1d_num),
                   "_kernels.size() == _attention_conv1d_num", false);
    const size_t P = _prenet_layer_num, L = _lstm_layer_num, C = _attention_conv1d_num;
    // The 1 is the memory, and the 9 are w_q, w_v and the seven of Tail.
    KESTO_CHECK_AS(_inputs.size() == 1 + P * 2 + L * 3 + C * 2 + 9,
                   "_inputs.size() == 1 + _prenet_layer_num * 2 + _lstm_layer_num * 3 + + "
                   "_attention_conv1d_num * 2 + 9",
                   false);
    if (!has_output_zero(*this)) return false;
    for (int32_t k : _kernels) KESTO_CHECK_AS(k > 0, "attention kernels > 0", false);
    return read_zoneout();
  }

  bool read_zoneout() {
    _zoneout_cell = _attributes->get_single_attribute<float>("zoneout_cell", 0.0f);
    _zoneout_outputs = _attributes->get_single_attribute<float>("zoneout_outputs", 0.0f);
    // A missing rate is 0 and passes; 1 itself is refused.
    KESTO_CHECK(_zoneout_cell >= 0.f && _zoneout_cell < 1.f, false);
    KESTO_CHECK(_zoneout_outputs >= 0.f && _zoneout_outputs < 1.f, false);
    return true;
  }

  // The positions build on one another. With two prenets and two LSTM layers the first form has
  // prenets at 2 to 5, LSTM weights at 6 to 11, w_q at 12, the convolution at 13 and 14, and the
  // tail at 15 to 21, 22 inputs in all.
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
  // In v2 w_v sits right behind w_k, so the later entries move up by one: kVA is at t0() + 2
  // instead of t0() + 1.
  Tensor* in(Tail k) const { return _inputs[t0() + (k == kWK || !_v2 ? k : k + 1)]; }
  int32_t last_hidden() const { return wr_cifo(_lstm_layer_num - 1)->raw_height(); }

  // The weights that resizing requires to be re-laid. Biases and v_a are vectors and stay out.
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
    // Follows the data through the prenets, the LSTM layers, the attention and the projections.
    // The variable width holds what the next layer reads; raw_height is a weight's input width and
    // raw_width its output width.
    const int32_t P = _prenet_layer_num, L = _lstm_layer_num, U = _unfold_factor;
    const Tensor* wv = w_v();
    KESTO_CHECK_AS(relaid_view_holds(wv), "w_v is [E, A]", false);
    _memory_width = wv->raw_height();
    _attention_width = wv->raw_width();
    const int32_t E = _memory_width, A = _attention_width;
    if (!check_weight(wv, E, A, "w_v is [E, A]")) return false;
    const Tensor* w_frame = in(kWFrame);
    // The lower bound rules out a width of 0, which the remainder test alone would pass.
    KESTO_CHECK_AS(
        relaid_view_holds(w_frame) && w_frame->raw_width() % U == 0 && w_frame->raw_width() >= U,
        "w_frame width is a multiple of _unfold_factor", false);
    // Must agree with the feedback in run, which reads this many values from the end of the
    // previous row. With W = 240 and U = 3 the first form reads 80 from offset 160, and v2 reads
    // all 240 from offset 0.
    int32_t width = _v2 ? w_frame->raw_width() : w_frame->raw_width() / U;
    for (int32_t i = 0; i < P; ++i) {
      if (!check_weight(w_prenet(i), width, -1, "w_prenet_vec[i] is [in_i, out_i]") ||
          !vector_of(b_prenet(i), w_prenet(i)->raw_width(), "b_prenet_vec[i] holds out_i"))
        return false;
      width = w_prenet(i)->raw_width();
    }
    // The first LSTM layer reads the prenet's output with the context appended.
    width += E;
    for (int32_t i = 0; i < L; ++i) {
      const int32_t G = wx_cifo(i)->raw_width();
      // A quarter of this width is the layer's hidden size, so 4096 means 1024.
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
      const int32_t F = conv->raw_width();
      if (!check_weight(
              conv, _kernels[i], F,
              _v2 ? "w_k_conv1d_vec[i] is [K_i, C_i]" : "w_k_conv1d is [attention_kernel, F]") ||
          !vector_of(conv_b(i), F, _v2 ? "b_k_conv1d_vec[i] holds C_i" : "b_k_conv1d holds F"))
        return false;
      // The convolutions' outputs lie side by side, so their widths add up to what w_k reads.
      _location_dim += F;
    }
    const Tensor* stop = in(kWStop);
    if (!check_weight(w_q(), H, A, "w_q is [H, A]") ||
        !check_weight(in(kWK), _location_dim, A, "w_k is [F, A]") ||
        !vector_of(in(kVA), A, "v_a holds A") || !vector_of(in(kBQ), A, "b_q holds A") ||
        !check_weight(w_frame, H + E, W, "w_frame is [H + E, W]") ||
        !vector_of(in(kBFrame), W, "b_frame holds W") ||
        !check_weight(stop, H + E, -1, "w_stop is [H + E, S]"))
      return false;
    return vector_of(in(kBStop), stop->raw_width(), "b_stop holds S");
  }

  // Adds up the buffers in the order run takes them, in 64 bits because the products with T can
  // grow large. With T = 100 and a kernel of 31 one convolution adds 100 + 30 + 3100 = 3230
  // floats.
  int64_t scratch_floats(int64_t T) const {
    const int64_t E = _memory_width, A = _attention_width;
    int64_t n = w_prenet(0)->raw_height();
    for (int32_t i = 0; i < _prenet_layer_num; ++i) n += b_prenet(i)->size();
    // The last prenet's width counts a second time here, for its copy in the LSTM input.
    n += b_prenet(_prenet_layer_num - 1)->size() + E;
    for (int32_t i = 0; i < _lstm_layer_num; ++i)
      n += wx_cifo(i)->raw_width() + wx_cifo(i)->raw_width() / 4;
    const int64_t S = in(kWStop)->raw_width(), H = last_hidden();
    n += A + T + T * _location_dim;
    for (size_t i = 0; i < _kernels.size(); ++i)
      n += T + _pad_left[i] + _pad_right[i] + T * _kernels[i];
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
  // Compared with the stop value after the sigmoid; not read from the attributes.
  float _stop_threshold = 0.5f;
  // One entry per convolution, rebuilt at each resize because they are derived from the memory
  // length.
  std::vector<int32_t> _pad_left, _pad_right;
  float _zoneout_cell = 0.0f;
  float _zoneout_outputs = 0.0f;
  float _max_abs_value = 0.0f;
  float _lower_bound_decay = 0.0f;
  const int32_t _max_step;
  int32_t _unfold_factor = 3;
  int32_t _location_dim = 0;
  // Stays 1 in the first form, which does not read the attribute.
  float _inv_temperature = 1.0f;
  int32_t _memory_width = 0, _attention_width = 0;
  std::vector<std::vector<float>> _dropout_masks;
};

}  // namespace

Operator* create_tacotron_decoder_op(const OperatorConfig&) { return new TacotronDecoderOp(false); }
Operator* create_tacotron_decoder_v2_op(const OperatorConfig&) {
  return new TacotronDecoderOp(true);
}

}  // namespace zur_eredi::mobile
