/*
 * Decodes an encoder memory of T rows into output frames, one group of frames a step, with
 * attention between two LSTM stacks. inner_init binds the flat input list to named weights, checks
 * that their widths chain and derives the remaining sizes. resize then sets the pads and grows the
 * scratch, and run carves its rows from that scratch before stepping. Both forms share one step
 * routine, which reaches its state through pointers: into graph states and scratch for a whole
 * utterance, or into one packed row when streaming. Those pointers, the rows and the dropout
 * position are members, so an object can serve only one run at a time.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/graph/tacotron_graph.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/mobile/operators/activation_op.h"
#include "seqinfer/mobile/operators/decoder_ops.h"
#include "seqinfer/mobile/operators/output_checks.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"
#include "seqinfer/mobile/operators/tacotron_ops.h"
#include "seqinfer/mobile/operators/tacotron_steps.h"
#include "seqinfer/mobile/operators/tacotron_tables.h"

namespace zur_eredi::mobile {
namespace {

using namespace tacotron;

// Rows in each prenet layer's dropout table. A step with random dropout reads one row per layer
// and then skips one, so with 2 layers the steps start at rows 0, 3, 6 and so on up to 996. The
// 334th step would start at 999, too late for two rows, and goes back to 0.
constexpr int32_t kMaskRows = 1000;
// A dropout rate or inverse temperature this close to 1 counts as exactly 1, and its scaling is
// skipped.
constexpr float kEpsilon = 1.1920929e-7f;

// The three weights of one zoneout LSTM layer ("cifo" blocks).
struct LstmLayer {
  // wx is [in, 4H], b holds 4H and wr is [H, 4H], so both products land in the same row of four
  // gate blocks. The tensors are the operator's inputs and are not owned here.
  Tensor *wx, *b, *wr;
  // H comes from the recurrent weight because its height is the width of h: a 256 x 1024 wr gives
  // 256.
  int32_t width() const { return wr->raw_height(); }
};

// The rows a decoder step works in, carved from the graph's workspace.
struct StepRows {
  // go holds a prenet input that has to be assembled, or the zero frame before the first step. In
  // the stream form cumulative, keys and context are carved with no elements, and appended and
  // stop are default matrices when the model has no such layer.
  Mat go, f_in, q, cumulative, padded, patches, features, energies, keys, alignment, context,
      joined, appended, stop;
  // One entry per layer. A gates row is 4H wide and an out row is H wide.
  std::vector<Mat> prenet, f_gates, f_out, s_gates, s_out;
};

// The decoder with a first LSTM stack under the attention query and a
// residual second stack under the projections. Besides the plain form it
// takes keys from a second memory with an appended prenet vector, or a
// duration score that fixes the step count and biases each step's
// energies; it may also feed the prenet the last frame twice.
//
// The whole-utterance form ("tacotron_decoder_v3") runs its own step loop
// up to the graph's frame limit. The streaming form
// ("tacotron_decoder_v3_stream") makes one step a call on the memory and
// keys the Tacotron graph cached; what carries over (last frame, LSTM
// states, context, cumulative alignment) is one packed state the caller
// holds, and each call brings its own dropout rate.
class TacotronDecoderV3Op : public Operator {
 public:
  explicit TacotronDecoderV3Op(bool stream) : _stream(stream) {}

  bool inner_init() override {
    const ScopedReportName named(__FILE__, report_file());
    if (_stream) {
      // The stream form reads its memory, keys and score from members of TacotronGraph, so another
      // kind of graph is refused here instead of failing in a step.
      _taco = dynamic_cast<TacotronGraph*>(_graph);
      KESTO_CHECK_AS(_taco != nullptr, "_graph is a TacotronGraph", false);
    }
    _prenet_layer_num = _attributes->get_single_attribute<int32_t>("prenet_layer_num", 0);
    KESTO_CHECK(_prenet_layer_num > 0, false);
    _prenet_act_types =
        _attributes->get_single_attribute<std::vector<std::string>>("prenet_act_type", {});
    _elu_alphas = _attributes->get_single_attribute<std::vector<float>>("elu_alpha", {});
    _f_lstm_layer_num = _attributes->get_single_attribute<int32_t>("f_lstm_layer_num", 0);
    KESTO_CHECK(_f_lstm_layer_num > 0, false);
    _s_lstm_layer_num = _attributes->get_single_attribute<int32_t>("s_lstm_layer_num", 0);
    KESTO_CHECK(_s_lstm_layer_num >= 0, false);
    // A rate of 1 switches dropout off in step, it does not drop everything. Rates near 0 are
    // refused.
    _dropout_rate = _attributes->get_single_attribute<float>("dropout_rate", 1.0f);
    KESTO_CHECK_AS(std::fabs(static_cast<double>(_dropout_rate)) > 1e-6,
                   "fabs(_dropout_rate) > 1e-6", false);
    _kernel = _attributes->get_single_attribute<int32_t>("attention_kernel", 0);
    KESTO_CHECK(_kernel > 0, false);
    _inv_temperature = _attributes->get_single_attribute<float>("inv_temperature", 1.0f);
    _norm_e_weights = _attributes->get_single_attribute<int32_t>("norm_e_weights", 0);
    KESTO_CHECK(_norm_e_weights == 0 || _norm_e_weights == 1, false);
    _use_random = _attributes->get_single_attribute<int32_t>("use_random", 0);
    KESTO_CHECK(_use_random == 0 || _use_random == 1, false);
    _has_append_gemm = _attributes->get_single_attribute<int32_t>("has_append_gemm", 1);
    KESTO_CHECK(_has_append_gemm == 0 || _has_append_gemm == 1, false);
    _is_append_style = _attributes->get_single_attribute<int32_t>("is_append_style", 0);
    KESTO_CHECK(_is_append_style == 0 || _is_append_style == 1, false);
    _is_fixed_length = _attributes->get_single_attribute<int32_t>("is_fixed_length", 0);
    KESTO_CHECK(_is_fixed_length == 0 || _is_fixed_length == 1, false);
    // In the plain form the key memory and the duration score would both be input 1, so a model
    // can have only one of them.
    if (_is_append_style == 1) KESTO_CHECK(_is_fixed_length == 0, false);
    _attention_act =
        kesto_str_to_act(_attributes->get_single_attribute("attention_act_type", "linear"));
    // The 13 are, in the plain form, the memory, six attention inputs, two append, two frame and
    // two stop inputs. The stream form has a keys input in place of w_v, which leaves the sum
    // unchanged. A fixed length adds the score and drops both stop inputs, a net loss of one. With
    // P = 1, F = 1, S = 0 and the append layer this gives 2 + 3 + 13 = 18, and a 19th input means
    // a convolution bias.
    const int32_t P = _prenet_layer_num, F = _f_lstm_layer_num, S = _s_lstm_layer_num;
    // The stream form always has its keys input and never w_v.
    const size_t num_of_inputs = 2 * P + 3 * (F + S) + (_stream ? 0 : _is_append_style) +
                                 (_has_append_gemm == 1 ? 13 : 11) - _is_fixed_length;
    KESTO_CHECK_AS(_inputs.size() == num_of_inputs || _inputs.size() == num_of_inputs + 1,
                   "_inputs.size() == num_of_inputs || _inputs.size() == num_of_inputs + 1", false);
    _has_conv_bias = _inputs.size() == num_of_inputs + 1;
    _zoneout_cell = _attributes->get_single_attribute<float>("zoneout_cell", 0.0f);
    KESTO_CHECK(_zoneout_cell >= 0.f && _zoneout_cell < 1.f, false);
    _zoneout_outputs = _attributes->get_single_attribute<float>("zoneout_outputs", 0.0f);
    KESTO_CHECK(_zoneout_outputs >= 0.f && _zoneout_outputs < 1.f, false);
    _unfold_factor = _attributes->get_single_attribute<int32_t>("unfold_factor", 1);
    KESTO_CHECK(_unfold_factor >= 1, false);
    // Has to follow the count check, which keeps the running index inside _inputs, and the flags,
    // which decide which inputs are present and so shift those behind them.
    bind();
    // The vector is filled only for models with several stop values. run_stream picks between
    // _stop_value and _stop_values by whether it is empty.
    if (_stream && _is_fixed_length == 0 && b_stop->size() != 1)
      _taco->_stop_values.resize(b_stop->size());
    KESTO_CHECK_AS(relaid_view_holds(w_frame) && w_frame->raw_width() % _unfold_factor == 0,
                   "w_frame->raw_width() % _unfold_factor == 0", false);
    // The weight's shape alone selects this mode. With w_frame 160 wide and a factor of 2, a frame
    // is 80 wide, and a first prenet weight of height 160 reads it twice. The append style also
    // widens that input, hence the two are kept apart.
    if ((w_frame->raw_width() / _unfold_factor) * 2 == w_prenet_vec[0]->raw_height()) {
      _prenet_double_frame = true;
      KESTO_CHECK(_is_append_style == false, false);
    }
    _rnn_batch = _graph->_rnn_batch;
    // The step works on single-row matrices, so each layer's h and c must be one vector.
    KESTO_CHECK(_rnn_batch == 1, false);
    if (_stream) {
      // One packed state, sized by resize once the memory is known.
      bool ret = add_state(Shape{1, _state_width}, false, KestoDataType::FLOAT32);
      KESTO_CHECK(ret, false);
    } else {
      // States are added as h, c per layer, first stack before second. run relies on this order
      // when it looks up layer l at 2l and 2l + 1.
      for (const auto* stack : {&_first, &_second})
        for (const LstmLayer& l : *stack) {
          const int32_t w_width = l.wr->raw_width();
          KESTO_CHECK(w_width % 4 == 0, false);
          const Shape h_shape{_rnn_batch, l.wr->raw_height()}, c_shape{_rnn_batch, w_width / 4};
          KESTO_CHECK_AS(add_state(h_shape, false, KestoDataType::FLOAT32), "add_state(h_shape)",
                         false);
          KESTO_CHECK_AS(add_state(c_shape, false, KestoDataType::FLOAT32), "add_state(c_shape)",
                         false);
        }
    }
    for (int32_t i = 0; i < P; ++i)
      KESTO_CHECK_AS(relaid_view_holds(w_prenet_vec[i]) &&
                         w_prenet_vec[i]->raw_width() == b_prenet_vec[i]->size(),
                     "w_prenet_vec[i]->raw_width() == b_prenet_vec[i]->size()", false);
    for (const LstmLayer& l : _first) {
      KESTO_CHECK_AS(relaid_view_holds(l.wx) && l.wx->raw_width() == l.b->size(),
                     "f_wx_cifo_vec[i]->raw_width() == f_b_cifo_vec[i]->size()", false);
      KESTO_CHECK_AS(l.wx->raw_width() == l.wr->raw_width(),
                     "f_wx_cifo_vec[i]->raw_width() == f_wr_cifo_vec[i]->raw_width()", false);
    }
    if (_has_conv_bias)
      KESTO_CHECK_AS(relaid_view_holds(w_k_conv1d) && w_k_conv1d->raw_width() == b_k_conv1d->size(),
                     "w_k_conv1d->raw_width() == b_k_conv1d->size()", false);
    for (const LstmLayer& l : _second)
      KESTO_CHECK_AS(relaid_view_holds(l.wx) && l.wx->raw_width() == l.b->size(),
                     "s_wx_cifo_vec[i]->raw_width() == s_b_cifo_vec[i]->size()", false);
    KESTO_CHECK(w_frame->raw_width() == b_frame->size(), false);
    if (_is_fixed_length == 0)
      KESTO_CHECK_AS(relaid_view_holds(w_stop) && w_stop->raw_width() == b_stop->size(),
                     "w_stop->raw_width() == b_stop->size()", false);
    // After the model's own checks: the step writes output 0 and reads the
    // first prenet weight and the recurrent weights as matrices.
    if (!has_output_zero(*this)) return false;
    KESTO_CHECK_AS(relaid_view_holds(w_prenet_vec[0]), "w_prenet_vec[i] is [in_i, out_i]", false);
    if (!_stream)
      for (const auto* stack : {&_first, &_second})
        for (const LstmLayer& l : *stack)
          KESTO_CHECK_AS(relaid_view_holds(l.wr), "wr_cifo_vec[i]\'s view holds its sizes", false);
    if (!check_widths()) return false;
    // Comes after check_widths, which has made sure that there are at least P activation names to
    // index.
    for (int32_t i = 0; i < P; ++i) _prenet_acts.push_back(prenet_act(_prenet_act_types[i]));
    // The first LSTM reads the prenet output joined with the context, so what the prenet does not
    // fill is the context. An input height of 768 after a 256-wide prenet gives 512.
    _context_dim = _first[0].wx->raw_height() - w_prenet_vec[P - 1]->raw_width();
    // Everything in the packed state except the T cumulative weights: one frame, the context, and
    // h and c of each layer. A frame of 80, a context of 512 and one layer of 256 cells give 80 +
    // 512 + 512 = 1104.
    _decoder_state_dim = w_frame->raw_width() / _unfold_factor + _context_dim;
    for (const auto* stack : {&_first, &_second})
      for (const LstmLayer& l : *stack) _decoder_state_dim += 2 * l.width();
    // The caller's state is T + this + D: the context is the D.
    if (_stream) _taco->_decoder_state_size = _decoder_state_dim - _context_dim;
    _graph->_unfold_factor = _unfold_factor;
    // The seed is fixed and the layers draw in turn from one generator, so two objects with the
    // same layer widths start from the same tables. Reordering the layers or changing kMaskRows
    // changes the output.
    if (_use_random == 1) {
      // Uniform draws; each row turns into the mask of its first use.
      std::mt19937 gen(0);
      for (int32_t i = 0; i < P; ++i) {
        std::vector<float> table(static_cast<size_t>(kMaskRows) * b_prenet_vec[i]->size());
        for (float& u : table) u = mt_uniform(gen);
        _dropout_masks.push_back(std::move(table));
      }
    }
    _hs.resize(_first.size() + _second.size());
    _cs.resize(_hs.size());
    _rows.prenet.resize(P);
    _rows.f_gates.resize(_first.size());
    _rows.f_out.resize(_first.size());
    _rows.s_gates.resize(_second.size());
    _rows.s_out.resize(_second.size());
    return true;
  }

  // Stops at the first weight that cannot be relaid. w_v is skipped in the stream form, w_append
  // without the append layer and w_stop with a fixed length, because bind leaves those pointers
  // null.
  bool optimizatize() override {
    const ScopedReportName named(__FILE__, report_file());
    for (Tensor* w : w_prenet_vec)
      if (!relay(w, "transpose_tensor(w_prenet_vec[i])")) return false;
    for (const LstmLayer& l : _first)
      if (!relay(l.wx, "transpose_tensor(f_wx_cifo_vec[i], true)") ||
          !relay(l.wr, "transpose_tensor(f_wr_cifo_vec[i], true)"))
        return false;
    if (!relay(w_q, "transpose_tensor(w_q)") ||
        !relay(w_k_conv1d, "transpose_tensor(w_k_conv1d)") ||
        !relay(w_k, "transpose_tensor(w_k)") || (!_stream && !relay(w_v, "transpose_tensor(w_v)")))
      return false;
    if (_has_append_gemm == 1 && !relay(w_append, "transpose_tensor(w_append)")) return false;
    for (const LstmLayer& l : _second)
      if (!relay(l.wx, "transpose_tensor(s_wx_cifo_vec[i], true)") ||
          !relay(l.wr, "transpose_tensor(s_wr_cifo_vec[i], true)"))
        return false;
    if (!relay(w_frame, "transpose_tensor(w_frame)")) return false;
    return _is_fixed_length == 1 || relay(w_stop, "transpose_tensor(w_stop)");
  }

  bool resize() override {
    const ScopedReportName named(__FILE__, report_file());
    if (_stream) return resize_stream();
    const Tensor* memory = _inputs[0];
    // The context is summed from memory rows of the width the stacks read.
    KESTO_CHECK_AS(memory->data_type() == KestoDataType::FLOAT32 && memory->ndim() == 2 &&
                       memory->size(0) >= 1 && memory->size(1) == _context_dim,
                   "encoder memory is [T >= 1, D]", false);
    const int32_t T = memory->size(0);
    if (_is_append_style == 1) {
      const Tensor* keys = _inputs[1];
      KESTO_CHECK_AS(keys->data_type() == KestoDataType::FLOAT32 && keys->ndim() == 2 &&
                         keys->size(0) == T && keys->size(1) == w_v->raw_height(),
                     "key_memory is [T, w_v rows]", false);
    }
    // The frame limit counts frames while the loop counts steps, so it is divided by the frames
    // per step, rounding down: 1000 frames at a factor of 3 allow 333 steps.
    _max_step = std::max(0, _graph->_max_frame / _unfold_factor);
    // A score longer than the limit wins, so that the loop can always reach the score's last row,
    // where a fixed-length run ends.
    if (_is_fixed_length == 1) _max_step = std::max(_max_step, _inputs[1]->size(0));
    // Space for the longest possible run, one row per step. run shrinks the shape to the steps it
    // really made.
    if (!resize_to(_outputs[0], Shape{_max_step, w_frame->raw_width()})) return false;
    // The pads must be set for this T before scratch_floats is called, because the padded row is
    // part of its sum.
    set_pads(T);
    if (!grow_scratch(_graph, scratch_floats(T))) return false;
    return resize_to(_graph->_alignment_out.get(), Shape{_max_step, T});
  }

  bool run() override {
    const ScopedReportName named(__FILE__, report_file());
    if (_stream) return run_stream();
    const int32_t r = _unfold_factor;
    const CMat memory = _inputs[0]->view<const float>();
    const int32_t T = memory.rows(), C = _context_dim;
    const int32_t fw = w_frame->raw_width(), m = fw / r, h0 = w_prenet_vec[0]->raw_height();
    int32_t last_step = -1;
    const float* duration = nullptr;
    if (_is_fixed_length == 1) {
      const Tensor* score = _inputs[1];
      KESTO_CHECK_AS(score->data_type() == KestoDataType::FLOAT32 && score->ndim() == 2,
                     "duration_score is [N, T]", false);
      const int32_t input_height = T;
      KESTO_CHECK_AS(score->size(1) == input_height, "duration_score.size(1) == input_height",
                     false);
      // Without a row there is no last step and every step would read past
      // the score.
      KESTO_CHECK_AS(score->size(0) >= 1, "duration_score has a row", false);
      // The step on this row reports a stop of 1, which ends the loop. A score of 40 rows
      // therefore gives 40 steps, and no step reads a bias row beyond it.
      last_step = score->size(0) - 1;
      duration = score->data<const float>();
    }
    // Carved anew on each run, since the workspace and T may have changed after the last one.
    StepRows& w = carve(T);
    std::fill(w.go.data(), w.go.data() + h0, 0.0f);
    std::fill(w.context.data(), w.context.data() + C, 0.0f);
    std::fill(w.cumulative.data(), w.cumulative.data() + T, 0.0f);
    if (_is_append_style == 1) {
      // Keys from the second memory are only projected. Keys made from the encoder memory below
      // also go through the attention activation. They are computed once and serve all steps.
      if (!product(_graph, _inputs[1]->view<const float>(), w_v, w.keys)) return false;
      // The appended vector is the tail of the first memory row. With a prenet input of 112, a
      // frame of 80 and a context of 512, k is 32 and columns 480 to 511 are copied behind the
      // zero frame. next_input overwrites only the frame part, so the tail stays for the whole
      // run.
      const int32_t k = h0 - m;
      std::memcpy(w.go.data() + m, memory.row(0) + (C - k), sizeof(float) * k);
    } else {
      if (!product(_graph, memory, w_v, w.keys)) return false;
      kesto_activation_fwd(_attention_act, CMat(w.keys), w.keys);
    }
    // Lets lstm_step update the graph's state tensors in place. The indices match the order in
    // which inner_init added them.
    for (size_t l = 0; l < _hs.size(); ++l) {
      _hs[l] = _states[2 * l]->data<float>();
      _cs[l] = _states[2 * l + 1]->data<float>();
    }
    float* out = _outputs[0]->data<float>();
    float* aligned = _graph->_alignment_out->data<float>();
    CMat x = w.go;
    float s = 0.0f;
    int32_t i = 0;
    // A stop value that is not a number ends decoding too.
    for (; i < _max_step && s < _stop_threshold; ++i) {
      // A row holds all frames of one step side by side, r frames of m values.
      float* row = out + int64_t{i} * fw;
      if (!step(x, _dropout_rate, memory, CMat(w.keys),
                duration ? duration + int64_t{i} * T : nullptr, w.context.data(),
                w.cumulative.data(), row, w))
        return false;
      std::memcpy(aligned + int64_t{i} * T, w.alignment.data(), sizeof(float) * T);
      // A fixed-length run has no stop output and makes its own: 0 until the score's last row,
      // then 1, which is above the threshold. With several stop values only the first one decides.
      s = _is_fixed_length == 1 ? (i == last_step ? 1.0f : 0.0f) : w.stop.data()[0];
      if (std::isnan(s)) s = _stop_threshold;
      // Only the step's last frame is fed back. With fw = 160 and m = 80 it starts at value 80 of
      // the row. In the plain case x points into the output itself, so that row must stay
      // unchanged until the next step has read it.
      x = next_input(row + (fw - m), w);
    }
    // The next utterance starts at the first mask row again, whatever the length of this one.
    _dropout_mask_index = 0;
    // Splits each step's row into its frames without moving data: i rows of r * m values are i * r
    // rows of m. The step that raised the stop is included.
    _outputs[0]->_shape = Shape{i * r, m};
    _graph->_alignment_out->_shape = Shape{i, T};
    return true;
  }

  // Each key reports under its own source.
  const char* report_file() const {
    return _stream ? "mobile/operators/tacotron_decoder_v3_stream_op"
                   : "mobile/operators/tacotron_decoder_v3_op";
  }

 private:
  // The step attends to the graph's caches: input 0 must describe them.
  bool resize_stream() {
    const Tensor* memory = _inputs[0];
    const Array<2, float>& cached = _taco->_input0_view;
    const Array<2, float>& keys = _taco->_input1_view;
    KESTO_CHECK_AS(memory->ndim() == 2 && memory->size(0) >= 1 &&
                       memory->size(0) == cached.rows() && memory->size(1) == cached.cols() &&
                       memory->size(1) == _context_dim && cached.data() != nullptr,
                   "input 0 is the cached memory [T, D]", false);
    const int32_t T = memory->size(0);
    KESTO_CHECK_AS(keys.data() != nullptr && keys.rows() == T && keys.cols() == w_k->raw_width(),
                   "the cached memory keys are [T, A]", false);
    if (_is_fixed_length == 1)
      KESTO_CHECK_AS(_taco->_input2_view.data() != nullptr && _taco->_input2_view.cols() == T,
                     "the cached duration score is [N, T]", false);
    if (!resize_to(_outputs[0], Shape{1, w_frame->raw_width()})) return false;
    set_pads(T);
    if (!grow_scratch(_graph, scratch_floats(T))) return false;
    // The width depends on T, so inner_init could not know it. With the 1104 of a small model and
    // T = 50 the state is 1154 wide.
    _state_width = T + _decoder_state_dim;
    Tensor* state = _states[0];
    // A state that already has the right width is left alone, because it carries the values of the
    // previous step.
    if (state->size(1) != _state_width && !resize_to(state, Shape{1, _state_width})) return false;
    return true;
  }

  bool run_stream() {
    const CMat memory = _taco->_input0_view;
    const int32_t T = memory.rows(), C = _context_dim;
    const int32_t fw = w_frame->raw_width(), m = fw / _unfold_factor;
    // A new stream begins at the first mask row and the first score row. Other calls go on from
    // where the last step stopped.
    if (_graph->_stream_pos == KestoStreamPos::START) _dropout_mask_index = _step_index = 0;
    const float* duration = nullptr;
    if (_is_fixed_length == 1) {
      // Past the last row there is no energy bias to add.
      KESTO_CHECK_AS(_step_index < _taco->_input2_view.rows(), "_step_index < duration_score rows",
                     false);
      duration = _taco->_input2_view.row(_step_index);
    }
    StepRows& w = carve(T);
    // The packed state is the frame, then h and c per layer, then the context, then the T
    // cumulative weights. With m = 80, one layer of 256 cells, a context of 512 and T = 50, h
    // starts at 0 + 80, c at 336, the context at 592 and the cumulative weights at 1104, which
    // ends the state at 1154.
    float* state = _states[0]->data<float>();
    float* frame = state;
    float* p = state + m;
    for (size_t l = 0; l < _hs.size(); ++l) {
      const int32_t H = l < _first.size() ? _first[l].width() : _second[l - _first.size()].width();
      _hs[l] = p;
      _cs[l] = p + H;
      p += 2 * H;
    }
    float* context = p;
    float* cumulative = p + C;
    const int32_t h0 = w_prenet_vec[0]->raw_height();
    // A plain prenet reads the frame straight from the state. The other two modes need a wider
    // row, which is rebuilt in go on each call because scratch does not carry over between steps.
    CMat x = make_matrix<const float>(frame, 1, m);
    if (_is_append_style == 1) {
      std::memcpy(w.go.data(), frame, sizeof(float) * m);
      std::memcpy(w.go.data() + m, memory.row(0) + (C - (h0 - m)), sizeof(float) * (h0 - m));
      x = w.go;
    } else if (_prenet_double_frame) {
      std::memcpy(w.go.data(), frame, sizeof(float) * m);
      std::memcpy(w.go.data() + m, frame, sizeof(float) * m);
      x = w.go;
    }
    float* out = _outputs[0]->data<float>();
    if (!step(x, _taco->_dropout_rate, memory, CMat(_taco->_input1_view), duration, context,
              cumulative, out, w))
      return false;
    if (_is_fixed_length == 1) {
      // Tells the caller to stop on the score's last row. A further call without a new START fails
      // the row check above.
      _taco->_stop_value = _step_index == _taco->_input2_view.rows() - 1 ? 1.0f : 0.0f;
    } else if (_taco->_stop_values.empty()) {
      _taco->_stop_value = w.stop.data()[0];
    } else {
      std::memcpy(_taco->_stop_values.data(), w.stop.data(),
                  sizeof(float) * _taco->_stop_values.size());
    }
    // Written only after the step, because x may point at this part of the state. The last of the
    // step's frames becomes the next call's input.
    std::memcpy(frame, out + (fw - m), sizeof(float) * m);
    _taco->_alignment = w.alignment;
    // Reached only when the step succeeded, so a failed call does not use up a score row.
    ++_step_index;
    return true;
  }

  // Pads the cumulative weights so that each of the T positions gets a full window of _kernel
  // values. With a stride of 1 the total is _kernel - 1: a kernel of 31 gives 15 and 15, a kernel
  // of 32 gives 15 and 16, the odd one going to the right.
  void set_pads(int32_t T) {
    const int32_t total = _kernel + (T - 1) * _conv_stride - T;
    _left_pad = total / 2;
    _right_pad = total - _left_pad;
  }

  // The next prenet input after a step whose last frame is f.
  CMat next_input(const float* f, const StepRows& w) const {
    const int32_t m = w_frame->raw_width() / _unfold_factor;
    if (_prenet_double_frame) {
      std::memcpy(w.go.data(), f, sizeof(float) * m);
      std::memcpy(w.go.data() + m, f, sizeof(float) * m);
      return w.go;
    }
    // Replaces the frame part only. The appended vector behind it was written before the first
    // step and must survive.
    if (_is_append_style == 1) {
      std::memcpy(w.go.data(), f, sizeof(float) * m);
      return w.go;
    }
    return make_matrix<const float>(f, 1, m);
  }

  // What is taken here has to be covered by scratch_floats, so a row added or widened in one must
  // be counted in the other. The sizes use the pads of the current T, which resize has to set
  // first.
  StepRows& carve(int32_t T) {
    const int32_t C = _context_dim, A = w_k->raw_width(), K = _kernel, Fc = w_k_conv1d->raw_width();
    // The stream form keeps the context and the cumulative weights in its
    // state and reads the keys from the graph.
    const int32_t own = _stream ? 0 : 1;
    Carve c{static_cast<float*>(_graph->_workspace->ptr())};
    StepRows& w = _rows;
    w.go = c.take(1, w_prenet_vec[0]->raw_height());
    for (int32_t i = 0; i < _prenet_layer_num; ++i)
      w.prenet[i] = c.take(1, b_prenet_vec[i]->size());
    w.f_in = c.take(1, w.prenet.back().cols() + C);
    for (size_t l = 0; l < _first.size(); ++l) {
      w.f_gates[l] = c.take(1, 4 * _first[l].width());
      w.f_out[l] = c.take(1, _first[l].width());
    }
    w.q = c.take(1, A);
    w.cumulative = c.take(1, own * T);
    w.padded = c.take(1, _left_pad + T + _right_pad);
    w.patches = c.take(T, K);
    w.features = c.take(T, Fc);
    w.energies = c.take(T, A);
    w.keys = c.take(own * T, A);
    w.alignment = c.take(1, T);
    w.context = c.take(1, own * C);
    w.joined = c.take(1, _first.back().width() + C);
    w.appended = _has_append_gemm == 1 ? c.take(1, b_append->size()) : Mat();
    for (size_t l = 0; l < _second.size(); ++l) {
      w.s_gates[l] = c.take(1, 4 * _second[l].width());
      w.s_out[l] = c.take(1, _second[l].width());
    }
    w.stop = _is_fixed_length == 0 ? c.take(1, w_stop->raw_width()) : Mat();
    return w;
  }

  // One decoder step from prenet input x: the LSTM states in _hs/_cs, the
  // context and the cumulative weights move on; the step's frames go to
  // `row`, its weights to w.alignment and, unless the length is fixed, its
  // stop values to w.stop.
  bool step(CMat x, float rate, const CMat& memory, const CMat& keys, const float* duration,
            float* context, float* cumulative, float* row, StepRows& w) {
    const int32_t P = _prenet_layer_num, T = memory.rows(), C = _context_dim;
    const int32_t fw = w_frame->raw_width(), top = _first.back().width();
    // The layers read consecutive rows, so a step needs P rows from its start. With P = 2, row 998
    // is the last valid start.
    if (_dropout_mask_index > kMaskRows - P) _dropout_mask_index = 0;
    // The attribute decides whether dropout runs at all. The rate passed in matters only for
    // drawing and scaling random masks.
    const bool dropout = std::fabs(_dropout_rate - 1.0f) > kEpsilon;
    for (int32_t l = 0; l < P; ++l) {
      const Mat& y = w.prenet[l];
      if (!linear(_graph, x, w_prenet_vec[l], b_prenet_vec[l], y)) return false;
      apply(_prenet_acts[l], _elu_alphas[l], y);
      if (dropout) {
        if (_use_random == 1) {
          // The row keeps the mask in place of its draws.
          float* mask =
              _dropout_masks[l].data() + static_cast<int64_t>(_dropout_mask_index++) * y.cols();
          // Draws below the rate become 0 and the others 1. When the table wraps, a rate between 0
          // and 1 maps a stored 0 to 0 and a stored 1 to 1, so the row gives the same mask again.
          for (int32_t j = 0; j < y.cols(); ++j) {
            mask[j] = mask[j] < rate ? 0.0f : 1.0f;
            y.row(0)[j] *= mask[j];
          }
          // Makes up for the dropped values: at a rate of 0.5 the survivors are doubled.
          kesto_scale(CMat(y), y, 1.0f / (1.0f - rate));
        } else {
          // Without random masks no value is dropped and the whole row is scaled down instead, by
          // 0.75 at a rate of 0.25.
          kesto_scale(CMat(y), y, 1.0f - _dropout_rate);
        }
      }
      x = y;
    }
    // Moves past the rows just read, leaving one unused. Without random masks this is the only
    // advance.
    ++_dropout_mask_index;
    const int32_t prenet_out = w.prenet.back().cols();
    // The first stack sees the context of the previous step, since this step's context needs the
    // query that the stack is about to produce.
    std::memcpy(w.f_in.data(), w.prenet.back().data(), sizeof(float) * prenet_out);
    std::memcpy(w.f_in.data() + prenet_out, context, sizeof(float) * C);
    CMat e = w.f_in;
    for (size_t l = 0; l < _first.size(); ++l) {
      if (!lstm_step(_first[l], _hs[l], _cs[l], e, w.f_gates[l], w.f_out[l])) return false;
      e = w.f_out[l];
    }
    // The query is projected and activated first, and the bias is added after the activation.
    // Swapping the two gives other scores.
    if (!product(_graph, e, w_q, w.q)) return false;
    kesto_activation_fwd(_attention_act, CMat(w.q), w.q);
    kesto_add_bias(CMat(w.q), as_vector(b_attention), w.q);
    // The location features must see the weights summed up to the previous step, so the windows
    // are cut before take_context is handed the cumulative row.
    location_windows(cumulative, T, _left_pad, w.padded, w.patches);
    if (!product(_graph, CMat(w.patches), w_k_conv1d, w.features)) return false;
    if (_has_conv_bias) kesto_add_bias(CMat(w.features), as_vector(b_k_conv1d), w.features);
    if (!product(_graph, CMat(w.features), w_k, w.energies)) return false;
    kesto_activation_fwd(_attention_act, CMat(w.energies), w.energies);
    const int32_t A = w_k->raw_width();
    // The normalised form scales by 1 / sqrt(A), which is 0.0625 for an attention width of 256.
    if (_norm_e_weights == 1)
      score_scaled_values(w.energies, keys, w.q, v_attention->data<const float>(),
                          static_cast<float>(1.0 / std::sqrt(static_cast<double>(A))), w.alignment);
    else
      score(w.energies, keys, w.q, v_attention->data<const float>(), 1.0f, w.alignment);
    // The bias goes in before the temperature and so is scaled too: a score of 1 with a bias of
    // 0.5 and an inverse temperature of 2 enters the softmax as 3.
    if (duration != nullptr)
      for (int32_t t = 0; t < T; ++t) w.alignment.data()[t] += duration[t];
    if (std::fabs(_inv_temperature - 1.0f) > kEpsilon)
      kesto_scale(CMat(w.alignment), w.alignment, _inv_temperature);
    kesto_softmax(CMat(w.alignment), w.alignment);
    take_context(memory, w.alignment.data(), cumulative, context);
    // From here on the new context is used, joined to the output of the first stack's last layer.
    std::memcpy(w.joined.data(), e.data(), sizeof(float) * top);
    std::memcpy(w.joined.data() + top, context, sizeof(float) * C);
    // z refers to the joined row or, with the append layer, to its output. The second stack adds
    // into that same row, so its earlier contents are gone afterwards.
    Mat z = w.joined;
    if (_has_append_gemm == 1) {
      if (!linear(_graph, CMat(w.joined), w_append, b_append, w.appended)) return false;
      z = w.appended;
    }
    // Each layer's output is added to its own input, which needs equal widths. The states of this
    // stack follow those of the first in _hs and _cs. With no second stack, z goes to the
    // projections as it is.
    for (size_t l = 0; l < _second.size(); ++l) {
      const size_t k = _first.size() + l;
      if (!lstm_step(_second[l], _hs[k], _cs[k], CMat(z), w.s_gates[l], w.s_out[l])) return false;
      kesto_add(CMat(w.s_out[l]), CMat(z), z);
    }
    if (!linear(_graph, CMat(z), w_frame, b_frame, make_matrix(row, 1, fw))) return false;
    // The frames stay linear, while the stop values pass through a sigmoid so that they can be
    // compared with a threshold between 0 and 1.
    if (_is_fixed_length == 0) {
      if (!linear(_graph, CMat(z), w_stop, b_stop, w.stop)) return false;
      kesto_activation_fwd(KestoActivationType::SIGMOID, CMat(w.stop), w.stop);
    }
    return true;
  }

  void bind() {
    const int32_t P = _prenet_layer_num;
    // Skips the data inputs in front of the weights: the memory, the stream form's keys, and the
    // key memory or duration score if there is one. In a plain model with P = 1 and F = 1 the
    // prenet takes inputs 1 and 2, the LSTM 3 to 5, and w_q is input 6.
    size_t k = _stream ? (_is_fixed_length == 1 ? 3 : 2)
                       : (_is_append_style == 1 || _is_fixed_length == 1 ? 2 : 1);
    for (int32_t i = 0; i < P; ++i) {
      w_prenet_vec.push_back(_inputs[k++]);
      b_prenet_vec.push_back(_inputs[k++]);
    }
    // Advances the shared index by three per layer, so the calls must stay in input order.
    const auto stack = [&](int32_t n) {
      std::vector<LstmLayer> v;
      for (int32_t l = 0; l < n; ++l, k += 3)
        v.push_back({_inputs[k], _inputs[k + 1], _inputs[k + 2]});
      return v;
    };
    _first = stack(_f_lstm_layer_num);
    w_q = _inputs[k++];
    w_k_conv1d = _inputs[k++];
    if (_has_conv_bias) b_k_conv1d = _inputs[k++];
    w_k = _inputs[k++];
    if (!_stream) w_v = _inputs[k++];
    v_attention = _inputs[k++];
    b_attention = _inputs[k++];
    if (_has_append_gemm == 1) {
      w_append = _inputs[k++];
      b_append = _inputs[k++];
    }
    _second = stack(_s_lstm_layer_num);
    w_frame = _inputs[k++];
    b_frame = _inputs[k++];
    if (_is_fixed_length == 0) {
      w_stop = _inputs[k++];
      b_stop = _inputs[k++];
    }
  }

  // gates = e · wx + b + h · wr, then the zoneout cell on the layer's states.
  bool lstm_step(const LstmLayer& l, float* h_state, float* c_state, const CMat& e,
                 const Mat& gates, const Mat& out) {
    // Views on the caller's state, so the cell's update is what the next step reads. c is taken to
    // be as wide as h, which widths_of ensures by requiring wr to be [H, 4H].
    const Mat h = make_matrix(h_state, 1, l.width()), c = make_matrix(c_state, 1, l.width());
    // The second product adds to the gates that linear has just written, so the order cannot be
    // turned round. Both must finish before the cell updates h.
    if (!linear(_graph, e, l.wx, l.b, gates) || !product(_graph, CMat(h), l.wr, gates, 1.0f))
      return false;
    kesto_lstm_tf_unit(CMat(gates), c, h, out, 1, _zoneout_cell, _zoneout_outputs);
    return true;
  }

  // Returns false so that a failed check can report and leave in one statement.
  static bool report(const std::string& text) {
    KESTO_REPORT("%s was not true.", text.c_str());
    return false;
  }

  // The relations every product of a step relies on: each weight reads the
  // width its input row has.
  bool check_widths() {
    const int32_t P = _prenet_layer_num;
    KESTO_CHECK_AS(_prenet_act_types.size() >= static_cast<size_t>(P),
                   "_prenet_act_types holds _prenet_layer_num names", false);
    KESTO_CHECK_AS(_elu_alphas.size() >= static_cast<size_t>(P),
                   "_elu_alphas holds _prenet_layer_num values", false);
    const int32_t fw = w_frame->raw_width(), m = fw / _unfold_factor;
    KESTO_CHECK_AS(m >= 1, "w_frame holds a frame", false);
    // Follows the data through the model: after each layer, width is what the next weight must
    // accept as its input.
    int32_t width = w_prenet_vec[0]->raw_height();
    // The prenet reads one frame, two, or one and the appended vector.
    const bool frame_input =
        width == m || _prenet_double_frame || (_is_append_style == 1 && width >= m);
    KESTO_CHECK_AS(frame_input, "w_prenet_vec[0] reads the frame width", false);
    for (int32_t i = 0; i < P; ++i) {
      if (!check_weight(w_prenet_vec[i], width, -1, "w_prenet_vec[i] is [in_i, out_i]") ||
          !vector_of(b_prenet_vec[i], w_prenet_vec[i]->raw_width(), "b_prenet_vec[i] holds out_i"))
        return false;
      width = w_prenet_vec[i]->raw_width();
    }
    // Strictly greater, so the context is at least one value wide.
    KESTO_CHECK_AS(relaid_view_holds(_first[0].wx) && _first[0].wx->raw_height() > width,
                   "f_wx_cifo_vec[0] reads the prenet output and a context", false);
    const int32_t C = _first[0].wx->raw_height() - width;
    // The vector is copied from the end of a memory row. If it were longer than the row, the copy
    // would start before the row's first value.
    KESTO_CHECK_AS(_is_append_style == 0 || w_prenet_vec[0]->raw_height() - m <= C,
                   "the appended vector fits in a memory row", false);
    if (!widths_of(_first, width + C, "f")) return false;
    const int32_t top = _first.back().width();
    // The attention width: w_v's, or in the stream form (keys made by the
    // encoder part) w_k's.
    const Tensor* wide = _stream ? w_k : w_v;
    KESTO_CHECK_AS(relaid_view_holds(wide), _stream ? "w_k is [Fc, A]" : "w_v is [D, A]", false);
    const int32_t A = wide->raw_width();
    const int32_t Fc = w_k_conv1d->raw_width();
    // Without a key memory the keys come from the memory itself.
    if ((!_stream &&
         !check_weight(w_v, _is_append_style == 1 ? w_v->raw_height() : C, A, "w_v is [D, A]")) ||
        !check_weight(w_q, top, A, "w_q is [H, A]") ||
        !check_weight(w_k_conv1d, _kernel, Fc, "w_k_conv1d is [attention_kernel, Fc]") ||
        (_has_conv_bias && !vector_of(b_k_conv1d, Fc, "b_k_conv1d holds Fc")) ||
        !check_weight(w_k, Fc, A, "w_k is [Fc, A]") ||
        !vector_of(v_attention, A, "v_attention holds A") ||
        !vector_of(b_attention, A, "b_attention holds A"))
      return false;
    // The projections read the joined row, or the append layer's output if there is one.
    width = top + C;
    if (_has_append_gemm == 1) {
      if (!check_weight(w_append, width, -1, "w_append is [H + C, E]") ||
          !vector_of(b_append, w_append->raw_width(), "b_append holds E"))
        return false;
      width = w_append->raw_width();
    }
    // The second stack adds each layer's output to its input.
    for (const LstmLayer& l : _second)
      if (l.width() != width) return report("s_wr_cifo_vec[i] is as wide as its input");
    if (!widths_of(_second, width, "s")) return false;
    if (!check_weight(w_frame, width, fw, "w_frame is [Z, fw]") ||
        !vector_of(b_frame, fw, "b_frame holds fw"))
      return false;
    // Has to leave here, as the stop weights are null with a fixed length.
    if (_is_fixed_length == 1) return true;
    if (!check_weight(w_stop, width, -1, "w_stop is [Z, Ws]")) return false;
    KESTO_CHECK_AS(w_stop->raw_width() >= 1, "w_stop has a stop value", false);
    return vector_of(b_stop, w_stop->raw_width(), "b_stop holds Ws");
  }

  bool widths_of(const std::vector<LstmLayer>& stack, int32_t width, const char* prefix) const {
    const std::string p(prefix);
    // Each layer's cell count becomes the input width of the next, so the layers of the first
    // stack may differ in size.
    for (const LstmLayer& l : stack) {
      const int32_t H = l.width();
      if (H < 1) return report(p + "_wr_cifo_vec[i] has cells");
      if (!check_weight(l.wx, width, 4 * H, (p + "_wx_cifo_vec[i] is [in, 4H]").c_str()) ||
          !check_weight(l.wr, H, 4 * H, (p + "_wr_cifo_vec[i] is [H, 4H]").c_str()) ||
          !vector_of(l.b, 4 * H, (p + "_b_cifo_vec[i] holds 4H").c_str()))
        return false;
      width = H;
    }
    return true;
  }

  // Counts the plain form's rows in both forms. The stream form carves fewer, so the sum is an
  // upper bound there. T is 64 bits wide to keep products such as 2 * T * A from overflowing.
  int64_t scratch_floats(int64_t T) const {
    const int64_t C = _context_dim, A = w_k->raw_width(), K = _kernel, Fc = w_k_conv1d->raw_width();
    int64_t n = w_prenet_vec[0]->raw_height();
    for (const Tensor* b : b_prenet_vec) n += b->size();
    n += b_prenet_vec.back()->size() + C;
    // Four gate blocks and one output row make 5H per layer.
    for (const auto* stack : {&_first, &_second})
      for (const LstmLayer& l : *stack) n += 5 * int64_t{l.width()};
    // In order: query, cumulative weights, padded row, patches, features, energies together with
    // keys, alignment and context.
    n += A + T + (_left_pad + T + _right_pad) + T * K + T * Fc + 2 * T * A + T + C;
    n += _first.back().width() + C;
    if (_has_append_gemm == 1) n += b_append->size();
    if (_is_fixed_length == 0) n += w_stop->raw_width();
    return n;
  }

  int32_t _prenet_layer_num = 0;
  int32_t _f_lstm_layer_num = 0;
  int32_t _s_lstm_layer_num = 0;
  int32_t _rnn_batch = 0;
  // Stays at 1, which is why the pads depend on the kernel alone.
  int32_t _conv_stride = 1;
  int32_t _kernel = 1;
  float _dropout_rate = 1.0f;
  // A stop value of exactly 0.5 already ends decoding, since the loop goes on only below it.
  float _stop_threshold = 0.5f;
  int32_t _left_pad = 0, _right_pad = 0;
  float _zoneout_cell = 0.0f;
  float _zoneout_outputs = 0.0f;
  int32_t _max_step = 2000;
  int32_t _unfold_factor = 1;
  float _inv_temperature = 1.0f;
  bool _has_conv_bias = false;
  int32_t _norm_e_weights = 0;
  int32_t _has_append_gemm = 1;
  int32_t _is_append_style = 0;
  int32_t _is_fixed_length = 0;
  bool _prenet_double_frame = false;
  int32_t _context_dim = 0;
  // Next row in the dropout tables, shared by all prenet layers.
  int32_t _dropout_mask_index = 0;
  std::vector<std::string> _prenet_act_types;
  std::vector<PrenetAct> _prenet_acts;
  KestoActivationType _attention_act = KestoActivationType::NO_ACTIVATION_TYPE;
  std::vector<float> _elu_alphas;
  std::vector<Tensor*> w_prenet_vec, b_prenet_vec;
  std::vector<LstmLayer> _first, _second;
  Tensor *w_q = nullptr, *w_k_conv1d = nullptr, *b_k_conv1d = nullptr, *w_k = nullptr,
         *w_v = nullptr;
  Tensor *v_attention = nullptr, *b_attention = nullptr, *w_append = nullptr, *b_append = nullptr;
  Tensor *w_frame = nullptr, *b_frame = nullptr, *w_stop = nullptr, *b_stop = nullptr;
  int32_t _decoder_state_dim = 0;
  // Stays 0 until the first resize, so the state that inner_init adds is only a placeholder.
  int32_t _state_width = 0;
  int32_t _use_random = 0;
  // One table per prenet layer, filled only with use_random. step overwrites the draws with masks.
  std::vector<std::vector<float>> _dropout_masks;
  // Steps made since START. Only the stream form uses it, to find its row in the duration score.
  int32_t _step_index = 0;
  const bool _stream;
  // The same object as _graph, set only in the stream form and null otherwise.
  TacotronGraph* _taco = nullptr;
  // Where the step finds each LSTM layer's h and c, and its rows.
  std::vector<float*> _hs, _cs;
  // Points into the workspace and is valid only until the workspace changes, so each run carves it
  // again.
  StepRows _rows;
};

}  // namespace

// The config is not read, since settings come from the operator's attributes in inner_init. The
// object is not kept here, so the caller has to own it.
Operator* create_tacotron_decoder_v3_op(const OperatorConfig&) {
  return new TacotronDecoderV3Op(false);
}
// Needs a TacotronGraph, which is checked in inner_init and not here.
Operator* create_tacotron_decoder_v3_stream_op(const OperatorConfig&) {
  return new TacotronDecoderV3Op(true);
}

}  // namespace zur_eredi::mobile
