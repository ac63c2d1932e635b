/*
 * Steps a recurrent language model for several hypotheses at once without keeping their states
 * between steps. Each run variant sets `_lm_height`, stacks the callers' histories into the state
 * tensors, writes the inputs, evaluates the operators, copies the new histories out and then hands
 * over the scores. `_last_batch` records how many hypotheses the state tensors are shaped for, and
 * the per-hypothesis row counts are derived from it. `_cur_frames` is passed to the operators
 * before they are evaluated and moves on only when the whole step has succeeded.
 */
#include "seqinfer/graph/rnn_lm_graph.h"

#include <cstring>

#include "seqinfer/core/error_reporter.h"

// Reports name the source that callers' logs know for this driver.
#undef KESTO_REPORT_FILE
#define KESTO_REPORT_FILE "kesto-score-new/kesto/mobile/rnn_lm_graph"

namespace zur_eredi::mobile {
namespace {

// Sets the shape first and then sizes the buffer to match. On false the tensor already has the new
// shape, so the callers must not touch its data.
bool reshape(Tensor& t, Shape s) {
  t._shape = s;
  return t._buffer->resize(kesto_sizeof(t._dtype) * static_cast<uint64_t>(s.count()));
}

}  // namespace

RnnLmGraph::RnnLmGraph() = default;
RnnLmGraph::~RnnLmGraph() = default;

bool RnnLmGraph::create_gru_lm_graph(const Model& model, bool option, int32_t unused,
                                     std::unique_ptr<Graph>& graph) {
  if (!dynamic_cast<RnnLmGraph*>(graph.get())) {
    KESTO_REPORT("new graph failed");
    graph.reset();
    return false;
  }
  if (!Graph::create_graph(model, option, unused, graph)) return false;
  // Histories are float blocks: a state of another element size would be
  // copied past its buffer.
  for (const auto& s : graph->_state_tensors) {
    if (s->_dtype != KestoDataType::FLOAT32) {
      KESTO_REPORT("%s was not true.", "state is float32");
      graph.reset();
      return false;
    }
  }
  return true;
}

int64_t RnnLmGraph::history_size() const {
  int64_t n = 0;
  // The tensors may still be stretched from the last step, so the stacked rows are divided back to
  // those of one hypothesis: 8 x 256 after a beam of 4 counts as 2 x 256, or 512 floats.
  for (const auto& s : _state_tensors) n += int64_t{s->size(0) / _last_batch} * s->size(1);
  return n;
}

bool RnnLmGraph::load_histories(const float* const* in_history, int32_t beam) {
  KESTO_CHECK(beam >= 1 && in_history != nullptr, false);
  // All pointers are tested before the first tensor is reshaped, so a null history leaves the
  // state tensors and `_last_batch` as they were.
  for (int32_t j = 0; j < beam; ++j) KESTO_CHECK(in_history[j] != nullptr, false);
  int64_t o = 0;
  for (const auto& s : _state_tensors) {
    // Has to be worked out with the old `_last_batch`, as the beam may change between steps. With
    // 8 rows left by a beam of 4, one hypothesis has 2 rows, and a new beam of 3 reshapes the
    // tensor to 6.
    const int32_t rows = s->size(0) / _last_batch;
    const int32_t cols = s->size(1);
    if (!reshape(*s, Shape{beam * rows, cols})) return false;
    const int64_t n = int64_t{rows} * cols;
    for (int32_t j = 0; j < beam; ++j)
      if (n > 0) std::memcpy(s->data<float>() + j * n, in_history[j] + o, sizeof(float) * n);
    // `o` is the tensor's offset inside each history block, while `j * n` is the hypothesis's
    // offset inside the tensor. If the first tensor has 512 floats per hypothesis, the second one
    // is read from float 512 of every block.
    o += n;
  }
  // From here the tensors hold `beam` hypotheses, whatever the step does.
  _last_batch = beam;
  return true;
}

// The inverse of load_histories, with the same tensor order and offsets, so a block written here
// can be passed in at the next step. Each block needs room for history_size() floats. All input
// histories were copied into the tensors before this writes, so a caller may pass the same blocks
// for input and output.
void RnnLmGraph::store_histories(float* const* out_history, int32_t beam) const {
  int64_t o = 0;
  for (const auto& s : _state_tensors) {
    const int64_t n = int64_t{s->size(0) / beam} * s->size(1);
    for (int32_t j = 0; j < beam; ++j)
      if (n > 0) std::memcpy(out_history[j] + o, s->data<const float>() + j * n, sizeof(float) * n);
    o += n;
  }
}

bool RnnLmGraph::run_step_operators() {
  // Each operator gets the frame position right before it is evaluated. The first failure ends the
  // step and leaves `_run_count` unchanged.
  for (const auto& op : _operators)
    if (!op->set_cur_frames(_cur_frames) || !op->eval(static_cast<int>(_run_count))) return false;
  ++_run_count;
  return true;
}

bool RnnLmGraph::set_labels(const int32_t* labels, int32_t rows) {
  KESTO_CHECK(_model && !_model->inputs.empty() && labels != nullptr, false);
  Tensor* in = _tensors[_model->inputs[0]].get();
  // The labels are written as floats.
  KESTO_CHECK(in->_dtype == KestoDataType::FLOAT32, false);
  if (!reshape(*in, Shape{rows, in->size(1)})) return false;
  KESTO_CHECK(in->size(1) == 1, false);
  // A float32 holds whole numbers exactly up to 16777216, so labels up to that value arrive
  // unchanged.
  for (int32_t i = 0; i < rows; ++i) in->data<float>()[i] = static_cast<float>(labels[i]);
  return true;
}

bool RnnLmGraph::run(const int32_t* labels, const float* const* in_history,
                     float* const* out_history, float* scores, int32_t beam) {
  if (_rnn_batch != 1) {
    KESTO_REPORT("only support rnn_batch 1");
    return false;
  }
  KESTO_CHECK(out_history != nullptr, false);
  // Set before the operators run, since they take the number of hypotheses from here.
  _lm_height = beam;
  if (!load_histories(in_history, beam) || !set_labels(labels, beam) || !run_step_operators())
    return false;
  store_histories(out_history, beam);
  KESTO_CHECK(!_model->outputs.empty(), false);
  const Tensor* out = _tensors[_model->outputs[0]].get();
  if (!copy_from_tensor(scores, out, out->_shape)) {
    KESTO_REPORT("copy output error");
    return false;
  }
  _cur_frames += 1;
  return true;
}

bool RnnLmGraph::run(const int32_t* labels, const float* const* in_history,
                     float* const* out_history, float* const* outputs, int32_t beam) {
  if (_rnn_batch != 1) {
    KESTO_REPORT("only support rnn_batch 1");
    return false;
  }
  KESTO_CHECK(out_history != nullptr && outputs != nullptr, false);
  _lm_height = beam;
  if (!load_histories(in_history, beam) || !set_labels(labels, beam) || !run_step_operators())
    return false;
  store_histories(out_history, beam);
  KESTO_CHECK(!_model->outputs.empty(), false);
  const Tensor* out = _tensors[_model->outputs[0]].get();
  const int32_t w = out->view_cols();
  // Each hypothesis takes one row; an output of fewer rows has none for some.
  KESTO_CHECK(out->size() >= int64_t{beam} * w, false);
  // Row j starts at float j * w: with w = 5000, hypothesis 2 takes floats 10000 to 14999. Rows
  // beyond the beam are not copied.
  for (int32_t j = 0; j < beam; ++j) {
    KESTO_CHECK(outputs[j] != nullptr, false);
    std::memcpy(outputs[j], out->data<const float>() + int64_t{j} * w, sizeof(float) * w);
  }
  _cur_frames += 1;
  return true;
}

bool RnnLmGraph::run_with_height(const int32_t* labels, const float* const* in_history,
                                 float* const* out_history, float* scores, int32_t beam,
                                 int32_t height) {
  if (_rnn_batch != 1) {
    KESTO_REPORT("only support rnn_batch 1");
    return false;
  }
  // Only allowed at frame 0, so the labels given here are the first ones the graph sees after a
  // clear.
  KESTO_CHECK(_cur_frames == 0, false);
  KESTO_CHECK(height >= 1 && out_history != nullptr, false);
  _lm_height = beam;
  // The histories are stacked for `beam` hypotheses, but the input gets a row for every label: a
  // beam of 3 with height 4 gives 3 stacked histories and a 12 x 1 input.
  if (!load_histories(in_history, beam) || !set_labels(labels, beam * height) ||
      !run_step_operators())
    return false;
  store_histories(out_history, beam);
  KESTO_CHECK(!_model->outputs.empty(), false);
  const Tensor* out = _tensors[_model->outputs[0]].get();
  if (!copy_from_tensor(scores, out, out->_shape)) {
    KESTO_REPORT("copy output error");
    return false;
  }
  // All `height` labels have been consumed, so a following single step starts at frame `height`.
  _cur_frames += height;
  return true;
}

bool RnnLmGraph::run_multi(int32_t input_num, const int32_t* ranks, const int32_t* dims,
                           const int32_t* const* inputs, const float* const* in_history,
                           float* const* out_history, int32_t output_num, float* const* outputs,
                           int32_t beam) {
  if (_rnn_batch != 1) {
    KESTO_REPORT("only support rnn_batch 1");
    return false;
  }
  KESTO_CHECK(out_history != nullptr, false);
  // The decoder operators divide their rows by the hypotheses of this step.
  _lm_height = beam;
  if (!load_histories(in_history, beam)) return false;
  KESTO_CHECK((int)_model->inputs.size() == input_num, false);
  KESTO_CHECK(ranks != nullptr && dims != nullptr && inputs != nullptr, false);
  // `dims` holds the shapes of all inputs end to end, and `p` marks where the current one starts.
  // With ranks {2, 3}, input 0 takes dims[0] and dims[1], and input 1 takes dims[2] to dims[4].
  size_t p = 0;
  for (int32_t i = 0; i < input_num; ++i) {
    Tensor* t = _tensors[_model->inputs[i]].get();
    KESTO_CHECK(ranks[i] >= 1 && ranks[i] <= 5 && inputs[i] != nullptr, false);
    KESTO_CHECK(t->_dtype == KestoDataType::FLOAT32, false);
    Shape s;
    s._ndim = ranks[i];
    for (int32_t k = 0; k < ranks[i]; ++k) {
      s._dims[k] = dims[p + k];
      KESTO_CHECK(s._dims[k] >= 1, false);
    }
    p += ranks[i];
    if (!reshape(*t, s)) return false;
    for (int64_t e = 0; e < t->size(); ++e) t->data<float>()[e] = static_cast<float>(inputs[i][e]);
  }
  if (!run_step_operators()) return false;
  store_histories(out_history, beam);
  KESTO_CHECK((int)_model->outputs.size() == output_num, false);
  KESTO_CHECK(outputs != nullptr, false);
  for (int32_t i = 0; i < output_num; ++i) {
    const Tensor* out = _tensors[_model->outputs[i]].get();
    if (!copy_from_tensor(outputs[i], out, out->_shape)) return false;
  }
  _cur_frames += 1;
  return true;
}

// Shrinks each state back to one hypothesis and zeroes it. `_last_batch` is reset only after the
// loop, which still divides by it: 8 rows after a beam of 4 become 2.
void RnnLmGraph::clear_state() {
  for (const auto& s : _state_tensors) {
    const int32_t rows = s->size(0) / _last_batch;
    if (!reshape(*s, Shape{rows, s->size(1)})) continue;
    if (s->ptr()) std::memset(s->ptr(), 0, kesto_sizeof(s->_dtype) * s->size());
  }
  _cur_frames = 0;
  _last_batch = 1;
}

// Snapshots are refused. The next step overwrites the state tensors with the caller's histories,
// so contents restored here would be lost anyway.
bool RnnLmGraph::store_state() {
  KESTO_REPORT("GruLm not support store_state");
  return false;
}

bool RnnLmGraph::load_state() {
  KESTO_REPORT("GruLm not support load_state");
  return false;
}

}  // namespace zur_eredi::mobile
