/*
 * Decodes a whole utterance step by step: the last frame of the previous step goes through the
 * prenet, joins the previous context in the first LSTM stack, and the resulting query attends over
 * the encoder memory before the second stack yields new frames and a stop value. inner_init
 * gathers and checks the weights and registers the recurrent states, optimizatize relays the
 * weight matrices, and resize sizes outputs and scratch for the longest run; run relies on all of
 * this. Scratch is one graph workspace whose size is computed apart from the code that carves it,
 * so both must change together.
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
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/kernels/unary_math.h"
#include "seqinfer/kernels/vec_math.h"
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

// Rows in each prenet layer's dropout mask table; steps wrap around it, so step 1000 reads row 0
// again.
constexpr int32_t kMaskRows = 1000;
// Tolerance within which a dropout rate or inverse temperature counts as exactly 1 and its scaling
// is skipped.
constexpr float kEpsilon = 1.1920929e-7f;

// One row of a peephole LSTM cell: the input and forget gates look at the
// old cell, the output gate at the new one; the stored cell is the zoneout
// mix z·old + (1 − z)·new while the output uses the new cell alone. Unlike
// the engine's cell of this name it never clips.
void kesto_lstm_unit(const float* gates, const float* wc_i, const float* wc_f, const float* wc_o, float* cell,
                     float* out, int32_t c, float z) {
  // gates holds four consecutive blocks of c floats: candidate, input, forget, output. With c = 2
  // the output block starts at index 6.
  const float* cand = gates;
  const float* gi = gates + c;
  const float* gf = gates + 2 * c;
  const float* go = gates + 3 * c;
  int32_t j = 0;
  const __m128 zv = _mm_set1_ps(z), keep = _mm_set1_ps(1.0f - z);
  // Takes four cells at a time with unaligned loads, so c needs no particular multiple: for c = 6
  // this loop does cells 0 to 3 and the scalar loop does 4 and 5.
  for (; j + 4 <= c; j += 4) {
    const __m128 prev = _mm_loadu_ps(cell + j);
    const __m128 i = vec::sigmoid4(_mm_add_ps(_mm_mul_ps(_mm_loadu_ps(wc_i + j), prev), _mm_loadu_ps(gi + j)));
    const __m128 f = vec::sigmoid4(_mm_add_ps(_mm_mul_ps(_mm_loadu_ps(wc_f + j), prev), _mm_loadu_ps(gf + j)));
    const __m128 next = _mm_add_ps(_mm_mul_ps(i, vec::tanh4(_mm_loadu_ps(cand + j))), _mm_mul_ps(f, prev));
    const __m128 o = vec::sigmoid4(_mm_add_ps(_mm_mul_ps(_mm_loadu_ps(wc_o + j), next), _mm_loadu_ps(go + j)));
    _mm_storeu_ps(out + j, _mm_mul_ps(o, vec::tanh4(next)));
    // The cell is overwritten last, as both peephole gates and the new value need the old one.
    // With z = 0.1, old 1.0 and new 0.5, the stored cell is 0.1 + 0.45 = 0.55.
    _mm_storeu_ps(cell + j, _mm_add_ps(_mm_mul_ps(zv, prev), _mm_mul_ps(keep, next)));
  }
  const auto sig = [](float x) { return 1.0f / (1.0f + std::exp(-x)); };
  // Same formulas for the remaining c % 4 cells; a change to the cell equations has to be made in
  // both loops.
  for (; j < c; ++j) {
    const float prev = cell[j];
    const float i = sig(wc_i[j] * prev + gi[j]), f = sig(wc_f[j] * prev + gf[j]);
    const float next = i * std::tanh(cand[j]) + f * prev;
    out[j] = sig(wc_o[j] * next + go[j]) * std::tanh(next);
    cell[j] = z * prev + (1.0f - z) * next;
  }
}

// The seven weights of one projected peephole LSTM layer, in model order.
struct PeepholeLayer {
  // Filled by position in collect, so the declaration order is the input order. Note that wc_o
  // precedes wc_f here, while kesto_lstm_unit takes wc_f before wc_o.
  Tensor *wx, *b, *wc_i, *wc_o, *wc_f, *wr, *wy;
  // wr maps the p-wide recurrent row to four gate blocks, so its width is 4c: a width of 4096
  // means 1024 cells, and its height is p.
  int32_t cells() const { return wr->raw_width() / 4; }
  int32_t width() const { return wr->raw_height(); }
};

// The rows one layer works in during a step.
struct PeepholeRows {
  // gates is 4c wide, cell is c wide and the other three are p wide. carve_rows fills them by
  // position, so the order matters.
  Mat gates, cell, proj, mix_new, mix_old;
};

// The whole-utterance decoder with two projected peephole LSTM stacks:
// the first feeds the attention query, the second the frame and stop
// projections. Each step's attention weights land in the graph's alignment,
// and the step count is bounded by the graph's frame limit.
class TacotronDecoderV1Op : public Operator {
 public:
  // Reads the attributes, then the inputs. The layer counts must be known before the input count
  // can be checked, and that check must pass before collect indexes into the inputs.
  bool inner_init() override {
    _prenet_layer_num = _attributes->get_single_attribute<int32_t>("prenet_layer_num", 0);
    KESTO_CHECK(_prenet_layer_num > 0, false);
    const int32_t P = _prenet_layer_num;
    // Without prenet_act_type every prenet layer uses relu with an alpha of 1.
    std::vector<std::string> acts(P, "relu");
    _elu_alpha.assign(P, 1.0f);
    if (_attributes->has_attribute("prenet_act_type")) {
      acts = _attributes->get_single_attribute<std::vector<std::string>>("prenet_act_type", {});
      _elu_alpha = _attributes->get_single_attribute<std::vector<float>>("elu_alpha", {});
      KESTO_CHECK_AS(acts.size() == _elu_alpha.size(), "_prenet_act_type.size() == _elu_alpha.size()", false);
    }
    _f_lstm_layer_num = _attributes->get_single_attribute<int32_t>("f_lstm_layer_num", 0);
    KESTO_CHECK(_f_lstm_layer_num > 0, false);
    _s_lstm_layer_num = _attributes->get_single_attribute<int32_t>("s_lstm_layer_num", 0);
    KESTO_CHECK(_s_lstm_layer_num > 0, false);
    _dropout_rate = _attributes->get_single_attribute<float>("dropout_rate", 1.0f);
    // A rate of zero is refused; the default of 1 is the value with which run skips dropout
    // altogether.
    KESTO_CHECK_AS(std::fabs(static_cast<double>(_dropout_rate)) > 1e-6, "fabs(_dropout_rate) > 1e-6", false);
    _kernel = _attributes->get_single_attribute<int32_t>("attention_kernel", 0);
    KESTO_CHECK(_kernel > 0, false);
    _inv_temperature = _attributes->get_single_attribute<float>("inv_temperature", 1.0f);
    _rec_act = kesto_str_to_act(_attributes->get_single_attribute("rec_act", "tanh"));
    _norm_e_weights = _attributes->get_single_attribute<int32_t>("norm_e_weights", 0);
    KESTO_CHECK(_norm_e_weights == 0 || _norm_e_weights == 1, false);
    _use_random = _attributes->get_single_attribute<int32_t>("use_random", 0);
    KESTO_CHECK(_use_random == 0 || _use_random == 1, false);
    const int32_t F = _f_lstm_layer_num, S = _s_lstm_layer_num;
    // The 11 are the memory, six attention tensors and the four output tensors. With P = 2 and F =
    // S = 1 that makes 4 + 14 + 11 = 29 inputs, or 30 when the location convolution has a bias.
    const size_t num_of_inputs = 2 * P + 7 * (F + S) + 11;
    KESTO_CHECK_AS(_inputs.size() == num_of_inputs || _inputs.size() == num_of_inputs + 1,
                   "_inputs.size() == num_of_inputs || _inputs.size() == num_of_inputs + 1", false);
    if (!has_output_zero(*this)) return false;
    // The optional bias is recognised only by the extra input. It must be settled before collect,
    // because it shifts every input that follows it up to the second stack.
    _conv_bias = _inputs.size() == num_of_inputs + 1;
    _zoneout_cell = _attributes->get_single_attribute<float>("zoneout_cell", 0.0f);
    _zoneout_outputs = _attributes->get_single_attribute<float>("zoneout_outputs", 0.0f);
    KESTO_CHECK(_zoneout_cell >= 0.f && _zoneout_cell < 1.f, false);
    KESTO_CHECK(_zoneout_outputs >= 0.f && _zoneout_outputs < 1.f, false);
    _unfold_factor = _attributes->get_single_attribute<int32_t>("unfold_factor", 1);
    KESTO_CHECK(_unfold_factor >= 1, false);
    collect();
    _rnn_batch = _graph->_rnn_batch;
    KESTO_CHECK(_rnn_batch == 1, false);
    // Registers h, then c, for each layer of the first stack and then of the second. stack_step
    // finds states by this order: with one layer per stack, states 0 and 1 belong to the first and
    // 2 and 3 to the second.
    for (const auto* stack : {&_first, &_second})
      for (const PeepholeLayer& l : *stack) {
        const int32_t w_width = l.wr->raw_width();
        KESTO_CHECK(w_width % 4 == 0, false);
        const Shape h_shape{_rnn_batch, l.width()}, c_shape{_rnn_batch, w_width / 4};
        KESTO_CHECK_AS(add_state(h_shape, false, KestoDataType::FLOAT32), "add_state(h_shape)", false);
        KESTO_CHECK_AS(add_state(c_shape, false, KestoDataType::FLOAT32), "add_state(c_shape)", false);
      }
    for (int32_t i = 0; i < P; ++i)
      KESTO_CHECK_AS(
          relaid_view_holds(w_prenet(i)) && w_prenet(i)->raw_width() == b_prenet(i)->size(),
          "w_prenet_vec[i]->size(1) == b_prenet_vec[i]->size()", false);
    if (!check_stack(_first, 'f')) return false;
    if (_conv_bias)
      KESTO_CHECK_AS(relaid_view_holds(_w_conv) && _w_conv->raw_width() == _b_conv->size(),
                     "w_k_conv1d->size(1) == b_k_conv1d->size()", false);
    if (!check_stack(_second, 's')) return false;
    KESTO_CHECK_AS(relaid_view_holds(tail(0)) && tail(0)->raw_width() == tail(1)->size(),
                   "w_frame->size(1) == b_frame->size()", false);
    KESTO_CHECK_AS(relaid_view_holds(tail(2)) && tail(2)->raw_width() == tail(3)->size(),
                   "w_stop->size(1) == b_stop->size()", false);
    // Comes after the single-tensor checks and ties the widths of neighbouring weights together,
    // before anything is sized from them.
    if (!check_widths(acts)) return false;
    for (const std::string& a : acts) _prenet_act_type.push_back(prenet_act(a));
    _graph->_unfold_factor = _unfold_factor;
    // One generator with a fixed seed serves the layers in turn, so the masks do not depend on the
    // time or the device, and the order of the layers is part of the result.
    if (_use_random == 1) {
      std::mt19937 gen(0);
      for (int32_t i = 0; i < P; ++i)
        _dropout_masks.push_back(dropout_mask_table(gen, kMaskRows, b_prenet(i)->size(), _dropout_rate));
    }
    return true;
  }

  // Relays the matrices that run multiplies by; biases, peephole weights and the attention vector
  // stay as they are. It uses the pointers set by collect, so it must follow inner_init, and it
  // stops at the first failure.
  bool optimizatize() override {
    for (int32_t i = 0; i < _prenet_layer_num; ++i)
      if (!relay(w_prenet(i), "transpose_tensor(w_prenet_vec[i])")) return false;
    if (!relay_stack(_first, 'f')) return false;
    if (!relay(_w_q, "transpose_tensor(w_q)") || !relay(_w_conv, "transpose_tensor(w_k_conv1d)") ||
        !relay(_w_k, "transpose_tensor(w_k)") || !relay(_w_v, "transpose_tensor(w_v)"))
      return false;
    if (!relay_stack(_second, 's')) return false;
    return relay(tail(0), "transpose_tensor(w_frame)") && relay(tail(2), "transpose_tensor(w_stop)");
  }

  bool resize() override {
    const Tensor* memory = _inputs[0];
    // The keys and the context read memory rows of the width w_v takes.
    KESTO_CHECK_AS(memory->data_type() == KestoDataType::FLOAT32 && memory->ndim() == 2 &&
                       memory->size(0) >= 1 && memory->size(1) == _w_v->raw_height(),
                   "encoder memory is [T >= 1, D]", false);
    const int32_t T = memory->size(0), W = tail(0)->raw_width();
    // Each step emits _unfold_factor frames, and integer division keeps the total within the
    // limit: 1000 frames at a factor of 3 allow 333 steps, or 999 frames.
    _max_steps = std::max(0, _graph->_max_frame / _unfold_factor);
    // Room for the longest run, one row of W floats per step; run cuts the shape down afterwards.
    if (!resize_to(_outputs[0], Shape{_max_steps, W})) return false;
    // With stride 1 this comes to _kernel - 1, just enough for one window per memory row. A kernel
    // of 31 pads 15 on each side; a kernel of 4 pads 1 on the left and 2 on the right.
    const int32_t total = _kernel + (T - 1) * _conv_stride - T;
    _pad_left = total / 2;
    _pad_right = total - _pad_left;
    if (!resize_to(_graph->_alignment_out.get(), Shape{_max_steps, T})) return false;
    // Has to follow the padding above, since scratch_floats reads both pads.
    return grow_scratch(_graph, scratch_floats(T));
  }

  bool run() override {
    const int32_t P = _prenet_layer_num, U = _unfold_factor;
    const CMat memory = _inputs[0]->view<const float>();
    const int32_t T = memory.rows(), D = memory.cols(), K = _kernel;
    const int32_t W = tail(0)->raw_width(), N = W / U, A = _w_v->raw_width(), L = _w_conv->raw_width();
    const int32_t Z = tail(2)->raw_width();
    const int32_t p1 = _first.back().width();
    // Rows are taken one after another from the workspace. Any take added or widened below needs
    // the same number of floats added in scratch_floats.
    Carve w{static_cast<float*>(_graph->_workspace->ptr())};
    const Mat go = w.take(1, w_prenet(0)->raw_height());
    std::vector<Mat> prenet;
    for (int32_t i = 0; i < P; ++i) prenet.push_back(w.take(1, b_prenet(i)->size()));
    const int32_t prenet_out = prenet.back().cols();
    const Mat f_in = w.take(1, prenet_out + D);
    const std::vector<PeepholeRows> f_rows = carve_rows(w, _first);
    const Mat q = w.take(1, A), cumulative = w.take(1, T), padded = w.take(1, _pad_left + T + _pad_right);
    const Mat patches = w.take(T, K), conv = w.take(T, L), energies = w.take(T, A), keys = w.take(T, A);
    const Mat alignment = w.take(1, T), context = w.take(1, D), s_in = w.take(1, p1 + D);
    const std::vector<PeepholeRows> s_rows = carve_rows(w, _second);
    const Mat stop = w.take(1, Z);
    // The first step has no previous frame, context or attention history, so all three start as
    // zeros; the workspace is reused memory and cannot be relied on to hold them.
    std::fill(go.data(), go.data() + go.cols(), 0.0f);
    std::fill(context.data(), context.data() + D, 0.0f);
    std::fill(cumulative.data(), cumulative.data() + T, 0.0f);
    // The projected memory is the same for every step, so it is computed once ahead of the loop.
    if (!product(_graph, memory, _w_v, keys)) return false;
    float* out = _outputs[0]->data<float>();
    float* aligned = _graph->_alignment_out->data<float>();
    // At a rate of 1 this is false, and the infinite keep_scale computed on the next line is never
    // used.
    const bool dropout = std::fabs(_dropout_rate - 1.0f) > kEpsilon;
    const float keep_scale = 1.0f / (1.0f - _dropout_rate), plain_scale = 1.0f - _dropout_rate;
    // Factor handed to attend: with A = 256 and normalisation on it is 1/16 = 0.0625, and an
    // inverse temperature of 2 raises it to 0.125.
    float scale = _norm_e_weights == 1 ? static_cast<float>(1.0 / std::sqrt(static_cast<double>(A))) : 1.0f;
    if (std::fabs(_inv_temperature - 1.0f) > kEpsilon) scale *= _inv_temperature;
    // Starts below the threshold, so at least one step runs whenever _max_steps is above zero.
    float stop_value = 0.0f;
    int32_t t = 0;
    // A stop value that is not a number ends decoding too.
    for (; t < _max_steps && stop_value < _stop_threshold; ++t) {
      // A step feeds back only the last of the U frames made before it. With W = 160 and N = 80,
      // step 3 reads from offset 2 * 160 + 80 = 400.
      CMat x = t == 0 ? CMat(go) : make_matrix<const float>(out + int64_t{t - 1} * W + (W - N), 1, N);
      for (int32_t i = 0; i < P; ++i) {
        const Mat& y = prenet[i];
        if (!linear(_graph, x, w_prenet(i), b_prenet(i), y)) return false;
        apply(_prenet_act_type[i], _elu_alpha[i], y);
        if (dropout) {
          if (_use_random == 1) {
            // Every step takes its own mask row and wraps after kMaskRows: step 2345 uses row 345.
            // At a rate of 0.5 the mask value is also multiplied by 2.
            const float* mask = _dropout_masks[i].data() + static_cast<int64_t>(t % kMaskRows) * y.cols();
            for (int32_t j = 0; j < y.cols(); ++j) y.row(0)[j] *= mask[j] * keep_scale;
          } else {
            // Without random masks the whole row is scaled by a constant instead, so a rate of
            // 0.25 multiplies it by 0.75.
            kesto_scale(CMat(y), y, plain_scale);
          }
        }
        x = y;
      }
      std::memcpy(f_in.data(), prenet.back().data(), sizeof(float) * prenet_out);
      // This is still the context of the previous step, as attention needs the output of the first
      // stack, which is computed from this row.
      std::memcpy(f_in.data() + prenet_out, context.data(), sizeof(float) * D);
      // o1 is a view of the last layer's projection row, not a copy. It stays intact for the rest
      // of the step because the second stack works in rows of its own.
      const CMat o1 = stack_step(_first, f_rows, 0, CMat(f_in));
      if (!product(_graph, o1, _w_q, q)) return false;
      kesto_add_bias(CMat(q), as_vector(_b_q), q);
      // Lays out one window of _kernel values per memory row, so the location convolution becomes
      // a plain product of a T x K matrix with _w_conv.
      location_windows(cumulative.data(), T, _pad_left, padded, patches);
      if (!product(_graph, CMat(patches), _w_conv, conv)) return false;
      if (_conv_bias) kesto_add_bias(CMat(conv), as_vector(_b_conv), conv);
      if (!product(_graph, CMat(conv), _w_k, energies)) return false;
      attend(energies, CMat(keys), q, _v_a->data<const float>(), scale, alignment);
      // Must come after location_windows, which has to see the attention history as it stood
      // before this step.
      take_context(memory, alignment.data(), cumulative.data(), context.data());
      std::memcpy(aligned + int64_t{t} * T, alignment.data(), sizeof(float) * T);
      std::memcpy(s_in.data(), o1.data(), sizeof(float) * p1);
      std::memcpy(s_in.data() + p1, context.data(), sizeof(float) * D);
      // The second stack's states follow the two per layer of the first, hence the offset.
      const CMat o2 = stack_step(_second, s_rows, 2 * _f_lstm_layer_num, CMat(s_in));
      if (!linear(_graph, o2, tail(0), tail(1), make_matrix(out + int64_t{t} * W, 1, W)) ||
          !linear(_graph, o2, tail(2), tail(3), stop))
        return false;
      kesto_activation_fwd(KestoActivationType::SIGMOID, CMat(stop), stop);
      // Only the first of the Z stop values is looked at. A raw value of 0 gives a sigmoid of
      // exactly 0.5, which is not below the threshold and so ends decoding.
      stop_value = stop.data()[0];
      if (std::isnan(stop_value)) stop_value = _stop_threshold;
    }
    // The step that triggered the stop is counted and its frames are kept. Rows are contiguous and
    // W = U * N, so the data need not move: 10 steps with U = 2 and N = 80 turn from 10 x 160 into
    // 20 x 80.
    _outputs[0]->_shape = Shape{t * U, N};
    _graph->_alignment_out->_shape = Shape{t, T};
    return true;
  }

 private:
  // Input 0 is the memory; after it come weight and bias pairs, so layer 1 has its weight at 3 and
  // its bias at 4.
  Tensor* w_prenet(int32_t i) const { return _inputs[1 + 2 * i]; }
  Tensor* b_prenet(int32_t i) const { return _inputs[2 + 2 * i]; }
  // w_frame, b_frame, w_stop, b_stop.
  Tensor* tail(int32_t k) const { return _inputs[_inputs.size() - 4 + k]; }

  // Splits the flat input list into named weights by position alone. It needs the layer counts and
  // _conv_bias, and an input list whose length has already been checked.
  void collect() {
    const int32_t P = _prenet_layer_num, F = _f_lstm_layer_num, S = _s_lstm_layer_num;
    const auto layers = [&](size_t first, int32_t n) {
      std::vector<PeepholeLayer> v;
      for (int32_t l = 0; l < n; ++l) {
        Tensor* const* t = &_inputs[first + 7 * l];
        v.push_back({t[0], t[1], t[2], t[3], t[4], t[5], t[6]});
      }
      return v;
    };
    _first = layers(2 * P + 1, F);
    // First input after the first stack: with P = 2 and F = 1 it is 4 + 7 + 1 = 12.
    size_t a = 2 * P + 7 * F + 1;
    _w_q = _inputs[a];
    _w_conv = _inputs[a + 1];
    _b_conv = _conv_bias ? _inputs[a + 2] : nullptr;
    // Skips the bias only if there is one; continuing the example, b is 15 with it and 14 without.
    const size_t b = a + (_conv_bias ? 3 : 2);
    _w_k = _inputs[b];
    _w_v = _inputs[b + 1];
    _v_a = _inputs[b + 2];
    _b_q = _inputs[b + 3];
    _second = layers(b + 4, S);
  }

  // Compares each layer's tensors with one another only; how a layer fits its neighbours is left
  // to widths_of. The prefix just tells the stacks apart in the error text.
  bool check_stack(const std::vector<PeepholeLayer>& stack, char prefix) const {
    const std::string p(1, prefix);
    for (const PeepholeLayer& l : stack) {
      const int32_t c = l.cells();
      if (!(relaid_view_holds(l.wx) && l.wx->raw_width() == l.b->size()))
        return report(p + "_wx_cifo_vec[i]->size(1) == " + p + "_b_cifo_vec[i]->size()");
      if (l.wc_i->size() != c) return report(p + "_wc_i_vec[i]->size() == " + p + "_wr_cifo_vec[i]->raw_width() / 4");
      if (l.wc_f->size() != c) return report(p + "_wc_f_vec[i]->size() == " + p + "_wc_i_vec[i]->size()");
      if (l.wc_o->size() != c) return report(p + "_wc_o_vec[i]->size() == " + p + "_wc_i_vec[i]->size()");
      if (!(relaid_view_holds(l.wy) && l.wy->raw_height() == c))
        return report(p + "_wy_vec[i]->raw_height() == " + p + "_wc_i_vec[i]->size()");
    }
    return true;
  }

  static bool report(const std::string& text) {
    KESTO_REPORT("%s was not true.", text.c_str());
    return false;
  }

  // The relations every product of a step relies on, past the checks
  // above: each weight reads the width its input row has.
  bool check_widths(const std::vector<std::string>& acts) const {
    const int32_t P = _prenet_layer_num, U = _unfold_factor;
    KESTO_CHECK_AS(acts.size() >= static_cast<size_t>(P), "_prenet_act_type holds _prenet_layer_num names", false);
    const int32_t W = tail(0)->raw_width();
    // W must split evenly into U frames and give each at least one value, because N = W / U is
    // what the next step reads back.
    KESTO_CHECK_AS(W % U == 0 && W >= U, "w_frame width is a multiple of _unfold_factor", false);
    int32_t width = W / U;
    for (int32_t i = 0; i < P; ++i) {
      // The output width is not prescribed, hence -1; it is read from the weight afterwards and
      // becomes the input width of the next layer.
      if (!check_weight(w_prenet(i), width, -1, "w_prenet_vec[i] is [in_i, out_i]") ||
          !vector_of(b_prenet(i), w_prenet(i)->raw_width(), "b_prenet_vec[i] holds out_i"))
        return false;
      width = w_prenet(i)->raw_width();
    }
    KESTO_CHECK_AS(relaid_view_holds(_w_v), "w_v is [D, A]", false);
    const int32_t D = _w_v->raw_height(), A = _w_v->raw_width();
    if (!check_weight(_w_v, D, A, "w_v is [D, A]")) return false;
    // The first stack reads the last prenet row followed by a context of D values, matching how
    // run fills f_in.
    if (!widths_of(_first, width + D, "f")) return false;
    const int32_t p1 = _first.back().width();
    const int32_t L = _w_conv->raw_width();
    if (!check_weight(_w_q, p1, A, "w_q is [p1, A]") ||
        !check_weight(_w_conv, _kernel, L, "w_k_conv1d is [attention_kernel, L]") ||
        (_conv_bias && !vector_of(_b_conv, L, "b_k_conv1d holds L")) ||
        !check_weight(_w_k, L, A, "w_k is [L, A]") || !vector_of(_v_a, A, "attention vector holds A") ||
        !vector_of(_b_q, A, "query bias holds A"))
      return false;
    // The second stack reads the first stack's projection followed by the new context, matching
    // s_in.
    if (!widths_of(_second, p1 + D, "s")) return false;
    const int32_t p2 = _second.back().width();
    if (!check_weight(tail(0), p2, W, "w_frame is [p2, W]") || !vector_of(tail(1), W, "b_frame holds W") ||
        !check_weight(tail(2), p2, -1, "w_stop is [p2, Z]"))
      return false;
    // run reads stop value 0 without looking at the width, so there must be one.
    KESTO_CHECK_AS(tail(2)->raw_width() >= 1, "w_stop has a stop value", false);
    return vector_of(tail(3), tail(2)->raw_width(), "b_stop holds Z");
  }

  // Walks the stack with the width each layer receives: a layer takes in `width` values and hands
  // on its projection width h, which the next one must accept.
  bool widths_of(const std::vector<PeepholeLayer>& stack, int32_t width, const char* prefix) const {
    const std::string p(prefix);
    for (const PeepholeLayer& l : stack) {
      const int32_t c = l.cells(), h = l.width();
      if (c < 1) return report(p + "_wr_cifo_vec[i] has cells");
      if (!check_weight(l.wx, width, 4 * c, (p + "_wx_cifo_vec[i] is [in, 4c]").c_str()) ||
          !check_weight(l.wr, h, 4 * c, (p + "_wr_cifo_vec[i] is [p, 4c]").c_str()) ||
          !check_weight(l.wy, c, h, (p + "_wy_vec[i] is [c, p]").c_str()) ||
          !vector_of(l.b, 4 * c, (p + "_b_cifo_vec[i] holds 4c").c_str()) ||
          !vector_of(l.wc_i, c, (p + "_wc_i_vec[i] holds c").c_str()) ||
          !vector_of(l.wc_f, c, (p + "_wc_f_vec[i] holds c").c_str()) ||
          !vector_of(l.wc_o, c, (p + "_wc_o_vec[i] holds c").c_str()))
        return false;
      width = h;
    }
    return true;
  }

  bool relay_stack(const std::vector<PeepholeLayer>& stack, char prefix) const {
    const std::string p(1, prefix);
    for (const PeepholeLayer& l : stack)
      if (!relay(l.wx, ("transpose_tensor(" + p + "_wx_cifo_vec[i])").c_str()) ||
          !relay(l.wr, ("transpose_tensor(" + p + "_wr_cifo_vec[i])").c_str()) ||
          !relay(l.wy, ("transpose_tensor(" + p + "_wy_vec[i])").c_str()))
        return false;
    return true;
  }

  // Takes 5c + 3p floats per layer, the amount scratch_floats counts for it: 5888 for c = 1024 and
  // p = 256.
  static std::vector<PeepholeRows> carve_rows(Carve& w, const std::vector<PeepholeLayer>& stack) {
    std::vector<PeepholeRows> rows;
    for (const PeepholeLayer& l : stack) {
      const int32_t c = l.cells(), p = l.width();
      rows.push_back({w.take(1, 4 * c), w.take(1, c), w.take(1, p), w.take(1, p), w.take(1, p)});
    }
    return rows;
  }

  // One step of a stack; states from `first_state` on are its layers' h and
  // c. Returns the last layer's activated projection.
  CMat stack_step(const std::vector<PeepholeLayer>& stack, const std::vector<PeepholeRows>& rows,
                  int32_t first_state, CMat v) {
    for (size_t l = 0; l < stack.size(); ++l) {
      const PeepholeLayer& k = stack[l];
      const PeepholeRows& r = rows[l];
      // Views of the persistent state tensors, so writing h and c here is what carries the layer
      // over to the next step.
      const Mat h = _states[first_state + 2 * l]->view<float>(), c = _states[first_state + 2 * l + 1]->view<float>();
      product(_graph, v, k.wx, r.gates);
      kesto_add_bias(CMat(r.gates), as_vector(k.b), r.gates);
      // Adds the recurrent part to the input part and bias already in gates, so it has to come
      // after them. h still holds the value of the previous step.
      product(_graph, CMat(h), k.wr, r.gates, 1.0f);
      kesto_lstm_unit(r.gates.data(), k.wc_i->data<const float>(), k.wc_f->data<const float>(),
                      k.wc_o->data<const float>(), c.data(), r.cell.data(), k.cells(), _zoneout_cell);
      product(_graph, CMat(r.cell), k.wy, r.proj);
      // Activates the projection in place, so both the stored state and the layer's output see the
      // activated values.
      if (_rec_act != KestoActivationType::NO_ACTIVATION_TYPE) kesto_activation_fwd(_rec_act, CMat(r.proj), r.proj);
      kesto_scale(CMat(r.proj), r.mix_new, 1.0f - _zoneout_outputs);
      kesto_scale(CMat(h), r.mix_old, _zoneout_outputs);
      // Both parts are scaled into scratch rows first, since h is a source as well as the target.
      // With a zoneout of 0.1, a projection of 2 and an old h of 1, the stored h is 1.8 + 0.1 =
      // 1.9.
      kesto_add(CMat(r.mix_new), CMat(r.mix_old), h);
      // The next layer gets the unmixed projection, 2 in the example above; zoneout affects only
      // the state kept for the next step.
      v = r.proj;
    }
    return v;
  }

  // Counts, in floats, what run carves for T memory rows. It is summed in 64 bits, as the T * K, T
  // * L and T * A blocks grow with the length of the input.
  int64_t scratch_floats(int64_t T) const {
    const int64_t D = _w_v->raw_height(), A = _w_v->raw_width(), K = _kernel, L = _w_conv->raw_width();
    int64_t n = w_prenet(0)->raw_height();
    for (int32_t i = 0; i < _prenet_layer_num; ++i) n += b_prenet(i)->size();
    // This is f_in: the last prenet width once more, plus the context.
    n += b_prenet(_prenet_layer_num - 1)->size() + D;
    for (const auto* stack : {&_first, &_second})
      for (const PeepholeLayer& l : *stack) n += 5 * int64_t{l.cells()} + 3 * int64_t{l.width()};
    // From the query row to the context row, in carving order; 2 * T * A covers both energies and
    // keys.
    n += A + T + (_pad_left + T + _pad_right) + T * K + T * L + 2 * T * A + T + D;
    n += _first.back().width() + D + tail(2)->raw_width();
    return n;
  }

  int32_t _prenet_layer_num = 0;
  int32_t _f_lstm_layer_num = 0;
  int32_t _s_lstm_layer_num = 0;
  int32_t _rnn_batch = 0;
  // Not set from any attribute; the window layout in run has one row per memory row, which matches
  // a stride of 1.
  int32_t _conv_stride = 1;
  int32_t _kernel = 1;
  float _dropout_rate = 1.0f;
  // Fixed here rather than read from an attribute.
  float _stop_threshold = 0.5f;
  int32_t _pad_left = 0, _pad_right = 0;
  float _zoneout_cell = 0.0f;
  float _zoneout_outputs = 0.0f;
  // Replaced by resize from the graph's frame limit before run uses it.
  int32_t _max_steps = 2000;
  int32_t _unfold_factor = 1;
  float _inv_temperature = 1.0f;
  bool _conv_bias = false;
  int32_t _norm_e_weights = 0;
  KestoActivationType _rec_act = KestoActivationType::TANH;
  std::vector<PrenetAct> _prenet_act_type;
  std::vector<float> _elu_alpha;
  int32_t _use_random = 0;
  // One flat table per prenet layer, kMaskRows rows of that layer's width; left empty unless
  // _use_random is 1.
  std::vector<std::vector<float>> _dropout_masks;
  std::vector<PeepholeLayer> _first, _second;
  // These point at tensors held in _inputs, and the operator does not free them; _b_conv stays
  // null when there is no convolution bias.
  Tensor *_w_q = nullptr, *_w_conv = nullptr, *_b_conv = nullptr, *_w_k = nullptr, *_w_v = nullptr;
  Tensor *_v_a = nullptr, *_b_q = nullptr;
};

}  // namespace

// Ignores the config; the operator takes its settings from its attributes in inner_init.
Operator* create_tacotron_decoder_v1_op(const OperatorConfig&) { return new TacotronDecoderV1Op; }

}  // namespace zur_eredi::mobile
