// The step decoder of synthesis that both streaming type keys run
// ("tacotron_decoder_stream" and "tacotron_decoder_tf_stream", one source
// each); its reports name the source of the key's class.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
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
#include "seqinfer/mobile/operators/tacotron_steps.h"
#include "seqinfer/mobile/operators/tacotron_tables.h"

namespace zur_eredi::mobile::tacotron {

// Rows of the uniform dropout tables; a stream wraps after them.
constexpr int32_t kStreamMaskRows = 10000;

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
class TacotronStreamDecoder : public Operator {
 public:
  // `file` and `line` locate the reports: the source of the type key's class.
  TacotronStreamDecoder(bool tf, const char* file, int line) : _tf(tf), _file(file), _line(line) {}

  // Checks run in dependency order: the layer counts come first because the input accessors
  // compute their slots from them, then the input count, then the tensors' shapes. A false return
  // leaves the operator partly set up.
  bool inner_init() override {
    _taco = dynamic_cast<TacotronGraph*>(_graph);
    if (!holds(_taco != nullptr, "_graph is a TacotronGraph")) return false;
    // The default of 0 fails the check that follows, so a model without this attribute is refused;
    // the layer count of the LSTM works the same way.
    _prenet_layer_num = _attributes->get_single_attribute<int32_t>("prenet_layer_num", 0);
    if (!holds(_prenet_layer_num > 0, "_prenet_layer_num > 0")) return false;
    _lstm_layer_num = _attributes->get_single_attribute<int32_t>("lstm_layer_num", 0);
    if (!holds(_lstm_layer_num > 0, "_lstm_layer_num > 0")) return false;
    const size_t P = _prenet_layer_num, L = _lstm_layer_num;
    if (_tf) {
      // Checked only: each step brings its own rate.
      const float rate = _attributes->get_single_attribute<float>("dropout_rate", 0.0f);
      // The magnitude is compared, so a missing or zero rate is refused while a negative one
      // passes this check.
      if (!holds(std::fabs(static_cast<double>(rate)) > 1e-6, "fabs(_dropout_rate) > 1e-6"))
        return false;
      const int32_t kernel = _attributes->get_single_attribute<int32_t>("attention_kernel", 0);
      if (!holds(kernel > 0, "_kernel > 0")) return false;
      // The single width becomes a list of one, so the padding, checking and convolution loops
      // below serve both forms without a branch.
      _kernels = {kernel};
      _attention_conv1d_num = 1;
      // The 11 are input 1, the query weight, one convolution weight and bias, and the seven tail
      // tensors from kWK to kBStop. With two prenet and two LSTM layers that makes 1 + 4 + 6 + 11
      // = 22 inputs.
      if (!holds(_inputs.size() == 1 + P * 2 + L * 3 + 11,
                 "_inputs.size() == 1 + _prenet_layer_num * 2 + _lstm_layer_num * 3 + 11"))
        return false;
      if (!has_output_zero(*this, _file, _line)) return false;
    } else {
      _attention_conv1d_num = _attributes->get_single_attribute<int32_t>("attention_conv1d_num", 0);
      if (!holds(_attention_conv1d_num > 0, "_attention_conv1d_num > 0")) return false;
      _kernels = _attributes->get_single_attribute<std::vector<int32_t>>("attention_kernel", {});
      if (!holds(_kernels.size() == static_cast<size_t>(_attention_conv1d_num),
                 "_kernels.size() == _attention_conv1d_num"))
        return false;
      const size_t C = _attention_conv1d_num;
      // The two counts differ by L, which is at least 1, so the count alone tells the weight
      // layouts apart. With P = 2, L = 2 and C = 3, separate weights give 26 inputs and joint ones
      // 24.
      const size_t separate = 1 + P * 2 + L * 3 + C * 2 + 9, joint = 1 + P * 2 + L * 2 + C * 2 + 9;
      if (!holds(_inputs.size() == separate || _inputs.size() == joint,
                 "_inputs.size() == 1 + _prenet_layer_num * 2 + _lstm_layer_num * 3 + + "
                 "_attention_conv1d_num * 2 + 9 || "
                 "_inputs.size() == 1 + _prenet_layer_num * 2 + _lstm_layer_num * 2 + + "
                 "_attention_conv1d_num * 2 + 9"))
        return false;
      if (!has_output_zero(*this, _file, _line)) return false;
      // This has to be settled before lstm_w, lstm_b, conv_w or tail is called: they step through
      // the inputs by per_layer(), which is 2 or 3 depending on this flag.
      _joint_lstm = _inputs.size() == joint;
      for (int32_t k : _kernels)
        if (!holds(k > 0, "attention kernels > 0")) return false;
    }
    _zoneout_cell = _attributes->get_single_attribute<float>("zoneout_cell", 0.0f);
    _zoneout_outputs = _attributes->get_single_attribute<float>("zoneout_outputs", 0.0f);
    if (!holds(_zoneout_cell >= 0.f && _zoneout_cell < 1.f,
               "_zoneout_cell >= 0.f && _zoneout_cell < 1.f"))
      return false;
    if (!holds(_zoneout_outputs >= 0.f && _zoneout_outputs < 1.f,
               "_zoneout_outputs >= 0.f && _zoneout_outputs < 1.f"))
      return false;
    if (_tf) {
      _max_abs_value = _attributes->get_single_attribute<float>("max_abs_value", 0.0f);
      _lower_bound_decay = _attributes->get_single_attribute<float>("lower_bound_decay", 0.0f);
      if (!holds(_max_abs_value > 0.f, "_max_abs_value > 0.f")) return false;
      if (!holds(_lower_bound_decay >= 0.f, "_lower_bound_decay >= 0.f")) return false;
    }
    // The factor divides the output width when the last frame of a step is located, hence the
    // lower limit of 1.
    _unfold_factor = _attributes->get_single_attribute<int32_t>("unfold_factor", 3);
    if (!holds(_unfold_factor >= 1, "_unfold_factor >= 1")) return false;
    if (!_tf) _inv_temperature = _attributes->get_single_attribute<float>("inv_temperature", 1.0f);
    for (int32_t i = 0; i < _lstm_layer_num; ++i) {
      // A bias holds four gates of H values, so 4096 values mean H = 1024. The division drops a
      // remainder here; check_widths later compares the size with 4 * H and refuses such a bias.
      _lstm_hidden_dims.push_back(static_cast<int32_t>(lstm_b(i)->size() / 4));
      // A joint weight stacks the rows for the layer input and for the hidden state, so H is taken
      // off its height. The hidden size must already be pushed, since back() reads this layer's
      // entry.
      _lstm_input_dims.push_back(lstm_w(i)->raw_height() -
                                 (_joint_lstm ? _lstm_hidden_dims.back() : 0));
    }
    // The height of the first prenet weight is the number of frame values fed back from one step
    // to the next.
    const int32_t N0 = _inputs[2]->raw_height();
    _state_prefix_dim = N0;
    // The graph learns where the LSTM part of the state begins: right after the N0 values of the
    // previous frame.
    _taco->_lstm_state_offset = N0;
    _rnn_batch = _graph->_rnn_batch;
    // The state, the views made in run and the output are single rows, so one sequence is decoded
    // at a time.
    if (!holds(_rnn_batch == 1, "_rnn_batch == 1")) return false;
    // Each layer keeps a hidden and a cell vector. With N0 = 80 and two layers of 1024 the prefix
    // is 80 + 2 * 2048 = 4176 floats.
    for (int32_t H : _lstm_hidden_dims) _state_prefix_dim += 2 * H;
    _taco->_lstm_state_dim = _state_prefix_dim - N0;
    // The state starts empty because its full width includes the memory's frame count, which is
    // first read in resize.
    bool ret = add_state(Shape{1, 0}, false, KestoDataType::FLOAT32);
    if (!holds(ret, "ret")) return false;
    // This size covers the previous frame and the LSTM states but not the context and the
    // cumulative alignment that follow them.
    _taco->_decoder_state_size = _state_prefix_dim;
    // Uniform draws; each step compares them with its own rate.
    std::mt19937 gen(0);
    // One generator with a fixed seed fills the tables layer after layer, so the draws repeat for
    // the same prenet widths. Changing the order of the layers or of the draws changes the decoded
    // frames.
    for (int32_t i = 0; i < _prenet_layer_num; ++i) {
      std::vector<float> table(static_cast<size_t>(kStreamMaskRows) * b_prenet(i)->size());
      for (float& r : table) r = mt_uniform(gen);
      _dropout_masks.push_back(std::move(table));
    }
    for (int32_t i = 0; i < _prenet_layer_num; ++i)
      if (!holds(relaid_view_holds(w_prenet(i)) && w_prenet(i)->raw_width() == b_prenet(i)->size(),
                 _tf ? "w_prenet_vec[i]->raw_width() == b_prenet_vec[i]->size()"
                     : "w_prenet_vec[i]->raw_width() == bias_prenet_vec[i].size()"))
        return false;
    for (int32_t i = 0; i < _lstm_layer_num; ++i) {
      const char* text = _joint_lstm ? "wx_wr_icfo_vec[i]->raw_width() == bias_icfo_vec[i].size()"
                         : _tf       ? "wx_cifo_vec[i]->raw_width() == b_cifo_vec[i]->size()"
                                     : "wx_cifo_vec[i]->raw_width() == bias_cifo_vec[i].size()";
      if (!holds(lstm_w(i)->raw_width() == lstm_b(i)->size(), text)) return false;
    }
    for (int32_t i = 0; i < _attention_conv1d_num; ++i) {
      if (!holds(relaid_view_holds(conv_w(i)) && conv_w(i)->raw_width() == conv_b(i)->size(),
                 "w_k_conv1d_vec[i]->raw_width() == bias_k_conv1d_vec[i].size()"))
        return false;
      // The filters of the convolutions lie side by side in one feature matrix, and this sum is
      // its column count: widths of 32 and 16 give 48.
      _location_dim += static_cast<int32_t>(conv_b(i)->size());
    }
    if (!holds(
            relaid_view_holds(tail(kWFrame)) && tail(kWFrame)->raw_width() == tail(kBFrame)->size(),
            _tf ? "w_frame->raw_width() == b_frame->size()"
                : "w_frame->raw_width() == bias_frame.size()"))
      return false;
    if (!holds(relaid_view_holds(tail(kWStop)) && tail(kWStop)->raw_width() == tail(kBStop)->size(),
               _tf ? "w_stop->raw_width() == b_stop->size()"
                   : "w_stop->raw_width() == bias_stop.size()"))
      return false;
    // The model file's checks above pass a flat weight; the products need
    // matrices.
    for (int32_t i = 0; i < _lstm_layer_num; ++i)
      if (!holds(relaid_view_holds(lstm_w(i)), "LSTM weights' views hold their sizes"))
        return false;
    if (!holds(relaid_view_holds(_inputs[2]), "w_prenet_vec[i]\'s view holds its sizes"))
      return false;
    // This comes last because it relies on the LSTM sizes and on _location_dim gathered above.
    return check_widths(N0);
  }

  // Re-lays the weight matrices that the products of run read; biases and v_a stay as they are.
  // The set must stay equal to the one matrices() returns, since resize refuses a weight that is
  // not marked as transposed.
  bool optimizatize() override {
    for (int32_t i = 0; i < _prenet_layer_num; ++i)
      if (!relay(w_prenet(i), "transpose_tensor(w_prenet_vec[i])", _file, _line)) return false;
    for (int32_t i = 0; i < _lstm_layer_num; ++i) {
      if (_joint_lstm) {
        if (!relay(lstm_w(i), "transpose_tensor(wx_wr_icfo_vec[i])", _file, _line)) return false;
      } else if (!relay(
                     lstm_w(i),
                     _tf ? "transpose_tensor( wx_cifo_vec[i])" : "transpose_tensor(wx_cifo_vec[i])",
                     _file, _line) ||
                 !relay(wr_cifo(i), "transpose_tensor(wr_cifo_vec[i])", _file, _line)) {
        return false;
      }
    }
    if (!relay(tail(kWQ), "transpose_tensor(w_q)", _file, _line)) return false;
    for (int32_t i = 0; i < _attention_conv1d_num; ++i)
      if (!relay(conv_w(i),
                 _tf ? "transpose_tensor(w_k_conv1d)" : "transpose_tensor(w_k_conv1d_vec[i])",
                 _file, _line))
        return false;
    return relay(tail(kWK), "transpose_tensor(w_k)", _file, _line) &&
           relay(tail(kWFrame), "transpose_tensor(w_frame)", _file, _line) &&
           relay(tail(kWStop), "transpose_tensor(w_stop)", _file, _line);
  }

  // Ties the step to the memory cached in the graph and derives whatever depends on its frame
  // count T: padding, state width and scratch size. It has to run again when T changes.
  bool resize() override {
    for (const Tensor* w : matrices())
      if (!holds(w->_is_transpose, "weights are re-laid")) return false;
    // The step attends to the graph's caches: input 0 must describe them.
    const Tensor* memory = _inputs[0];
    const Array<2, float>& cached = _taco->_input0_view;
    const Array<2, float>& processed = _taco->_input1_view;
    // A memory of no frames is attended to as none: the context is zero.
    if (!holds(memory->ndim() == 2 && memory->size(0) == cached.rows() &&
                   memory->size(1) == cached.cols() && memory->size(1) == _memory_width &&
                   (cached.rows() == 0 || cached.data() != nullptr),
               "input 0 is the cached memory [T, E]"))
      return false;
    if (!holds((processed.rows() == 0 || processed.data() != nullptr) &&
                   processed.rows() == cached.rows() && processed.cols() == _attention_width,
               "the cached processed memory is [T, A]"))
      return false;
    const int32_t T = memory->size(0), E = _memory_width;
    // The output holds the whole row of w_frame, which in the TF form can be several frames laid
    // end to end.
    if (!resize_to(_outputs[0], Shape{1, tail(kWFrame)->raw_width()})) return false;
    _pad_left_vec.clear();
    _pad_right_vec.clear();
    for (int32_t K : _kernels) {
      // With a stride of 1, o - T is K - 1, the padding that yields one window per memory frame.
      // An odd remainder goes to the right: K = 4 pads 1 left and 2 right, K = 31 pads 15 on both
      // sides.
      const int32_t o = (T - 1) * _conv_stride + K;
      _pad_left_vec.push_back((o - T) / 2);
      _pad_right_vec.push_back(o - T - (o - T) / 2);
    }
    // The state row is laid out as previous frame, h and c of the layers in turn, context (E) and
    // cumulative alignment (T). run finds the parts by the same offsets.
    _state_width = _state_prefix_dim + T + E;
    Tensor* state = _states[0];
    // A state that already has the right size is left untouched, so a repeated resize with the
    // same T keeps what the stream carries.
    if (state->size() != _state_width && !resize_to(state, Shape{1, _state_width})) return false;
    // The padding vectors must be filled by now, since scratch_floats adds them up.
    return grow_scratch(_graph, scratch_floats(T));
  }

  // Decodes one step: prenet, LSTM layers, attention over the cached memory, then the frame and
  // stop projections. The state is read and rewritten in place, so parts of the order matter: the
  // old context feeds the LSTM and the old cumulative alignment feeds the location features before
  // either is replaced.
  bool run() override {
    const int32_t P = _prenet_layer_num, L = _lstm_layer_num;
    const CMat memory = _taco->_input0_view;
    const CMat processed = _taco->_input1_view;
    const int32_t T = memory.rows(), E = memory.cols(), A = _attention_width;
    const int32_t N0 = _inputs[2]->raw_height(), S = tail(kWStop)->raw_width(),
                  H = _lstm_hidden_dims.back();
    float* state = _states[0]->data<float>();
    float* previous = state;
    float* context = state + _state_prefix_dim;
    float* cumulative = context + E;
    // The scratch matrices are consecutive slices of the workspace. Whatever is taken here must
    // also be counted in scratch_floats, or the later slices run past the end.
    Carve w{static_cast<float*>(_graph->_workspace->ptr())};
    std::vector<Mat> prenet;
    for (int32_t i = 0; i < P; ++i) prenet.push_back(w.take(1, b_prenet(i)->size()));
    const int32_t prenet_out = prenet.back().cols();
    const Mat lstm_in = w.take(1, prenet_out + E);
    std::vector<Mat> joint, gates, hidden;
    for (int32_t i = 0; i < L; ++i) {
      const int32_t Hi = _lstm_hidden_dims[i];
      // The row is taken for separate weights too, though they do not fill it; scratch_floats
      // counts it in both cases.
      joint.push_back(w.take(1, _lstm_input_dims[i] + Hi));
      gates.push_back(w.take(1, 4 * Hi));
      hidden.push_back(w.take(1, Hi));
    }
    const Mat q = w.take(1, A);
    const Mat features = w.take(T, _location_dim), energies_in = w.take(T, A),
              alignment = w.take(1, T);
    const Mat projection = w.take(1, H + E), stop = w.take(1, S);
    // A new stream starts from the first mask row, which makes its dropout repeatable. After row
    // 9999 the step wraps to row 0, keeping the table reads in bounds.
    if (_graph->_stream_pos == KestoStreamPos::START || _mask_row >= kStreamMaskRows) _mask_row = 0;
    // The rate is read at each step, so the caller may change it mid-stream. The scale makes up
    // for dropped values: a rate of 0.5 doubles the ones kept.
    const float rate = _taco->_dropout_rate, keep_scale = 1.0f / (1.0f - rate);
    // The first layer reads the previous frame straight from the state, which is overwritten only
    // at the end of the step.
    CMat x = make_matrix<const float>(previous, 1, N0);
    for (int32_t i = 0; i < P; ++i) {
      if (!linear(_graph, x, w_prenet(i), b_prenet(i), prenet[i])) return false;
      kesto_activation_fwd(KestoActivationType::RELU, CMat(prenet[i]), prenet[i]);
      const float* r =
          _dropout_masks[i].data() + static_cast<int64_t>(_mask_row) * prenet[i].cols();
      // The stored draws are compared with the current rate instead of being kept as masks. At a
      // rate of 0.5 a draw of 0.3 zeroes the value and one of 0.7 doubles it; at a rate of 0
      // nothing changes.
      for (int32_t j = 0; j < prenet[i].cols(); ++j)
        prenet[i].row(0)[j] *= (r[j] < rate ? 0.0f : 1.0f) * keep_scale;
      x = prenet[i];
    }
    // The row advances once a step, not once a layer: the layers share the row number, but each
    // indexes its own table by its own width.
    ++_mask_row;
    std::memcpy(lstm_in.data(), prenet.back().data(), sizeof(float) * prenet_out);
    // This is the context the previous step left in the state, as this step's attention has not
    // run yet.
    std::memcpy(lstm_in.data() + prenet_out, context, sizeof(float) * E);
    x = lstm_in;
    float* lstm_state = state + N0;
    for (int32_t i = 0; i < L; ++i) {
      const int32_t Hi = _lstm_hidden_dims[i];
      // These point into the state, at offsets that advance by 2 * Hi per layer, so what the cell
      // writes there is what the next step starts from.
      float* h = lstm_state;
      float* c = lstm_state + Hi;
      lstm_state += 2 * Hi;
      // Joint weights take the input and the hidden state as one row of x + H values in a single
      // product. Separate weights take two products into the same gates, the one with the bias
      // first and the recurrent one added to it.
      if (_joint_lstm) {
        std::memcpy(joint[i].data(), x.data(), sizeof(float) * x.cols());
        std::memcpy(joint[i].data() + x.cols(), h, sizeof(float) * Hi);
        if (!linear(_graph, CMat(joint[i]), lstm_w(i), lstm_b(i), gates[i])) return false;
      } else if (!linear(_graph, x, lstm_w(i), lstm_b(i), gates[i]) ||
                 !product(_graph, make_matrix<const float>(h, 1, Hi), wr_cifo(i), gates[i], 1.0f)) {
        return false;
      }
      // "icfo" puts the input gate first, "cifo" the candidate.
      lstm_cell_row(gates[i].data(), _joint_lstm ? 1 : 0, _joint_lstm ? 0 : 1, h, c,
                    hidden[i].data(), Hi, _zoneout_cell, _zoneout_outputs);
      // The layer's output is the next layer's input. After the loop x is the top layer's output,
      // which serves both the attention query and the final projection.
      x = hidden[i];
    }
    if (!linear(_graph, x, tail(kWQ), tail(kBQ), q)) return false;
    // Each convolution is done as a product of T windows of K values with its weight, and fills
    // its own columns of the features. With filter counts of 32 and 16 the second starts at column
    // 32; the shared leading dimension keeps the rows aligned.
    for (int32_t i = 0, col = 0; i < _attention_conv1d_num; ++i) {
      const int32_t K = _kernels[i], Fi = conv_w(i)->raw_width();
      const Mat padded = w.take(1, T + _pad_left_vec[i] + _pad_right_vec[i]);
      const Mat windows = w.take(T, K),
                conv = make_matrix(features.data() + col, T, Fi, features.ld());
      // The windows come from the cumulative alignment of the earlier steps, so this must precede
      // take_context.
      location_windows(cumulative, T, _pad_left_vec[i], padded, windows);
      if (!linear(_graph, CMat(windows), conv_w(i), conv_b(i), conv)) return false;
      col += Fi;
    }
    // The location features are projected to the attention width without a bias, so that they
    // match the processed memory and the query.
    if (!product(_graph, CMat(features), tail(kWK), energies_in)) return false;
    attend(energies_in, processed, q, tail(kVA)->data<const float>(), _inv_temperature, alignment);
    // A forced alignment replaces the computed one before the context is taken, so it steers the
    // context, the frame and the later steps as well. It must hold T floats, one per memory frame.
    if (!_tf && _taco->_alignment_input)
      std::memcpy(alignment.data(), _taco->_alignment_input, sizeof(float) * T);
    take_context(memory, alignment.data(), cumulative, context);
    std::memcpy(projection.data(), x.data(), sizeof(float) * H);
    // The projection sees the context of this step, unlike the LSTM input, which saw that of the
    // step before.
    std::memcpy(projection.data() + H, context, sizeof(float) * E);
    const Mat out = _outputs[0]->view<float>();
    if (!linear(_graph, CMat(projection), tail(kWFrame), tail(kBFrame), out) ||
        !linear(_graph, CMat(projection), tail(kWStop), tail(kBStop), stop))
      return false;
    kesto_activation_fwd(KestoActivationType::SIGMOID, CMat(stop), stop);
    // The S stop outputs, already passed through the sigmoid, are reduced to one value that the
    // graph hands on.
    _taco->_stop_value = stop_of(stop.data(), S);
    if (_tf) {
      // The last frame goes on unclamped.
      const int32_t W = out.cols();
      // With W = 240, a factor of 3 and N0 = 80, the copy starts at value 160 and takes the last
      // 80. check_widths ensures N0 <= W / _unfold_factor, so it stays inside the row. It must
      // precede the clamp, which works in place.
      std::memcpy(previous, out.data() + (W - W / _unfold_factor), sizeof(float) * N0);
      // The lower limit lies further out by the decay: a maximum of 4 with a decay of 0.1 clamps
      // to [-4.1, 4].
      kesto_limit(CMat(out), out, -(_max_abs_value + _lower_bound_decay), _max_abs_value);
    } else {
      kesto_activation_fwd(_activation, CMat(out), out);
      // Here the activated values are fed back, so the copy follows the activation, the reverse of
      // the TF order. It takes the first N0 values of the row.
      std::memcpy(previous, out.data(), sizeof(float) * N0);
    }
    // The graph gets the alignment the step really used, which is the forced one when that was
    // given.
    _taco->_alignment = alignment;
    return true;
  }

 private:
  // Reports a failed condition under the constructor's source position and passes the result
  // through, so that callers can return at once. The text is what the report shows, so it should
  // name the condition tested.
  bool holds(bool ok, const char* text) const {
    if (!ok) ErrorReporter::get()->report_source(_file, _line, "%s was not true.", text);
    return ok;
  }

  // The order is that of the inputs after the convolutions. kWQ is the exception: it sits before
  // them, and tail handles it apart.
  enum Tail : int32_t { kWQ = 0, kWK, kVA, kBQ, kWFrame, kBFrame, kWStop, kBStop };

  Tensor* w_prenet(int32_t i) const { return _inputs[2 + 2 * i]; }
  Tensor* b_prenet(int32_t i) const { return _inputs[3 + 2 * i]; }
  // Inputs 0 and 1 and the prenet pairs come before this slot, where the LSTM tensors begin.
  int32_t c0() const { return 2 + 2 * _prenet_layer_num; }
  int32_t per_layer() const { return _joint_lstm ? 2 : 3; }
  Tensor* lstm_w(int32_t i) const { return _inputs[c0() + per_layer() * i]; }
  Tensor* lstm_b(int32_t i) const { return _inputs[c0() + per_layer() * i + 1]; }
  // Valid for separate weights only. With joint weights there is no third tensor per layer, and
  // this slot belongs to something else.
  Tensor* wr_cifo(int32_t i) const { return _inputs[c0() + 3 * i + 2]; }
  int32_t c1() const { return c0() + per_layer() * _lstm_layer_num; }
  Tensor* conv_w(int32_t i) const { return _inputs[c1() + 1 + 2 * i]; }
  Tensor* conv_b(int32_t i) const { return _inputs[c1() + 2 + 2 * i]; }
  // For two prenet layers, two LSTM layers with separate weights and one convolution, c1() is 12:
  // w_q is input 12, the convolution pair 13 and 14, w_k 15 and the stop bias 21.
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
    // No attribute gives the memory width, so it is what remains of the frame weight's height
    // after the top hidden state: 1536 rows with H = 1024 leave E = 512. A negative or zero
    // remainder is refused below.
    _memory_width = w_frame->raw_height() - H;
    const Tensor* w_q = tail(kWQ);
    if (!holds(relaid_view_holds(w_q), "w_q is [H, A]")) return false;
    _attention_width = w_q->raw_width();
    const int32_t E = _memory_width, A = _attention_width;
    if (!holds(E > 0 && A > 0, "w_frame is [H + E, W]")) return false;
    // The running width is what the next weight must accept: N0 first, then the prenet outputs,
    // the context added once before the first LSTM layer, and the hidden sizes from there on.
    int32_t width = N0;
    for (int32_t i = 0; i < P; ++i) {
      if (!check_weight(w_prenet(i), width, -1, "w_prenet_vec[i] is [in_i, out_i]", _file, _line) ||
          !vector_of(b_prenet(i), w_prenet(i)->raw_width(), "bias_prenet_vec[i] holds out_i", _file,
                     _line))
        return false;
      width = w_prenet(i)->raw_width();
    }
    width += E;
    for (int32_t i = 0; i < L; ++i) {
      const int32_t Hi = _lstm_hidden_dims[i];
      // Comparing the bias with 4 * Hi catches sizes the earlier division rounded down: 4097
      // values give Hi = 1024, and 4096 does not match.
      if (!holds(Hi > 0 && lstm_b(i)->size() == 4 * Hi && _lstm_input_dims[i] == width,
                 "LSTM layer i reads x_i = the layer below's width"))
        return false;
      if (!check_weight(lstm_w(i), width + (_joint_lstm ? Hi : 0), 4 * Hi,
                        "LSTM weight i is [x_i, 4 H_i]", _file, _line) ||
          (!_joint_lstm &&
           !check_weight(wr_cifo(i), Hi, 4 * Hi, "wr_cifo_vec[i] is [H_i, 4 H_i]", _file, _line)) ||
          !vector_of(lstm_b(i), 4 * Hi, "LSTM bias i holds 4 H_i", _file, _line))
        return false;
      width = Hi;
    }
    for (int32_t i = 0; i < _attention_conv1d_num; ++i)
      if (!check_weight(conv_w(i), _kernels[i], -1, "w_k_conv1d_vec[i] is [K_i, F_i]", _file,
                        _line) ||
          !vector_of(conv_b(i), conv_w(i)->raw_width(), "bias_k_conv1d_vec[i] holds F_i", _file,
                     _line))
        return false;
    const Tensor* stop = tail(kWStop);
    // The attention sums query, location and memory terms, so the weights of the first two must
    // end in the same width A; resize holds the processed memory to it too.
    if (!check_weight(w_q, H, A, "w_q is [H, A]", _file, _line) ||
        !check_weight(tail(kWK), _location_dim, A, "w_k is [F, A]", _file, _line) ||
        !vector_of(tail(kVA), A, "v_a holds A", _file, _line) ||
        !vector_of(tail(kBQ), A, "bias_q holds A", _file, _line) ||
        !check_weight(w_frame, H + E, -1, "w_frame is [H + E, W]", _file, _line) ||
        !vector_of(tail(kBFrame), w_frame->raw_width(), "bias_frame holds W", _file, _line) ||
        !check_weight(stop, H + E, -1, "w_stop is [H + E, S]", _file, _line))
      return false;
    // A frame of the step is the next step's prenet input: the first one,
    // or in the TF form the last.
    if (_tf ? !holds(N0 <= w_frame->raw_width() / _unfold_factor,
                     "N0 <= w_frame->raw_width() / _unfold_factor")
            : !holds(w_frame->raw_width() >= N0, "w_frame->raw_width() >= N0"))
      return false;
    return vector_of(tail(kBStop), stop->raw_width(), "bias_stop holds S", _file, _line);
  }

  // Counts the floats run carves from the workspace for T memory frames, in 64 bits because the
  // products with T can grow large. It needs the padding vectors of the same T.
  int64_t scratch_floats(int64_t T) const {
    const int64_t E = _memory_width, A = _attention_width, H = _lstm_hidden_dims.back();
    int64_t n = 0;
    for (int32_t i = 0; i < _prenet_layer_num; ++i) n += b_prenet(i)->size();
    // The LSTM input row: the last prenet output followed by the context.
    n += b_prenet(_prenet_layer_num - 1)->size() + E;
    // The six hidden widths are one for the hidden part of the joint row, four for the gates and
    // one for the layer's output.
    for (int32_t i = 0; i < _lstm_layer_num; ++i)
      n += _lstm_input_dims[i] + 6 * int64_t{_lstm_hidden_dims[i]};
    n += A + T * _location_dim + T * A + T + (H + E) + tail(kWStop)->raw_width();
    // Per convolution, one padded row and T windows of K values. For T = 50 and K = 4 that is 53 +
    // 200 = 253 floats.
    for (size_t i = 0; i < _kernels.size(); ++i)
      n += T + _pad_left_vec[i] + _pad_right_vec[i] + T * _kernels[i];
    return n;
  }

  const bool _tf;
  // The pointer is kept, not the text, so the string must outlive the operator; a literal such as
  // __FILE__ does.
  const char* const _file;
  const int _line;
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
  // The prefix is fixed by the weights in inner_init; the full width also depends on T and is set
  // in resize.
  int32_t _state_prefix_dim = 0, _state_width = 0;
  // Both are derived from weight shapes in check_widths, and resize holds the graph's cached
  // memory to them.
  int32_t _memory_width = 0, _attention_width = 0;
  std::vector<std::vector<float>> _dropout_masks;
  int32_t _mask_row = 0;
};

}  // namespace zur_eredi::mobile::tacotron
