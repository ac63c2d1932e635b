/*
 * Builds the two halves of a punctuation model and moves data between them. An utterance passes
 * chunk by chunk through set_input_data, run and cache_encoder_output; punc_decode then puts a
 * block of labels through the decoder operators. Both halves work on the tensor list of the same
 * graph, but each has its own run counter, so a decoder pass does not advance the encoder's count.
 * The frame and mark counters can be saved and put back with store_state and load_state.
 */
#include "seqinfer/graph/punc_transformer_graph.h"

#include <algorithm>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/encoder_cache.h"

// Reports name the source that callers' logs know for this driver.
#undef KESTO_REPORT_FILE
#define KESTO_REPORT_FILE "kesto-score-new/kesto/mobile/punc_transformer_graph"

namespace zur_eredi::mobile {

PuncTransformerGraph::PuncTransformerGraph() = default;
PuncTransformerGraph::~PuncTransformerGraph() = default;

bool PuncTransformerGraph::create_punc_transformer_graph(const Model& model, bool option,
                                                         int32_t unused,
                                                         std::unique_ptr<Graph>& graph) {
  // The caller allocates the object and this function only fills it, so a null pointer or a graph
  // of another class is refused before anything is built.
  auto* g = dynamic_cast<PuncTransformerGraph*>(graph.get());
  if (!g) {
    KESTO_REPORT("new graph failed");
    graph.reset();
    return false;
  }
  if (!Graph::create_graph(model, option, unused, graph)) return false;
  // Resetting `graph` also destroys what `g` points to, so nothing may use `g` after this has run.
  auto fail = [&graph] {
    graph.reset();
    return false;
  };
  if (model.subgraphs.size() != 1) {
    KESTO_REPORT("new PuncTransformerGraph wrong");
    return fail();
  }
  const std::vector<int32_t>& listed = model.subgraphs[0].operators;
  // Operators are created, and later run, in the model's order and not in the order of the list:
  // {7, 5} still gives 5 before 7. An index listed twice gives one operator.
  for (size_t n = 0; n < model.operators.size(); ++n) {
    if (std::find(listed.begin(), listed.end(), static_cast<int32_t>(n)) == listed.end()) continue;
    const OperatorConfig& config = model.operators[n];
    std::unique_ptr<Operator> op = make_operator(g, config, !model.instance_created,
                                                 "create operator failed", KESTO_REPORT_FILE);
    if (!op) return fail();
    g->_decoder_ops.push_back(std::move(op));
  }
  g->_encoder_cache = make_encoder_cache(g->_max_stream_frames, encoder_width(*g));
  KESTO_CHECK(g->_encoder_cache != nullptr, fail());
  g->_encoder_cache_buffer = g->_encoder_cache->_buffer;
  return true;
}

bool PuncTransformerGraph::set_input_data(int32_t count, const char* const* names,
                                          const void* const* datas, const int32_t*,
                                          const int32_t* ranks, const int32_t* dims) {
  return set_encoder_input_data(*this, count, names, datas, ranks, dims, true, KESTO_REPORT_FILE);
}

bool PuncTransformerGraph::set_encoder_operators_cur_frames(int32_t n) {
  return set_operators_cur_frames(_operators, n, KESTO_REPORT_FILE);
}

bool PuncTransformerGraph::set_decoder_operators_cur_frames(int32_t n) {
  return set_operators_cur_frames(_decoder_ops, n, KESTO_REPORT_FILE);
}

bool PuncTransformerGraph::cache_encoder_output() {
  return cache_encoder_rows(*this, *_encoder_cache, _max_stream_frames, KESTO_REPORT_FILE);
}

bool PuncTransformerGraph::punc_decode(const float* labels, int32_t count, int32_t width,
                                       float* output) {
  if (_model->inputs.size() != 2) {
    KESTO_REPORT("wrong punc_transformer model");
    return false;
  }
  KESTO_CHECK(count >= 1 && width >= 1, false);
  KESTO_CHECK(!_model->outputs.empty(), false);
  Tensor* t = _tensors[_model->inputs[1]].get();
  // The buffer has to be sized for the new shape before the labels are copied in: 2 x 50 labels of
  // a 4-byte type need 400 bytes.
  t->_shape = Shape{count, width};
  if (!t->_buffer->resize(kesto_sizeof(t->_dtype) * static_cast<uint64_t>(count) * width))
    return false;
  // Decoding labels that never arrived would score stale ones.
  if (!copy_to_tensor(labels, t, t->_shape)) return false;
  for (const auto& op : _decoder_ops)
    if (!op->eval(static_cast<int>(_decode_run_count))) return false;
  // Counted once all operators have succeeded but before the output is copied, so a failed copy
  // still counts as a run.
  ++_decode_run_count;
  const Tensor* out = _tensors[_model->outputs[0]].get();
  if (!copy_from_tensor(output, out, out->_shape)) {
    KESTO_REPORT("copy tensor error");
    return false;
  }
  return true;
}

bool PuncTransformerGraph::run() {
  if (_model->inputs.empty()) return run_operators(&_run_count);
  const int32_t id = _model->inputs[0];
  const Tensor& t = *_tensors[id];
  // A buffer smaller than the tensor's shape counts as unset too, as the operators would otherwise
  // read past its end.
  if (!t.ptr() || t._buffer->size() < kesto_sizeof(t._dtype) * static_cast<uint64_t>(t.size())) {
    KESTO_REPORT("input %s is not set", _model->tensors[id]->name.c_str());
    return false;
  }
  return run_operators(&_run_count);
}

// Saves four counters and no cached rows. A second call replaces the first snapshot, as there is
// one slot for each counter.
bool PuncTransformerGraph::store_state() {
  _stored_stream_frames = _stream_frames;
  _stored_decoded_frames = _decoded_frames;
  _stored_encoder_frames = _encoder_frames;
  _stored_punc_count = _punc_count;
  return true;
}

bool PuncTransformerGraph::load_state() {
  _stream_frames = _stored_stream_frames;
  _decoded_frames = _stored_decoded_frames;
  _encoder_frames = _stored_encoder_frames;
  _punc_count = _stored_punc_count;
  return true;
}

void PuncTransformerGraph::get_memory_usage(uint64_t* bytes) const {
  Graph::get_memory_usage(bytes);
  // Added on top of the base graph's figure; the handle is null until creation has finished.
  if (_encoder_cache_buffer) *bytes += _encoder_cache_buffer->size();
}

}  // namespace zur_eredi::mobile
