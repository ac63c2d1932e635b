/*
 * Steps a text-recognition decoder for a beam of hypotheses whose histories stay inside the
 * decoder's state tensors. The caller holds only references, each naming a slot of the last step.
 * At the start of a later step decode reorders the state rows so that slot j holds the history
 * hypothesis j continues, then evaluates the decoder and hands out new references. `_step` is both
 * the number of valid history rows and the limit checked against `_max_step`. clear_state has to
 * come before a new sequence.
 */
#include "seqinfer/graph/rpc_graph.h"

#include <cstring>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/kernels/array_ops.h"

// The driver's reports carry the source name and lines that callers' logs know.
#undef KESTO_REPORT_FILE
#define KESTO_REPORT_FILE "kesto-score-new/kesto/mobile/rpc_graph"

namespace zur_eredi::mobile {
namespace {

// Placeholder of one float; a user of the tensor has to set its shape and resize its buffer first,
// as decode does with `_scratch`.
std::unique_ptr<Tensor> small_float_tensor() {
  return std::make_unique<Tensor>(std::make_shared<Buffer>(4), Shape{1, 1}, KestoDataType::FLOAT32);
}

}  // namespace

RpcGraph::RpcGraph() = default;
RpcGraph::~RpcGraph() = default;

bool RpcGraph::create_rpc_graph(const Model& model, bool option, int32_t unused,
                                std::unique_ptr<Graph>& graph) {
  auto* g = dynamic_cast<RpcGraph*>(graph.get());
  if (!g) {
    KESTO_REPORT_AT(16, "new graph failed");
    graph.reset();
    return false;
  }
  if (!Graph::create_graph(model, option, unused, graph)) {
    KESTO_REPORT_AT(22, "init base graph error");
    return false;
  }
  auto fail = [&graph] {
    graph.reset();
    return false;
  };
  const AttributeMap& attrs = *model.attributes;
  // A model without this attribute reads as 0 and is refused below. The largest accepted beam is
  // kMaxBeams - 1.
  const int32_t max_beam = attrs.get_single_attribute<int32_t>("ocr_max_beam_size", 0);
  const int32_t max_step = attrs.get_single_attribute<int32_t>("ocr_max_step", 80);
  // The per-hypothesis arrays hold kMaxBeams entries.
  if (max_beam < 1 || max_beam >= kMaxBeams) {
    KESTO_REPORT_AT(29, "0 < max_beam_size < 50");
    return fail();
  }
  g->_max_beam_size = max_beam;
  g->_max_step = max_step;
  const OperatorConfig* config = nullptr;
  for (const auto& c : model.operators)
    if (c.type == "ocr_decoder") {
      config = &c;
      break;
    }
  if (!config) {
    KESTO_REPORT_AT(69, "num_blocks must > 0");
    return fail();
  }
  const int32_t num_blocks = config->attributes->get_single_attribute<int32_t>("num_blocks", 0);
  const bool is_split_line = config->attributes->get_single_attribute("is_split_line", false);
  std::unique_ptr<Operator> op(Operator::create_operator(*config));
  if (!op) {
    KESTO_REPORT_AT(42, "create operator failed");
    return fail();
  }
  if (!op->init(g, *config)) {
    KESTO_REPORT_AT(47, "op %s init failed", config->name.c_str());
    return fail();
  }
  // Optimized only while the model has no instance yet, and only after init has succeeded.
  if (!model.instance_created && !op->optimizatize()) {
    KESTO_REPORT_AT(55, "op %s optimizatize failed", config->name.c_str());
    return fail();
  }
  g->_decoder = std::move(op);
  // Gives a plain pointer into the graph's own tensor list, so it must not outlive the graph. A
  // missing output or an id out of range gives null, which is not an error here; decode tests for
  // it.
  const auto output_tensor = [&](size_t i) -> Tensor* {
    if (i >= config->outputs.size()) return nullptr;
    const int32_t id = config->outputs[i];
    if (id < 0 || static_cast<size_t>(id) >= g->_tensors.size()) return nullptr;
    return g->_tensors[id].get();
  };
  g->_output_softmax = output_tensor(0);
  // Without line splitting this output is not looked up, and a decode call that asks for two
  // outputs then fails.
  if (is_split_line) g->_output_split = output_tensor(1);
  if (num_blocks < 1) {
    KESTO_REPORT_AT(69, "num_blocks must > 0");
    return fail();
  }
  for (int32_t i = 0; i < num_blocks; ++i) {
    g->_key_caches.push_back(small_float_tensor());
    g->_value_caches.push_back(small_float_tensor());
  }
  g->_scratch = small_float_tensor();
  return true;
}

bool RpcGraph::decode(const int32_t* labels, void* const* in_refs, void** out_refs,
                      int32_t output_num, float* const* outputs, int32_t beam,
                      const int64_t* capacities) {
  // The limits are tested before any member is written, so a refused call leaves the step and the
  // states as they were.
  if (beam > _max_beam_size) {
    KESTO_REPORT_AT(109, "beam_size must <= max_beam_size %d vs %d", beam, _max_beam_size);
    return false;
  }
  KESTO_CHECK(beam >= 1, false);
  if (_step >= _max_step) {
    KESTO_REPORT_AT(110, "step must < max_step %d vs %d", _step, _max_step);
    return false;
  }
  if (output_num != 1 && output_num != 2) {
    KESTO_REPORT_AT(111, "output_num == 1 || output_num == 2");
    return false;
  }
  KESTO_CHECK(labels != nullptr && out_refs != nullptr && outputs != nullptr, false);
  // eval takes nothing but a counter, so the beam and the labels of this step have to be in the
  // graph's members before it is called.
  _beam_size = beam;
  std::memcpy(_labels, labels, sizeof(int32_t) * beam);
  const auto& states = _decoder->_states;
  // The first step has no history, so `in_refs` is not read and may be null.
  if (_step > 0) {
    // A reference must name one of the blocks of a state row; anything else
    // would move floats from outside the row.
    KESTO_CHECK(in_refs != nullptr, false);
    for (int32_t i = 0; i < beam; ++i) {
      KESTO_CHECK(in_refs[i] != nullptr, false);
      // The slot number is copied out now because the reference normally points into
      // `_beam_slots`, which is written again further down.
      _prev_beams[i] = *static_cast<const int32_t*>(in_refs[i]);
      KESTO_CHECK(_prev_beams[i] >= 0 && _prev_beams[i] < _max_beam_size, false);
    }
    const size_t state_num = states.size();
    if (state_num % 2 != 0) {
      KESTO_REPORT_AT(122, "%s was not true.", "state_num % 2 == 0");
      return false;
    }
    // The history rows are moved as floats.
    for (const Tensor* s : states)
      KESTO_CHECK(s->_dtype == KestoDataType::FLOAT32 && s->view_rows() >= _step, false);
    // One scratch tensor serves all states in turn. It takes on each state's shape and type, and
    // its content is not needed once that state has been reordered.
    for (Tensor* s : states) {
      _scratch->_shape = s->_shape;
      _scratch->_dtype = s->_dtype;
      if (!_scratch->_buffer->resize(tensor_bytes(*_scratch))) return false;
      kesto_update_state(s->view<float>(), _scratch->view<float>(), _prev_beams, beam,
                         _max_beam_size, _step);
    }
  }
  // `_eval_count` goes up even when eval fails, whereas `_step` goes up only after a success.
  if (!_decoder->eval(static_cast<int>(_eval_count++))) return false;
  // The references point to members of this graph, so they live no longer than it does. They name
  // slots as this step leaves them; the next step reorders the rows, so a reference kept for
  // longer would name another history.
  for (int32_t j = 0; j < beam; ++j) {
    _beam_slots[j] = j;
    out_refs[j] = &_beam_slots[j];
  }
  // The step counts as done from here on. A report about capacity or copying below does not take
  // it back.
  _step += 1;
  // Optional: with null no sizes are checked. Otherwise there is one entry per requested output,
  // counted in floats, so a 3 x 5000 output needs at least 15000.
  if (capacities) {
    const Tensor* produced[2] = {_output_softmax, _output_split};
    for (int32_t k = 0; k < output_num; ++k) {
      if (produced[k] && produced[k]->size() > capacities[k]) {
        KESTO_REPORT("output[%d] needs %lld floats, capacity %lld", k,
                     static_cast<long long>(produced[k]->size()),
                     static_cast<long long>(capacities[k]));
        return false;
      }
    }
  }
  if (!outputs[0] || !_output_softmax ||
      !copy_from_tensor(outputs[0], _output_softmax, _output_softmax->_shape)) {
    KESTO_REPORT_AT(144, "%s was not true.",
                    "copy_from_tensor(output[0], _output_softmax, _output_softmax->_shape)");
    return false;
  }
  if (output_num == 2 && (!_output_split || !outputs[1] ||
                          !copy_from_tensor(outputs[1], _output_split, _output_split->_shape))) {
    KESTO_REPORT_AT(146, "%s was not true.",
                    "copy_from_tensor(output[1], _output_split, _output_split->_shape)");
    return false;
  }
  return true;
}

// Restarts at step 0, where decode ignores references, so those from the previous sequence need no
// cleaning up. The decoder is null until creation has got that far.
void RpcGraph::clear_state() {
  if (_decoder)
    for (Tensor* s : _decoder->_states)
      if (s->ptr()) std::memset(s->ptr(), 0, tensor_bytes(*s));
  _step = 0;
  _eval_count = 0;
}

// Every row holds `blocks` blocks of equal width side by side, one per slot. Block j of the first
// `rows` rows is replaced by block src[j]; blocks from `beam` on and later rows keep their
// content. Returns the block width.
int32_t kesto_update_state(const Array<2, float>& state, const Array<2, float>& scratch,
                           const int32_t* src, int32_t beam, int32_t blocks, int32_t rows) {
  const auto history = [rows](const Array<2, float>& a) {
    return make_matrix(a.data(), rows, a.cols(), a.ld());
  };
  // The gather needs an untouched copy. With src = {1, 0}, working in place would overwrite block
  // 0 before slot 1 had read it.
  kesto_copy(history(scratch), Array<2, const float>(history(state)));
  const int32_t w = state.cols() / blocks;
  for (int32_t r = 0; r < rows; ++r) {
    float* to = state.row(r);
    const float* from = scratch.row(r);
    // With 12 columns and 4 blocks, w is 3; src = {2, 2} copies floats 6 to 8 to both 0 to 2 and 3
    // to 5, so two hypotheses can continue the same one.
    for (int32_t j = 0; j < beam; ++j)
      std::memcpy(to + static_cast<int64_t>(j) * w, from + static_cast<int64_t>(src[j]) * w,
                  sizeof(float) * w);
  }
  return w;
}

}  // namespace zur_eredi::mobile
