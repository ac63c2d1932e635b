/*
 * Adds a step-by-step attention decoder to the encoder graph. The encoder's operators run as in
 * the base class, their output rows and the peaks of the chunk are gathered in a cache for the
 * utterance, and each decode call then advances a beam of hypotheses by one step. Hypotheses are
 * named by handles that point to records inside the graph, which the caller hands back on the next
 * step. Storing states freezes the cache and bars decoding until they are loaded again, and
 * clearing starts a new utterance.
 */
#include "seqinfer/graph/las_graph.h"

#include <cstring>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/kernels/array_ops.h"

// The graph's reports carry the source name that callers' logs know.
#undef KESTO_REPORT_FILE
#define KESTO_REPORT_FILE "kesto-score-new/kesto/mobile/las_graph"

namespace zur_eredi::mobile {
namespace {

std::shared_ptr<Tensor> graph_tensor(const Graph& g, const std::vector<int32_t>& ids, size_t i) {
  // An index past the list or an id outside the tensor table gives null, which the caller has to
  // test.
  if (i >= ids.size() || ids[i] < 0 || static_cast<size_t>(ids[i]) >= g._tensors.size())
    return nullptr;
  return g._tensors[ids[i]];
}

}  // namespace

// Narrower than the list that create_graph skips: transformer and ocr decoders are skipped there
// too, but not built here.
bool is_las_decoder(const std::string& t) {
  return t == "las_decoder" || t == "las_decoder_v2" || t == "las_decoder_v3" ||
         t == "las_decoder_v4" || t == "las_decoder_v5";
}

LasGraph::LasGraph() = default;
LasGraph::~LasGraph() = default;

bool LasGraph::create_las_graph(const Model& model, bool option, int32_t unused,
                                std::unique_ptr<Graph>& graph) {
  // The caller must pass a LasGraph already allocated; a null or another kind of graph is refused.
  // The pointer stays good after Graph::create_graph succeeds, because that fills the same object.
  auto* g = dynamic_cast<LasGraph*>(graph.get());
  if (!g) {
    KESTO_REPORT("new graph failed");
    graph.reset();
    return false;
  }
  if (!Graph::create_graph(model, option, unused, graph)) return false;
  auto fail = [&graph] {
    graph.reset();
    return false;
  };
  for (const OperatorConfig& config : model.operators) {
    // An operator without the attribute counts as a prior layer, and the last matching add_bias
    // sets `_prior`.
    const bool is_prior = config.attributes->get_single_attribute("is_prior_layer", true);
    if (config.type == "add_bias" && is_prior) g->_prior = graph_tensor(*g, config.outputs, 0);
    if (!is_las_decoder(config.type)) continue;
    std::unique_ptr<Operator> op = make_operator(g, config, !model.instance_created,
                                                 "create operator failed", KESTO_REPORT_FILE);
    if (!op) return fail();
    // Held apart from `_operators`, so run() covers the encoder and decode() steps this one. With
    // several decoders in the model the last one stays.
    g->_decoder = std::move(op);
    g->_decoder_output = graph_tensor(*g, config.outputs, 0);
  }
  // Without a decoder there is nothing to size the cache by or to step.
  const Tensor* encoder_out = g->_decoder ? g->_decoder->get_input_tensor(0) : nullptr;
  const int32_t width = encoder_out && encoder_out->ndim() >= 2 ? encoder_out->size(1) : 0;
  if (width <= 0) {
    KESTO_REPORT("encoder out_dim less than 0");
    return fail();
  }
  KESTO_CHECK(g->_decoder_output != nullptr, fail());
  // Allocated at full length once, so appending a chunk needs no new memory and cannot move
  // earlier rows. The cast keeps the product in 64 bits.
  g->_encoder_cache_buffer =
      std::make_shared<Buffer>(sizeof(float) * static_cast<uint64_t>(g->_max_cache_frames) * width);
  KESTO_CHECK(g->_encoder_cache_buffer->ptr() != nullptr, fail());
  g->_encoder_cache_buffer->zero();
  g->_encoder_cache = std::make_shared<Tensor>(
      g->_encoder_cache_buffer, Shape{g->_max_cache_frames, width}, KestoDataType::FLOAT32);
  KESTO_CHECK(g->_inner_feat_dim >= 0, fail());
  g->_inner_feat_buffer = std::make_shared<Buffer>(
      sizeof(float) * static_cast<uint64_t>(g->_max_beam_size) * g->_inner_feat_dim);
  g->_inner_feat = std::make_shared<Tensor>(
      g->_inner_feat_buffer, Shape{g->_max_beam_size, g->_inner_feat_dim}, KestoDataType::FLOAT32);
  g->_doa = kUnsetDoa;
  return true;
}

int64_t LasGraph::chunk_rows() const {
  const Tensor* in = _decoder ? _decoder->get_input_tensor(0) : nullptr;
  return in ? in->view_rows() : 0;
}

bool LasGraph::cache_peak_and_encoder_output() {
  // Between store_state and load_state a chunk is not kept: the call succeeds and leaves cache and
  // peaks alone.
  if (_is_store_states) return true;
  const Tensor* in = _decoder->get_input_tensor(0);
  KESTO_CHECK(in != nullptr && in->_dtype == KestoDataType::FLOAT32, false);
  // The chunk's rows go in at the cache's width, taken from the chunk's
  // values in order; only a narrower chunk would be read past.
  const int32_t width = _encoder_cache->size(1);
  KESTO_CHECK(in->view_cols() >= width, false);
  const int64_t rows = in->view_rows();
  // Refused before anything is written, so rows and peaks stay in step; a sum equal to the limit
  // still fits. The rows go in from `_cur_frames` on, which this method reads but does not
  // advance.
  if (_cur_frames + rows > _max_cache_frames) {
    KESTO_REPORT("encoder cache is full: %d cached + %lld rows > %d", _cur_frames,
                 static_cast<long long>(rows), _max_cache_frames);
    return false;
  }
  if (rows > 0) {
    float* at = _encoder_cache->data<float>() + static_cast<int64_t>(_cur_frames) * width;
    kesto_copy(make_matrix(at, static_cast<int32_t>(rows), width, width),
               Array<2, const float>(in->view<float>()));
  }
  _peak_positions.insert(_peak_positions.end(), _chunk_peak_positions.begin(),
                         _chunk_peak_positions.end());
  _peak_labels.insert(_peak_labels.end(), _chunk_peak_labels.begin(), _chunk_peak_labels.end());
  return true;
}

bool LasGraph::set_inner_feat_dim(InnerFeatType type) {
  _feat_type = type;
  const int32_t feattype = type;
  // The size is cast to signed before 1 is taken off: an empty table gives -1 and refuses any
  // type, where an unsigned size would wrap to a huge limit.
  if (feattype < 0 || feattype > static_cast<int32_t>(_inner_feat_dim_vec.size()) - 1) {
    KESTO_REPORT("%s was not true.", "0 <= feattype && feattype <= _inner_feat_dim_vec.size() - 1");
    return false;
  }
  if (_inner_feat_dim_vec[feattype] == 0) {
    KESTO_REPORT("%s was not true.", "0 != _inner_feat_dim_vec[feattype]");
    return false;
  }
  _inner_feat_dim = _inner_feat_dim_vec[feattype];
  // The shape comes first because the byte count for the resize is worked out from it.
  _inner_feat->_shape = Shape{_max_beam_size, _inner_feat_dim};
  return _inner_feat_buffer->resize(tensor_bytes(*_inner_feat));
}

void LasGraph::clear_state() {
  reset_states(_state_tensors, _init_state);
  // The first step of an utterance starts every hypothesis from zeros,
  // whatever the fill value of the encoder's states.
  reset_states(_decoder_states, 0.0f);
  _peak_positions.clear();
  _peak_labels.clear();
  _beam_size = 0;
  // Cached rows are not wiped; with the count at 0 the next chunk overwrites them from row 0.
  _cur_frames = _stored_cur_frames = 0;
  // Back at step 0, the next decode takes no notice of `in_states`.
  _decode_step = 0;
  _doa = kUnsetDoa;
}

bool LasGraph::store_state() {
  if (_is_store_states) {
    KESTO_REPORT("_is_store_states must be false");
    return false;
  }
  if (!Graph::store_state()) return false;
  // Set after the base class succeeds, so a failed store leaves decoding allowed.
  _is_store_states = true;
  _stored_cur_frames = _cur_frames;
  return true;
}

bool LasGraph::load_state() {
  if (!_is_store_states) {
    KESTO_REPORT("_is_store_states must be true");
    return false;
  }
  if (!Graph::load_state()) return false;
  _is_store_states = false;
  // Rows cached before the store count again from here, and later chunks go in behind them.
  _cur_frames = _stored_cur_frames;
  return true;
}

bool LasGraph::decode(const int32_t* labels, void** in_states, void** out_states, float* scores,
                      int32_t* peaks, int32_t beam) {
  if (_is_store_states) {
    KESTO_REPORT("between store_states and load_states, you must not call decode func!");
    return false;
  }
  KESTO_CHECK(beam >= 1 && beam <= _max_beam_size, false);
  KESTO_CHECK(labels != nullptr && out_states != nullptr && scores != nullptr, false);
  // Handles from the previous step point into `_state_refs` itself, so they are copied out before
  // it is written. If two hypotheses swap places, writing directly would put record 1 in slot 0
  // and then copy it back to slot 1, losing record 0.
  StateRef staged[kMaxBeams];
  if (_decode_step > 0) {
    KESTO_CHECK(in_states != nullptr, false);
    for (int32_t i = 0; i < beam; ++i) {
      KESTO_CHECK(in_states[i] != nullptr, false);
      staged[i] = *static_cast<const StateRef*>(in_states[i]);
    }
  }
  _beam_size = beam;
  std::memcpy(_labels, labels, sizeof(int32_t) * beam);
  if (!_decoder->resize()) {
    KESTO_REPORT("kesto_decode las_decoder resize error");
    return false;
  }
  KESTO_CHECK(!_io_buffer.empty(), false);
  // The decoder's resize may have changed what this buffer needs, so it is committed here, before
  // the run.
  _io_buffer.back()->commit();
  KESTO_CHECK(_io_buffer.back()->ptr() != nullptr, false);
  _workspace->commit();
  // An empty workspace has no memory and needs none.
  KESTO_CHECK_AS(_workspace->size() == 0 || _workspace->ptr() != nullptr,
                 "_workspace->ptr() != nullptr", false);
  // A refused step leaves the records as they were, so the caller's handles
  // of the previous step still name their rows.
  StateRef before[kMaxBeams];
  std::memcpy(before, _state_refs, sizeof before);
  if (_decode_step > 0)
    for (int32_t i = 0; i < beam; ++i) _state_refs[i] = staged[i];
  _attention_peaks.clear();
  if (!_decoder->run()) {
    std::memcpy(_state_refs, before, sizeof before);
    _attention_peaks.clear();
    KESTO_REPORT("kesto_decode las_decoder run error");
    return false;
  }
  // The handles are addresses inside the graph: the caller must not free them, and the next
  // successful step changes what they refer to.
  for (int32_t i = 0; i < beam; ++i) out_states[i] = &_state_refs[i];
  _decode_step += 1;
  if (!copy_from_tensor(scores, _decoder_output.get(), _decoder_output->_shape)) {
    KESTO_REPORT("copy tensor error");
    return false;
  }
  // A decoder that pushed fewer peaks than hypotheses leaves the rest unset.
  if (peaks)
    for (int32_t i = 0; i < beam; ++i)
      peaks[i] = static_cast<size_t>(i) < _attention_peaks.size() ? _attention_peaks[i] : -1;
  _attention_peaks.clear();
  return true;
}

void LasGraph::get_memory_usage(uint64_t* bytes) const {
  Graph::get_memory_usage(bytes);
  // Counts the whole allocated cache, however few rows are in use.
  if (_encoder_cache_buffer) *bytes += _encoder_cache_buffer->size();
}

}  // namespace zur_eredi::mobile
