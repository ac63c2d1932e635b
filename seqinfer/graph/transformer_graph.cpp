#include "seqinfer/graph/transformer_graph.h"

#include <cstring>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/encoder_cache.h"
#include "seqinfer/kernels/array_ops.h"

// Reports name the source that callers' logs know for this driver.
#undef KESTO_REPORT_FILE
#define KESTO_REPORT_FILE "kesto-score-new/kesto/mobile/transformer_graph"

namespace zur_eredi::mobile {

TransformerGraph::TransformerGraph() = default;
TransformerGraph::~TransformerGraph() = default;

bool TransformerGraph::create_transformer_graph(const Model& model, bool option, int32_t unused,
                                                std::unique_ptr<Graph>& graph) {
  auto* g = dynamic_cast<TransformerGraph*>(graph.get());
  if (!g) {
    KESTO_REPORT("new graph failed");
    graph.reset();
    return false;
  }
  if (!Graph::create_graph(model, option, unused, graph)) {
    KESTO_REPORT("init base graph error");
    return false;
  }
  auto fail = [&graph] {
    graph.reset();
    return false;
  };
  for (const OperatorConfig& config : model.operators) {
    if (config.type != "transformer_decoder" && config.type != "transformer_decoder_v2_stream" &&
        config.type != "transformer_decoder_v3")
      continue;
    std::unique_ptr<Operator> op = make_operator(g, config, !model.instance_created,
                                                 "create operator failed", KESTO_REPORT_FILE);
    if (!op) return fail();
    g->_decoder = std::move(op);
    g->_decoder_output = nullptr;
    if (!config.outputs.empty() && config.outputs[0] >= 0 &&
        static_cast<size_t>(config.outputs[0]) < g->_tensors.size())
      g->_decoder_output = g->_tensors[config.outputs[0]];
  }
  g->_encoder_cache = make_encoder_cache(g->_max_cache_frames, encoder_width(*g));
  KESTO_CHECK(g->_encoder_cache != nullptr, fail());
  g->_encoder_cache_buffer = g->_encoder_cache->_buffer;
  return true;
}

bool TransformerGraph::set_input_data(int32_t count, const char* const* names,
                                      const void* const* datas, const int32_t*,
                                      const int32_t* ranks, const int32_t* dims) {
  return set_encoder_input_data(*this, count, names, datas, ranks, dims, false, KESTO_REPORT_FILE);
}

bool TransformerGraph::set_encoder_operators_cur_frames(int32_t n) {
  return set_operators_cur_frames(_operators, n, KESTO_REPORT_FILE);
}

bool TransformerGraph::cache_encoder_output() {
  return cache_encoder_rows(*this, *_encoder_cache, _max_cache_frames, KESTO_REPORT_FILE);
}

bool TransformerGraph::decode(const int32_t* labels, void* const* in_refs, void** out_refs,
                              float* scores, int32_t n) {
  // A model without a decoder operator builds a graph that can only encode.
  KESTO_CHECK(_decoder != nullptr && _decoder_output != nullptr, false);
  KESTO_CHECK(n >= 1 && n <= kMaxBeams, false);
  KESTO_CHECK(labels != nullptr && out_refs != nullptr && scores != nullptr, false);
  int32_t staged[kMaxBeams];
  if (_decode_step != 0) {
    KESTO_CHECK(in_refs != nullptr, false);
    for (int32_t i = 0; i < n; ++i) {
      KESTO_CHECK(in_refs[i] != nullptr, false);
      staged[i] = *static_cast<const int32_t*>(in_refs[i]);
      // The slot names a hypothesis whose state the decoder keeps.
      KESTO_CHECK(staged[i] >= 0 && staged[i] < kMaxBeams, false);
    }
  }
  _beam_size = n;
  std::memcpy(_labels, labels, sizeof(int32_t) * n);
  if (!_decoder->resize()) {
    KESTO_REPORT("kesto_decode transformer_decoder resize error");
    return false;
  }
  KESTO_CHECK(!_io_buffer.empty(), false);
  _io_buffer.back()->commit();
  KESTO_CHECK(_io_buffer.back()->ptr() != nullptr, false);
  _workspace->commit();
  KESTO_CHECK(_workspace->size() == 0 || _workspace->ptr() != nullptr, false);
  // A refused step leaves the slots the handles of the last step point to
  // as they were.
  int32_t kept[kMaxBeams];
  std::memcpy(kept, _state_slots, sizeof kept);
  if (_decode_step != 0) std::memcpy(_state_slots, staged, sizeof(int32_t) * n);
  if (!_decoder->run()) {
    std::memcpy(_state_slots, kept, sizeof kept);
    return false;
  }
  for (int32_t i = 0; i < n; ++i) {
    _state_slots[i] = i;
    out_refs[i] = &_state_slots[i];
  }
  _decode_step += 1;
  _encoder_frames = _stream_frames;
  if (!copy_from_tensor(scores, _decoder_output.get(), _decoder_output->_shape)) {
    KESTO_REPORT("copy tensor error");
    return false;
  }
  return true;
}

void TransformerGraph::clear_state() {
  Graph::clear_state();
  _decode_step = 0;
  _encoder_frames = 0;
}

void TransformerGraph::get_memory_usage(uint64_t* bytes) const {
  Graph::get_memory_usage(bytes);
  if (_encoder_cache_buffer) *bytes += _encoder_cache_buffer->size();
}

}  // namespace zur_eredi::mobile
