/*
 * Runs one step of a recurrent decoder: the frame in state 0 passes the prenet, is joined with a
 * conditioning row and goes through the LSTM layers, whose h and c stay in the states from step to
 * step. The layer counts must be read before the inputs are bound, and the inputs bound before the
 * states, tables and scratch are set up, since those take their widths from the bound biases. The
 * scratch views hold nothing that the next step needs.
 */
#include "seqinfer/mobile/operators/tp_ar_stack.h"

#include <cmath>
#include <cstring>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/gemm.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/recurrent_ops.h"
#include "seqinfer/mobile/operators/tacotron_tables.h"

// The stack's members report as the decoder they serve.
#undef KESTO_REPORT_FILE
#define KESTO_REPORT_FILE _report_file

namespace zur_eredi::mobile {

bool TpArStack::read_layer_counts() {
  // The default of 0 makes a missing attribute fail the check below.
  _prenet_layer_num = _attributes->get_single_attribute<int32_t>("prenet_layer_num", 0);
  KESTO_CHECK(_prenet_layer_num > 0, false);
  _lstm_layer_num = _attributes->get_single_attribute<int32_t>("lstm_layer_num", 0);
  KESTO_CHECK(_lstm_layer_num > 0, false);
  return true;
}

bool TpArStack::read_zoneout() {
  _zoneout_cell = _attributes->get_single_attribute<float>("zoneout_cell", 0.0f);
  _zoneout_outputs = _attributes->get_single_attribute<float>("zoneout_outputs", 0.0f);
  // Both rates default to 0 and pass when absent; NaN fails the comparisons and is refused.
  KESTO_CHECK(_zoneout_cell >= 0.f && _zoneout_cell < 1.f, false);
  KESTO_CHECK(_zoneout_outputs >= 0.f && _zoneout_outputs < 1.f, false);
  return true;
}

bool TpArStack::bind_prenet(size_t first) {
  for (int32_t i = 0; i < _prenet_layer_num; ++i) {
    // With `first` = 3, layer 1 has its weight at input 5 and its bias at 6. The index [i] matches
    // push_back only while the vectors start empty, so binding runs once per instance.
    _w_prenet.push_back(_inputs[first + 2 * i]);
    _bias_prenet.push_back(as_vector(_inputs[first + 1 + 2 * i]));
    KESTO_CHECK_AS(_w_prenet[i]->raw_width() == _bias_prenet[i].size(0),
                   "_w_prenet[i]->raw_width() == _bias_prenet[i].size()", false);
  }
  return true;
}

bool TpArStack::bind_lstm(size_t first) {
  for (int32_t i = 0; i < _lstm_layer_num; ++i) {
    _wx_wr_icfo.push_back(_inputs[first + 2 * i]);
    _bias_icfo.push_back(as_vector(_inputs[first + 1 + 2 * i]));
    KESTO_CHECK_AS(_wx_wr_icfo[i]->raw_width() == _bias_icfo[i].size(0),
                   "_wx_wr_icfo[i]->raw_width() == _bias_icfo[i].size()", false);
    // The width holds four blocks of H, so 1024 gives H = 256; hidden() divides by 4 and would
    // drop a remainder.
    KESTO_CHECK(_wx_wr_icfo[i]->raw_width() % 4 == 0, false);
  }
  return true;
}

bool TpArStack::check_stack(int32_t first_extra) const {
  for (const Tensor* w : _w_prenet)
    KESTO_CHECK_AS(relaid_view_holds(w), "the weights' views hold their sizes", false);
  for (const Tensor* w : _wx_wr_icfo)
    KESTO_CHECK_AS(relaid_view_holds(w), "the weights' views hold their sizes", false);
  for (int32_t i = 1; i < _prenet_layer_num; ++i)
    KESTO_CHECK_AS(_w_prenet[i]->raw_height() == _bias_prenet[i - 1].size(0),
                   "prenet layer i reads layer i - 1", false);
  // lstm_stack copies raw_height − H values from the layer below, and this equality keeps that
  // copy within its output: 1024 units under 512 need a height of 1536.
  for (int32_t i = 1; i < _lstm_layer_num; ++i)
    KESTO_CHECK_AS(_wx_wr_icfo[i]->raw_height() == hidden(i - 1) + hidden(i),
                   "LSTM layer i reads layer i - 1 and h", false);
  if (first_extra >= 0)
    KESTO_CHECK_AS(_wx_wr_icfo[0]->raw_height() == prenet_width() + first_extra + hidden(0),
                   "the first LSTM reads the prenet, the row and h", false);
  return true;
}

bool TpArStack::register_states(int32_t frame) {
  add_state(Shape{1, frame}, false, KestoDataType::FLOAT32);
  for (int32_t i = 0; i < _lstm_layer_num; ++i) {
    add_state(Shape{1, hidden(i)}, false, KestoDataType::FLOAT32);
    add_state(Shape{1, hidden(i)}, false, KestoDataType::FLOAT32);
  }
  // frame_state() and lstm_stack index the states from 0, so nothing may be registered before
  // these; two layers make 5.
  KESTO_CHECK_AS(_states.size() == 1u + 2u * _lstm_layer_num, "the states are registered", false);
  return true;
}

bool TpArStack::build_dropout_tables(std::mt19937& gen) {
  for (int32_t i = 0; i < _prenet_layer_num; ++i) {
    const int32_t W = _bias_prenet[i].size(0);
    _mask_buffers.push_back(
        std::make_shared<Buffer>(sizeof(float) * int64_t{_dropout_mask_num} * W));
    KESTO_CHECK_AS(_mask_buffers.back()->commit(), "the dropout tables are allocated", false);
    float* table = static_cast<float*>(_mask_buffers.back()->ptr());
    // The table keeps raw uniforms, and prenet compares them with the rate. One generator runs
    // through all the layers, so another loop order would change every mask for a given seed.
    for (int64_t k = 0; k < int64_t{_dropout_mask_num} * W; ++k) table[k] = mt_uniform(gen);
    _dropout_masks.push_back(make_matrix(table, _dropout_mask_num, W));
  }
  return true;
}

// Must agree with carve: per LSTM layer the cell input, 4H for the gates and H for the output.
// Prenets of 256 and 256 with one LSTM of input height 1792 and H = 1024 take 512 + 1792 + 5120 =
// 7424 floats.
int64_t TpArStack::stack_floats() const {
  int64_t n = 0;
  for (const auto& b : _bias_prenet) n += b.size(0);
  for (int32_t i = 0; i < _lstm_layer_num; ++i)
    n += _wx_wr_icfo[i]->raw_height() + 5 * int64_t{hidden(i)};
  return n;
}

void TpArStack::carve(float*& ws, Scratch& s) const {
  s = Scratch{};
  for (int32_t i = 0; i < _prenet_layer_num; ++i) {
    s.pre.push_back(make_matrix(ws, 1, _bias_prenet[i].size(0)));
    ws += _bias_prenet[i].size(0);
  }
  for (int32_t i = 0; i < _lstm_layer_num; ++i) {
    const int32_t H = hidden(i);
    s.cell.push_back(make_matrix(ws, 1, _wx_wr_icfo[i]->raw_height()));
    ws += _wx_wr_icfo[i]->raw_height();
    s.gates.push_back(make_matrix(ws, 1, 4 * H));
    ws += 4 * H;
    s.out.push_back(make_matrix(ws, 1, H));
    ws += H;
  }
}

bool TpArStack::prenet(Scratch& s) {
  if (_dropout_mask_index >= _dropout_mask_num) _dropout_mask_index = 0;
  const int32_t r = _dropout_mask_index;
  // Survivors are scaled up to keep the expected value: at a rate of 0.5, a draw of 0.3 zeroes the
  // unit and 0.7 doubles it.
  const float keep = 1.0f / (1.0f - _dropout_rate);
  Array<2, const float> v = make_matrix<const float>(frame_state(), 1, _w_prenet[0]->raw_height());
  for (int32_t i = 0; i < _prenet_layer_num; ++i) {
    if (!affine(v, _w_prenet[i], _bias_prenet[i], s.pre[i])) return false;
    kesto_activation_fwd(KestoActivationType::RELU, Array<2, const float>(s.pre[i]), s.pre[i]);
    const float* u = _dropout_masks[i].row(r);
    float* p = s.pre[i].data();
    // The mask multiplies, then the scale: at a rate of 1 the dropped units
    // are 0 times infinity, not a number.
    for (int32_t k = 0; k < s.pre[i].cols(); ++k)
      p[k] = p[k] * (u[k] < _dropout_rate ? 0.0f : 1.0f) * keep;
    v = s.pre[i];
  }
  // Every layer used the same row number in its own table. The index moves only after all products
  // succeeded; past row 999 it stands at 1000 until the next call wraps it.
  ++_dropout_mask_index;
  return true;
}

// Wp + n must equal the input part of layer 0, because lstm_stack writes h directly behind it.
bool TpArStack::step(Scratch& s, const float* row, int32_t n) {
  if (!prenet(s)) return false;
  const int32_t Wp = prenet_width();
  std::memcpy(s.cell[0].data(), s.pre.back().data(), sizeof(float) * Wp);
  std::memcpy(s.cell[0].data() + Wp, row, sizeof(float) * n);
  return lstm_stack(s, nullptr);
}

bool TpArStack::lstm_stack(Scratch& s, const float* residual) {
  for (int32_t i = 0; i < _lstm_layer_num; ++i) {
    const int32_t H = hidden(i), In = _wx_wr_icfo[i]->raw_height() - H;
    float* h = _states[1 + 2 * i]->data<float>();
    float* c = _states[2 + 2 * i]->data<float>();
    if (i > 0) std::memcpy(s.cell[i].data(), s.out[i - 1].data(), sizeof(float) * In);
    // h is still the previous step's here; the cell call below updates it.
    std::memcpy(s.cell[i].data() + In, h, sizeof(float) * H);
    if (!affine(s.cell[i], _wx_wr_icfo[i], _bias_icfo[i], s.gates[i])) return false;
    lstm_cell_row(s.gates[i].data(), 1, 0, h, c, s.out[i].data(), H, _zoneout_cell,
                  _zoneout_outputs);
    // Added after the cell has run, so the residual reaches the next layer and the caller but not
    // the stored h and c. Every layer adds the same H values, the last one included.
    if (residual)
      for (int32_t k = 0; k < H; ++k) s.out[i].data()[k] += residual[k];
  }
  return true;
}

bool TpArStack::affine(const Array<2, const float>& v, const Tensor* w,
                       const Array<1, const float>& b, const Array<2, float>& out) {
  if (!kesto_gemm_wrapper(v, false, w, true, out, 1.0f, 0.0f, _graph->_gemm_context, nullptr))
    return false;
  kesto_add_bias(Array<2, const float>(out), b, out);
  return true;
}

bool TpArStack::float32_rows_and_biases() const {
  if (_outputs.empty() || _inputs[0]->data_type() != KestoDataType::FLOAT32 ||
      _outputs[0]->data_type() != KestoDataType::FLOAT32)
    return false;
  for (size_t k = 2; k < _inputs.size(); k += 2)
    if (_inputs[k]->data_type() != KestoDataType::FLOAT32) return false;
  return true;
}

bool TpArStack::transpose_stack() {
  bool ok = true;
  // The call stands before `&& ok` so that a failure does not short-circuit the remaining weights.
  for (Tensor* w : _w_prenet) ok = transpose_tensor(w, false) && ok;
  for (Tensor* w : _wx_wr_icfo) ok = transpose_tensor(w, false) && ok;
  return ok;
}

float PolarNormal::operator()(std::mt19937& gen) {
  if (_saved) {
    _saved = false;
    return _value;
  }
  float u, v, s;
  do {
    u = 2.0f * mt_uniform(gen) - 1.0f;
    v = 2.0f * mt_uniform(gen) - 1.0f;
    // Points outside the unit circle are redrawn, and so is s = 0, where the logarithm is
    // infinite. For u = 0.5 and v = −0.5, s is 0.5 and f about 1.665: 0.833 is returned and −0.833
    // saved.
    s = u * u + v * v;
  } while (!(s > 0.0f && s <= 1.0f));
  const float f = std::sqrt(-2.0f * std::log(s) / s);
  _value = v * f;
  _saved = true;
  return u * f;
}

float PolarNormal::truncated(std::mt19937& gen) {
  float e;
  // Rejected values are used up, so the number of draws taken from `gen` varies.
  do e = (*this)(gen);
  while (e > 2.0f || e < -2.0f);
  return e;
}

}  // namespace zur_eredi::mobile
