/*
 * Decodes one output frame per call. The fed-back frame goes through a prenet with table-driven
 * dropout, joins the previous context, passes the LSTM stack, moves a Gaussian attention mean
 * forward and is projected to the new frame. One class serves two variants, chosen by a
 * constructor flag that decides input layout, state order and attention head. inner_init checks
 * the weights and derives the widths, optimizatize transposes the weights, resize sizes scratch
 * and state, and run relies on all three. Results besides the frame go to the TacotronGraph.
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
#include "seqinfer/mobile/operators/output_checks.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"
#include "seqinfer/mobile/operators/tacotron_ops.h"
#include "seqinfer/mobile/operators/tacotron_steps.h"
#include "seqinfer/mobile/operators/tacotron_tables.h"

namespace zur_eredi::mobile {
namespace {

using namespace tacotron;

// Rows in each prenet layer's dropout table. A step uses one row, so the draws repeat after 10000
// steps. A layer of width 256 holds 2,560,000 floats, about 10 MB.
constexpr int32_t kMaskRows = 10000;
constexpr double kTwoPi = 6.283185307179586;

// Never negative, so a mean advanced by it cannot move back. softplus(0) is about 0.693; below
// roughly -17 the sum rounds to 1 and the result is exactly 0, which is why the widths built from
// it need an epsilon.
float softplus(float x) { return std::log(std::exp(x) + 1.0f); }

// One decoder step a call with a single-Gaussian monotonic attention: the
// mean moves on by a learned softplus step. What carries over (fed-back
// frame, LSTM states, the mean, the context) is one state the caller holds;
// each call brings its own dropout rate.
//
// In "tacotron_decoder_v4_stream" the query comes from one tanh layer, the
// weights are a normal density over the encoder positions (not
// renormalised) and a stop projection follows. In
// "tacotron_decoder_v5_stream" a two-layer head gives mean step and width
// (floored by "sigma_eps"), the weights are the softmax of the log-density
// at the positions' centres, the caller may replace them, there is no stop
// and the frame stays linear; its state starts with the mean.
class TacotronDecoderV4StreamOp : public Operator {
 public:
  explicit TacotronDecoderV4StreamOp(bool v5) : _v5(v5) {}

  // Absent layer counts default to 0 and are refused by the checks. Everything derived here (cell
  // sizes, recurrent size, dropout tables, memory width) is fixed afterwards; only the scratch and
  // the state width wait for resize.
  bool inner_init() override {
    const ScopedReportName named(__FILE__, report_file());
    _taco = dynamic_cast<TacotronGraph*>(_graph);
    KESTO_CHECK_AS(_taco != nullptr, "_graph is a TacotronGraph", false);
    _prenet_layer_num = _attributes->get_single_attribute<int32_t>("prenet_layer_num", 0);
    _lstm_layer_num = _attributes->get_single_attribute<int32_t>("lstm_layer_num", 0);
    _zoneout_cell = _attributes->get_single_attribute<float>("zoneout_cell", 0.0f);
    _zoneout_outputs = _attributes->get_single_attribute<float>("zoneout_outputs", 0.0f);
    KESTO_CHECK(_prenet_layer_num > 0, false);
    KESTO_CHECK(_lstm_layer_num > 0, false);
    KESTO_CHECK(_zoneout_cell >= 0.f && _zoneout_cell < 1.f, false);
    KESTO_CHECK(_zoneout_outputs >= 0.f && _zoneout_outputs < 1.f, false);
    const size_t P = _prenet_layer_num, Q = _lstm_layer_num;
    if (_v5) {
      // With two prenet and two LSTM layers this is 2 + 4 + 4 + 6 = 16 inputs, against 18 for V4.
      // The accessors index without a bounds check, so the count has to be settled before the
      // first of them is used.
      KESTO_CHECK_AS(_inputs.size() == 2 + P * 2 + Q * 2 + 6,
                     "_inputs.size() == 2 + _prenet_layer_num * 2 + _lstm_layer_num * 2 + 6",
                     false);
      // Has to be given for V5, as the default of 0 fails the check. A positive floor keeps sigma
      // above zero, so its logarithm and the division by the variance stay finite.
      _sigma_eps = _attributes->get_single_attribute<float>("sigma_eps", 0.0f);
      KESTO_CHECK(_sigma_eps > 0, false);
    } else {
      KESTO_CHECK_AS(_inputs.size() == 2 + P * 2 + Q * 2 + 8,
                     "_inputs.size() == 2 + _prenet_layer_num * 2 + _lstm_layer_num * 2 + 8",
                     false);
    }
    for (size_t l = 0; l < Q; ++l) {
      _lstm_cell_dims.push_back(static_cast<int32_t>(lstm_b(l)->size() / 4));
      _lstm_input_dims.push_back(lstm_w(l)->raw_height() - _lstm_cell_dims.back());
    }
    _frame_in = w_prenet(0)->raw_height();
    // The frame, one value for the mean, then h and c of each layer: a frame of 80 and two layers
    // of 1024 give 80 + 1 + 4096 = 4177. The context is not counted here.
    _recurrent_dim = _frame_in + 1;
    for (int32_t C : _lstm_cell_dims) _recurrent_dim += 2 * C;
    _taco->_decoder_state_size = _recurrent_dim;
    // _state_width is still 0 at this point, because the memory width is only known after
    // check_widths. resize gives the state its real width.
    bool s = add_state(Shape{1, _state_width}, false, KestoDataType::FLOAT32);
    KESTO_CHECK_AS(s, "add_state(s)", false);
    // One generator with a fixed seed fills the tables layer after layer, so every instance with
    // the same layer widths gets the same draws. Changing the order or the number of draws changes
    // the output. Raw draws are stored rather than masks, since the rate may differ from call to
    // call.
    std::mt19937 gen(0);
    for (size_t i = 0; i < P; ++i) {
      std::vector<float> table(static_cast<size_t>(kMaskRows) * b_prenet(i)->size());
      for (float& u : table) u = mt_uniform(gen);
      _dropout_masks.push_back(std::move(table));
    }
    for (size_t i = 0; i < P; ++i)
      KESTO_CHECK_AS(
          relaid_view_holds(w_prenet(i)) && w_prenet(i)->raw_width() == b_prenet(i)->size(),
          "w_prenet_vec[i]->raw_width() == bias_prenet_vec[i].size()", false);
    for (size_t l = 0; l < Q; ++l)
      KESTO_CHECK_AS(lstm_w(l)->raw_width() == lstm_b(l)->size(),
                     "wx_wr_icfo_vec[i]->raw_width() == bias_icfo_vec[i].size()", false);
    // For V5 the match between each head bias and its weight is established here; check_widths
    // compares only the weights of that head.
    if (_v5) {
      KESTO_CHECK_AS(relaid_view_holds(g5(kWG1)) && g5(kWG1)->raw_width() == g5(kBG1)->size(),
                     "w_g1->raw_width() == bias_g1.size()", false);
      KESTO_CHECK_AS(relaid_view_holds(g5(kWG2)) && g5(kWG2)->raw_width() == g5(kBG2)->size(),
                     "w_g2->raw_width() == bias_g2.size()", false);
      KESTO_CHECK_AS(relaid_view_holds(g5(kWOut)) && g5(kWOut)->raw_width() == g5(kBOut)->size(),
                     "w_out->raw_width() == bias_out.size()", false);
      return check_ranks() && check_widths();
    }
    KESTO_CHECK_AS(relaid_view_holds(tail(kWQ)) && tail(kWQ)->raw_width() == tail(kBQ)->size(),
                   "w_q->raw_width() == bias_q.size()", false);
    KESTO_CHECK_AS(tail(kBQ)->size() == 3, "bias_q.size() == 3", false);
    KESTO_CHECK_AS(
        relaid_view_holds(tail(kWFrame)) && tail(kWFrame)->raw_width() == tail(kBFrame)->size(),
        "w_frame->raw_width() == bias_frame.size()", false);
    KESTO_CHECK_AS(
        relaid_view_holds(tail(kWStop)) && tail(kWStop)->raw_width() == tail(kBStop)->size(),
        "w_stop->raw_width() == bias_stop.size()", false);
    return check_ranks() && check_widths();
  }

  // After the model's own checks: the step writes output 0 and reads the
  // first prenet weight and the recurrent weights as matrices.
  bool check_ranks() const {
    if (!has_output_zero(*this)) return false;
    for (int32_t l = 0; l < _lstm_layer_num; ++l)
      KESTO_CHECK_AS(relaid_view_holds(lstm_w(l)), "wx_wr_icfo_vec[i]\'s view holds its sizes",
                     false);
    KESTO_CHECK_AS(relaid_view_holds(w_prenet(0)), "w_prenet_vec[i]\'s view holds its sizes",
                   false);
    return true;
  }

  // product() multiplies with the weight flagged as transposed, so each matrix is turned once
  // here, after inner_init has read the heights and widths. Biases, scale_q and shift_q keep their
  // layout. The first failure stops the chain, with earlier weights already turned.
  bool optimizatize() override {
    const ScopedReportName named(__FILE__, report_file());
    for (int32_t i = 0; i < _prenet_layer_num; ++i)
      if (!relay(w_prenet(i), "transpose_tensor(w_prenet_vec[i])")) return false;
    for (int32_t l = 0; l < _lstm_layer_num; ++l)
      if (!relay(lstm_w(l), "transpose_tensor(wx_wr_icfo_vec[i])")) return false;
    if (_v5)
      return relay(g5(kWG1), "transpose_tensor(w_g1)") &&
             relay(g5(kWG2), "transpose_tensor(w_g2)") &&
             relay(g5(kWOut), "transpose_tensor(w_out)");
    return relay(tail(kWQ), "transpose_tensor(w_q)") &&
           relay(tail(kWFrame), "transpose_tensor(w_frame)") &&
           relay(tail(kWStop), "transpose_tensor(w_stop)");
  }

  bool resize() override {
    const ScopedReportName named(__FILE__, report_file());
    // The step reads the graph's cached memory: input 0 must describe it.
    const Tensor* memory = _inputs[0];
    const Array<2, float>& cached = _taco->_input0_view;
    KESTO_CHECK_AS(memory->ndim() == 2 && memory->size(0) == cached.rows() &&
                       memory->size(1) == cached.cols() && memory->size(1) == _memory_width &&
                       (cached.rows() == 0 || cached.data() != nullptr),
                   "input 0 is the cached memory [T, D]", false);
    const int32_t T = memory->size(0), D = _memory_width;
    if (!resize_to(_outputs[0], Shape{1, frame_weight()->raw_width()})) return false;
    // This sum has to cover every take() in run and run_v5, since Carve advances without a bounds
    // check. A new take there needs its term here. Each prenet layer takes two rows, its values
    // and its mask.
    int64_t n = 0;
    for (int32_t i = 0; i < _prenet_layer_num; ++i) n += 2 * b_prenet(i)->size();
    n += b_prenet(_prenet_layer_num - 1)->size() + D;
    // Per layer: the joined input I + C, the gates, and the new output C. With C = 1024, I = 768
    // and a bias of 4096 that is 768 + 2048 + 4096 = 6912 floats.
    for (int32_t l = 0; l < _lstm_layer_num; ++l)
      n += _lstm_input_dims[l] + 2 * int64_t{_lstm_cell_dims[l]} + lstm_b(l)->size();
    // V4 also needs a T x D block for the weighted memory, which V5 avoids by multiplying
    // directly. The product is widened to 64 bits first, so a long memory does not overflow it.
    n += _v5 ? g5(kWG1)->raw_width() + g5(kWG2)->raw_width() + T + _lstm_cell_dims.back() + D
             : 3 + T + int64_t{T} * D + _lstm_cell_dims.back() + D + tail(kWStop)->raw_width();
    if (!grow_scratch(_graph, n)) return false;
    _state_width = D + _recurrent_dim;
    Tensor* state = _states[0];
    // The width depends on D and the recurrent size but not on T, so a memory of another length
    // leaves the carried state alone.
    if (state->size(1) != _state_width && !resize_to(state, Shape{1, _state_width})) return false;
    return true;
  }

  bool run() override {
    const ScopedReportName named(__FILE__, report_file());
    const int32_t P = _prenet_layer_num, Q = _lstm_layer_num;
    const CMat memory = _taco->_input0_view;
    const int32_t T = memory.rows(), D = _memory_width, H = _lstm_cell_dims.back();
    float* state = _states[0]->data<float>();
    // A new stream restarts the dropout rows, so equal inputs and rates meet equal draws. The
    // recurrent state is not cleared here.
    if (_graph->_stream_pos == KestoStreamPos::START) _dropout_mask_index = 0;
    if (_dropout_mask_index >= kMaskRows) _dropout_mask_index = 0;
    Carve w{static_cast<float*>(_graph->_workspace->ptr())};
    // Survivors are scaled up to keep the expected value: a rate of 0.5 gives a scale of 2. The
    // rate has to be below 1, or the division has no finite result.
    const float rate = _taco->_dropout_rate, scale = 1.0f / (1.0f - rate);
    // V5 keeps the mean first, V4 after the LSTM states.
    float* frame = _v5 ? state + 1 : state;
    // With a frame of 80 and one layer of 256, V4 holds the frame at 0-79, h and c at 80-591 and
    // the mean at 592; V5 holds the mean at 0, the frame at 1-80 and h and c at 81-592. The
    // context starts at 593 in both.
    float* mean = _v5 ? state : state + _recurrent_dim - 1;
    float* context = state + _recurrent_dim;
    CMat x = make_matrix<const float>(frame, 1, _frame_in);
    for (int32_t i = 0; i < P; ++i) {
      const Mat y = w.take(1, b_prenet(i)->size()), mask = w.take(1, y.cols());
      if (!linear(_graph, x, w_prenet(i), b_prenet(i), y)) return false;
      kesto_activation_fwd(KestoActivationType::RELU, CMat(y), y);
      const float* row =
          _dropout_masks[i].data() + static_cast<int64_t>(_dropout_mask_index) * y.cols();
      // A draw below the rate drops the value. At rate 0.5 a draw of 0.3 gives 0, while a draw of
      // 0.7 turns 1.2 into 2.4.
      for (int32_t j = 0; j < y.cols(); ++j) {
        mask.data()[j] = row[j] < rate ? 0.0f : 1.0f;
        y.data()[j] = y.data()[j] * mask.data()[j] * scale;
      }
      x = y;
    }
    // Advanced after the whole prenet, so all layers of a step use the same row number, each in
    // its own table.
    ++_dropout_mask_index;
    const int32_t prenet_out = x.cols();
    // The context joined here is the one left by the previous step; the attention overwrites it
    // further down, so this copy has to come first.
    const Mat r0 = w.take(1, prenet_out + D);
    std::memcpy(r0.data(), x.data(), sizeof(float) * prenet_out);
    std::memcpy(r0.data() + prenet_out, context, sizeof(float) * D);
    x = r0;
    // The LSTM states directly follow the frame in both layouts, so this offset needs no variant
    // case.
    float* lstm_state = frame + _frame_in;
    for (int32_t l = 0; l < Q; ++l) {
      const int32_t C = _lstm_cell_dims[l], I = _lstm_input_dims[l];
      const Mat xh = w.take(1, I + C), gates = w.take(1, lstm_b(l)->size()), h_new = w.take(1, C);
      float* h = lstm_state;
      float* c = lstm_state + C;
      lstm_state += 2 * C;
      std::memcpy(xh.data(), x.data(), sizeof(float) * I);
      std::memcpy(xh.data() + I, h, sizeof(float) * C);
      if (!linear(_graph, CMat(xh), lstm_w(l), lstm_b(l), gates)) return false;
      lstm_cell_row(gates.data(), 1, 0, h, c, h_new.data(), C, _zoneout_cell, _zoneout_outputs);
      x = h_new;
    }
    // The cursor goes by reference, so the head carves its rows behind those already taken and x
    // stays intact.
    if (_v5) return run_v5(w, x, mean, context, frame);
    const Mat q = w.take(1, 3);
    if (!linear(_graph, x, tail(kWQ), tail(kBQ), q)) return false;
    kesto_activation_fwd(KestoActivationType::TANH, CMat(q), q);
    const float* sq = tail(kScaleQ)->data<const float>();
    const float* hq = tail(kShiftQ)->data<const float>();
    // tanh confines the values to [-1, 1]; scale and shift then set the usable range. A value of
    // 0.5 with scale 2 and shift 1 becomes 2, and its softplus is about 2.13.
    for (int32_t k = 0; k < 3; ++k) q.data()[k] = q.data()[k] * sq[k] + hq[k];
    const float delta = softplus(q.data()[1]), sigma = softplus(q.data()[2]);
    *mean += delta;
    const float mu = *mean;
    const Mat alignment = w.take(1, T), weighted = w.take(T, D);
    // The small constants here and in den keep both divisions finite when sigma reaches 0. For
    // sigma = 1 and a position 2 away from the mean, the weight is about exp(-2) * 0.399 = 0.054.
    const float norm =
        1.0f / static_cast<float>(std::sqrt(kTwoPi * static_cast<double>(sigma * sigma)) + 1e-5);
    const double den = static_cast<double>(2.0f * sigma * sigma) + 1e-5;
    for (int32_t k = 0; k < T; ++k) {
      const float d = static_cast<float>(k) - mu;
      const float sq_d = d * d;
      alignment.data()[k] = std::exp(static_cast<float>(-static_cast<double>(sq_d) / den)) * norm;
    }
    if (T > 0) {
      kesto_mul_vec_col(memory, make_vector<const float>(alignment.data(), T), weighted);
      kesto_reduce_sum_row(CMat(weighted), make_vector(context, D));
    } else {
      // With no memory the old context must not linger, as it would enter both this projection and
      // the next step.
      std::fill(context, context + D, 0.0f);
    }
    const Mat projection = w.take(1, H + D), stop = w.take(1, tail(kWStop)->raw_width());
    std::memcpy(projection.data(), x.data(), sizeof(float) * H);
    std::memcpy(projection.data() + H, context, sizeof(float) * D);
    const Mat out = _outputs[0]->view<float>();
    if (!linear(_graph, CMat(projection), tail(kWFrame), tail(kBFrame), out) ||
        !linear(_graph, CMat(projection), tail(kWStop), tail(kBStop), stop))
      return false;
    kesto_activation_fwd(_activation, CMat(out), out);
    kesto_activation_fwd(KestoActivationType::SIGMOID, CMat(stop), stop);
    _taco->_stop_value = stop_of(stop.data(), stop.cols());
    // Feeds the activated frame back for the next call. The output may be wider than the prenet
    // input: with F = 160 and _frame_in = 80, the first 80 values return.
    std::memcpy(frame, out.data(), sizeof(float) * _frame_in);
    // Points at the scratch row, which the next run writes over, so a reader has to use it before
    // then.
    _taco->_alignment = make_matrix(alignment.data(), 1, T, T);
    return true;
  }

  // Each key reports under its own source.
  const char* report_file() const {
    return _v5 ? "mobile/operators/tacotron_decoder_v5_stream_op"
               : "mobile/operators/tacotron_decoder_v4_stream_op";
  }

 private:
  enum Head : int32_t { kWG1 = 0, kBG1, kWG2, kBG2, kWOut, kBOut };

  // Shares its base index with tail(), so the same slot is w_g1 in V5 and w_q in V4. Each accessor
  // is meaningful only for its own variant.
  Tensor* g5(Head k) const { return _inputs[2 + 2 * _prenet_layer_num + 2 * _lstm_layer_num + k]; }
  Tensor* frame_weight() const { return _v5 ? g5(kWOut) : tail(kWFrame); }

  // The V5 head, weights, context and frame after the LSTM stack; x is the
  // last LSTM output.
  bool run_v5(Carve& w, const CMat& x, float* mean, float* context, float* frame) {
    const CMat memory = _taco->_input0_view;
    const int32_t T = memory.rows(), D = _memory_width, H = _lstm_cell_dims.back();
    const Mat g1 = w.take(1, g5(kWG1)->raw_width()), g2 = w.take(1, g5(kWG2)->raw_width());
    if (!linear(_graph, x, g5(kWG1), g5(kBG1), g1)) return false;
    kesto_activation_fwd(KestoActivationType::TANH, CMat(g1), g1);
    if (!linear(_graph, CMat(g1), g5(kWG2), g5(kBG2), g2)) return false;
    *mean += softplus(g2.data()[0]);
    // The mean has already advanced here, even if the caller's weights later replace the computed
    // ones.
    const float mu = *mean;
    const float sigma = softplus(g2.data()[1]) + _sigma_eps;
    const float log_sigma = std::log(sigma), two_var = 2.0f * sigma * sigma;
    const Mat alignment = w.take(1, T);
    for (int32_t i = 0; i < T; ++i) {
      // Position i is taken at its centre, i + 0.5, so a mean of 2.5 peaks at position 2. V4
      // measures from the whole number i instead.
      const float d = static_cast<float>(static_cast<double>(i) + 0.5 - static_cast<double>(mu));
      // A term common to the whole row cancels in the softmax, so the constant part of the normal
      // log-density can be left out.
      alignment.data()[i] = -log_sigma - d * d / two_var;
    }
    if (T > 0) {
      kesto_softmax(CMat(alignment), alignment);
      // The caller's weights, when given, drive this step.
      if (_taco->_alignment_input != nullptr)
        std::memcpy(alignment.data(), _taco->_alignment_input, sizeof(float) * T);
      // The last factor, 0, makes the product replace the old context instead of adding to it.
      kesto_gemm(CMat(alignment), false, memory, false, make_matrix(context, 1, D), 1.0f, 0.0f,
                 _graph->_gemm_context->_thread_pool.get());
    } else {
      std::fill(context, context + D, 0.0f);
    }
    const Mat projection = w.take(1, H + D);
    std::memcpy(projection.data(), x.data(), sizeof(float) * H);
    std::memcpy(projection.data() + H, context, sizeof(float) * D);
    const Mat out = _outputs[0]->view<float>();
    if (!linear(_graph, CMat(projection), g5(kWOut), g5(kBOut), out)) return false;
    std::memcpy(frame, out.data(), sizeof(float) * _frame_in);
    _taco->_alignment = make_matrix(alignment.data(), 1, T, T);
    return true;
  }

  enum Tail : int32_t { kWQ = 0, kBQ, kScaleQ, kShiftQ, kWFrame, kBFrame, kWStop, kBStop };

  Tensor* w_prenet(size_t i) const { return _inputs[2 + 2 * i]; }
  Tensor* b_prenet(size_t i) const { return _inputs[3 + 2 * i]; }
  Tensor* lstm_w(size_t l) const { return _inputs[2 + 2 * _prenet_layer_num + 2 * l]; }
  Tensor* lstm_b(size_t l) const { return _inputs[3 + 2 * _prenet_layer_num + 2 * l]; }
  Tensor* tail(Tail k) const {
    return _inputs[2 + 2 * _prenet_layer_num + 2 * _lstm_layer_num + k];
  }

  // The relations the step relies on: each product reads the width its
  // input row has, the query has its three values and the stop at least one.
  bool check_widths() {
    // The frame weight's height is the last cell size plus the memory width, so D is derived from
    // it: 1536 - 1024 = 512. resize later holds the actual memory to this value.
    const Tensor* w_frame = frame_weight();
    const int32_t H = _lstm_cell_dims.back();
    _memory_width = w_frame->raw_height() - H;
    const int32_t D = _memory_width, F = w_frame->raw_width();
    KESTO_CHECK_AS(D >= 0, "w_frame is [C_last + D, F]", false);
    // Follows the row width through the step: prenet outputs, then plus D for the joined context,
    // then each layer's C.
    int32_t width = _frame_in;
    for (int32_t i = 0; i < _prenet_layer_num; ++i) {
      if (!check_weight(w_prenet(i), width, -1, "w_prenet_vec[i] is [in_i, out_i]") ||
          !vector_of(b_prenet(i), w_prenet(i)->raw_width(), "bias_prenet_vec[i] holds out_i"))
        return false;
      width = w_prenet(i)->raw_width();
    }
    width += D;
    // A layer reads the first I_i values of the row below it and gives its
    // weight's width of gate values, of which the gates take the first 4 C_i.
    for (int32_t l = 0; l < _lstm_layer_num; ++l) {
      const int32_t C = _lstm_cell_dims[l], I = _lstm_input_dims[l];
      KESTO_CHECK_AS(I >= 0 && I <= width, "LSTM layer i reads I_i <= the layer below's width",
                     false);
      if (!check_weight(lstm_w(l), I + C, -1, "wx_wr_icfo_vec[i] is [I_i + C_i, 4 C_i]") ||
          !vector_of(lstm_b(l), static_cast<int32_t>(lstm_b(l)->size()),
                     "bias_icfo_vec[i] holds 4 C_i"))
        return false;
      width = C;
    }
    if (_v5) {
      const int32_t G1 = g5(kWG1)->raw_width(), G2 = g5(kWG2)->raw_width();
      if (!check_weight(g5(kWG1), H, G1, "w_g1 is [C_last, G1]") ||
          !check_weight(g5(kWG2), G1, G2, "w_g2 is [G1, G2]") ||
          !check_weight(w_frame, H + D, F, "w_out is [C_last + D, F]"))
        return false;
      KESTO_CHECK_AS(G2 >= 2, "w_g2 gives a mean step and a width", false);
      // run_v5 copies _frame_in values out of the output row into the state, so a narrower output
      // would be read past its end.
      KESTO_CHECK_AS(_frame_in <= F, "the fed-back frame fits in the output", false);
      return true;
    }
    const Tensor* stop = tail(kWStop);
    if (!check_weight(tail(kWQ), H, 3, "w_q is [C_last, 3]") ||
        !vector_of(tail(kBQ), 3, "bias_q holds 3") ||
        !check_weight(w_frame, H + D, F, "w_frame is [C_last + D, F]") ||
        !vector_of(tail(kBFrame), F, "bias_frame holds F") ||
        !check_weight(stop, H + D, -1, "w_stop is [C_last + D, S]"))
      return false;
    // run reads three values of each through raw pointers; longer tensors are accepted and the
    // rest is ignored.
    KESTO_CHECK_AS(
        tail(kScaleQ)->data_type() == KestoDataType::FLOAT32 && tail(kScaleQ)->size() >= 3,
        "scale_q holds 3 values", false);
    KESTO_CHECK_AS(
        tail(kShiftQ)->data_type() == KestoDataType::FLOAT32 && tail(kShiftQ)->size() >= 3,
        "shift_q holds 3 values", false);
    KESTO_CHECK_AS(_frame_in <= F, "the fed-back frame fits in the output", false);
    return vector_of(tail(kBStop), stop->raw_width(), "bias_stop holds S");
  }

  // The same object as _graph, seen by its derived type; inner_init sets it and nothing here frees
  // it.
  TacotronGraph* _taco = nullptr;
  int32_t _prenet_layer_num = 0, _lstm_layer_num = 0;
  float _zoneout_cell = 0.0f, _zoneout_outputs = 0.0f;
  std::vector<int32_t> _lstm_cell_dims, _lstm_input_dims;
  int32_t _frame_in = 0, _recurrent_dim = 0, _state_width = 0, _memory_width = 0;
  // One table per prenet layer, stored row after row: kMaskRows rows, each as wide as that layer's
  // bias.
  std::vector<std::vector<float>> _dropout_masks;
  int32_t _dropout_mask_index = 0;
  const bool _v5;
  float _sigma_eps = 0.0f;
};

}  // namespace

// The config is not read; settings come from the attributes in inner_init. The caller receives the
// object from new.
Operator* create_tacotron_decoder_v4_stream_op(const OperatorConfig&) {
  return new TacotronDecoderV4StreamOp(false);
}
Operator* create_tacotron_decoder_v5_stream_op(const OperatorConfig&) {
  return new TacotronDecoderV4StreamOp(true);
}

}  // namespace zur_eredi::mobile
