// Punctuation and translation transformer models: streamed encoder chunks,
// label-block and beam decoding, and their small counter states.
#include <string>
#include <vector>

#include "seqinfer/api/api_support.h"
#include "seqinfer/api/kesto_score.h"
#include "seqinfer/graph/punc_transformer_graph.h"
#include "seqinfer/graph/transformer_graph.h"

namespace zur_eredi {

using api::as_graph;
using api::guarded;
using mobile::Graph;
using mobile::KestoStreamPos;
using mobile::PuncTransformerGraph;
using mobile::Shape;
using mobile::TransformerGraph;

namespace {

constexpr int32_t kTranslateType = 2;
constexpr int32_t kPuncType = 3;

// START_END counts as a start because a stream made of a single chunk is both its first and its
// last. Callers use this to decide when the counters go back to zero.
bool starts(int32_t pos) {
  return pos == static_cast<int32_t>(KestoStreamPos::START) ||
         pos == static_cast<int32_t>(KestoStreamPos::START_END);
}

const char* wrong_type(int32_t type) {
  return type == kPuncType ? "not punc transformer model!" : "not transformer model!";
}

// The encode steps both families share once the inputs are described.
template <typename G>
KestoStatus encode_inputs(G& g, int32_t count, const char* const* names, const void* const* datas,
                          const int32_t* dims) {
  // Both arrays have room for two inputs, the most that a caller here passes; count tells how many
  // are in use.
  const int32_t types[] = {kKestoFloat32, kKestoFloat32}, ranks[] = {2, 2};
  if (!g.set_input_data(count, names, datas, types, ranks, dims)) KESTO_FAIL("set_input failed");
  // The operators have to learn the stream's frame count before run, so callers must already have
  // reset _stream_frames if a new stream begins.
  if (!g.set_encoder_operators_cur_frames(g._stream_frames))
    KESTO_FAIL("encoder set_operators_cur_frames failed");
  if (!g.run()) KESTO_FAIL("run failed");
  if (!g.cache_encoder_output()) KESTO_FAIL("cache encoder output error");
  return KESTO_SUCCESS;
}

// Shared body of the single-input encoders. G and type must name the same family, since the
// graph_type test against type is all that justifies the cast to G at the end.
template <typename G>
KestoStatus encode_one(void* handle, int32_t type, int32_t pos, const float* feat, int32_t frames,
                       int32_t width) {
  return guarded([&]() -> KestoStatus {
    Graph* g = as_graph(handle);
    if (!g) KESTO_FAIL("handle is nullptr");
    if (g->_model->graph_type != type) KESTO_FAIL("%s", wrong_type(type));
    // The unsigned cast lets one comparison reject both ends: -1 turns into 4294967295, so only 0
    // to 3 pass.
    if (static_cast<uint32_t>(pos) >= 4) KESTO_FAIL("input_stream_pos is invalid");
    g->_stream_pos = static_cast<KestoStreamPos>(pos);
    // A new stream starts from frame 0, while any other position carries on from the stored count.
    // This has to happen before encode_inputs hands the count to the operators.
    if (starts(pos)) g->_stream_frames = 0;
    if (g->_model->inputs.empty()) KESTO_FAIL("kesto_get_input_keys error");
    // The declared input supplies both the name to bind and the width that the caller's features
    // must match.
    const auto& config = api::declared(*g, g->_model->inputs[0]);
    if (config.shape._ndim != 2) KESTO_FAIL("input is not 2d");
    if (config.shape._dims[1] != width)
      KESTO_FAIL("feat_width is error %d vs %d", config.shape._dims[1], width);
    const char* names[] = {config.name.c_str()};
    const void* datas[] = {feat};
    const int32_t dims[] = {frames, width};
    return encode_inputs(*static_cast<G*>(g), 1, names, datas, dims);
  });
}

// Checks of the six state functions; null when one failed (after its report).
template <typename G>
G* state_graph(void* handle, int32_t type) {
  Graph* g = as_graph(handle);
  if (!g) {
    KESTO_REPORT("handle is nullptr");
    return nullptr;
  }
  if (g->_model->graph_type != type) {
    KESTO_REPORT("%s", wrong_type(type));
    return nullptr;
  }
  return static_cast<G*>(g);
}

// The size must match exactly, not merely suffice, because the callers then read or write that
// many entries by fixed index: 4 for punctuation, 3 for translation.
bool state_args(const void* state, int32_t size, int32_t want) {
  if (!state) {
    KESTO_REPORT("state is nullptr");
    return false;
  }
  if (size != want) {
    KESTO_REPORT("state_dim is error");
    return false;
  }
  return true;
}

}  // namespace

KestoStatus kesto_punc_transformer_encode(void* handle, int32_t pos, const float* feat,
                                          int32_t frames, int32_t width) noexcept {
  return encode_one<PuncTransformerGraph>(handle, kPuncType, pos, feat, frames, width);
}

KestoStatus kesto_translate_transformer_encode(void* handle, int32_t pos, const float* feat,
                                               int32_t frames, int32_t width) noexcept {
  return encode_one<TransformerGraph>(handle, kTranslateType, pos, feat, frames, width);
}

KestoStatus kesto_punc_transformer_encode_v1(void* handle, int32_t pos, const float* feat,
                                             int32_t frames, int32_t width,
                                             const float* second) noexcept {
  return guarded([&]() -> KestoStatus {
    Graph* g = as_graph(handle);
    if (!g) KESTO_FAIL("handle is nullptr");
    if (g->_model->graph_type != kPuncType) KESTO_FAIL("not punc transformer model!");
    if (static_cast<uint32_t>(pos) >= 4) KESTO_FAIL("input_stream_pos is invalid");
    g->_stream_pos = static_cast<KestoStreamPos>(pos);
    if (starts(pos)) g->_stream_frames = 0;
    if (g->_model->inputs.size() < 2) KESTO_FAIL("kesto_get_input_keys error");
    // Unlike the single-input encoder, this needs two declared inputs: feat is bound to the first
    // and second to the next, in the model's order.
    const auto& c0 = api::declared(*g, g->_model->inputs[0]);
    const auto& c1 = api::declared(*g, g->_model->inputs[1]);
    if (c0.shape._ndim != 2 || c1.shape._ndim != 2) KESTO_FAIL("input is not 2d");
    // A single frame is read in the model's width whatever the caller's; a
    // narrower one would be read past its end.
    const int32_t model_width = c0.shape._dims[1];
    // With several frames the rows lie back to back, so the widths must be equal or the second row
    // would start at the wrong place. For a model width of 512, one frame of 600 passes and its
    // first 512 values are used, while two frames of 600 are refused.
    if (frames != 1 ? model_width != width : width < model_width)
      KESTO_FAIL("feat_width is error %d vs %d", model_width, width);
    const char* names[] = {c0.name.c_str(), c1.name.c_str()};
    const void* datas[] = {feat, second};
    // Both inputs share the frame count, but the second takes its width from the model, so second
    // must hold frames times that width in floats whatever the width argument says.
    const int32_t dims[] = {frames, model_width, frames, c1.shape._dims[1]};
    return encode_inputs(*static_cast<PuncTransformerGraph*>(g), 2, names, datas, dims);
  });
}

KestoStatus kesto_punc_transformer_decode(void* handle, int32_t pos, const float* labels,
                                          int32_t count, int32_t width, float* output) noexcept {
  return guarded([&]() -> KestoStatus {
    Graph* base = as_graph(handle);
    if (!base) KESTO_FAIL("handle is nullptr");
    if (base->_model->graph_type != kPuncType) KESTO_FAIL("not punc transformer model!");
    if (!labels || count < 1 || width != 1 || !output) KESTO_FAIL("invalid input data");
    auto& g = *static_cast<PuncTransformerGraph*>(base);
    g._stream_pos = static_cast<KestoStreamPos>(pos);
    // A start clears the decoder's counters only. _stream_frames belongs to the encoder, which has
    // normally already run for this stream, and must survive.
    if (starts(pos)) g._decoded_frames = g._encoder_frames = g._punc_count = 0;
    // The operators are given the frames decoded before this block, so the call precedes the
    // increment below. Blocks of 4 and then 3 labels pass 0 and then 4, and leave the counter at
    // 7.
    if (!g.set_decoder_operators_cur_frames(starts(pos) ? 0 : g._decoded_frames))
      KESTO_FAIL("decoder set_operators_cur_frames failed");
    if (!g.punc_decode(labels, count, 1, output)) KESTO_FAIL("punc_decode failed");
    // The counters advance only once punc_decode has succeeded, so a failed block is not added
    // here.
    g._decoded_frames += count;
    // Counts punctuation among the labels fed in, not in the output just produced.
    for (int32_t i = 0; i < count; ++i)
      if (mobile::is_punc_id(g._punc_labels, labels[i])) ++g._punc_count;
    // Records how many encoder frames existed at this decode; later encode calls can move
    // _stream_frames on without changing it.
    g._encoder_frames = g._stream_frames;
    return KESTO_SUCCESS;
  });
}

KestoStatus kesto_punc_transformer_get_state_dim(void* handle, int32_t* size) noexcept {
  // Only the type check matters here, so the graph itself is dropped. The 4 reported must stay
  // equal to the size that store and load demand.
  if (!state_graph<PuncTransformerGraph>(handle, kPuncType)) return KESTO_FAILURE;
  if (!size) KESTO_FAIL("state_dim is nullptr");
  *size = 4;
  return KESTO_SUCCESS;
}

KestoStatus kesto_punc_transformer_store_state(void* handle, int32_t* state,
                                               int32_t size) noexcept {
  auto* g = state_graph<PuncTransformerGraph>(handle, kPuncType);
  if (!g || !state_args(state, size, 4)) return KESTO_FAILURE;
  // The order of the entries is the format of the saved state; the load function reads them back
  // by the same indices. Only counters are saved, not the contents of any cache.
  state[0] = g->_stream_frames;
  state[1] = g->_decoded_frames;
  state[2] = g->_encoder_frames;
  state[3] = g->_punc_count;
  return KESTO_SUCCESS;
}

KestoStatus kesto_punc_transformer_load_state(void* handle, const int32_t* state,
                                              int32_t size) noexcept {
  auto* g = state_graph<PuncTransformerGraph>(handle, kPuncType);
  // The short circuit skips the state checks when the graph was refused, so a failure is reported
  // once.
  if (!g || !state_args(state, size, 4)) return KESTO_FAILURE;
  // The stream's frames are the cache rows read and written from, and the
  // decoded frames the rows of the decoder's own caches; the other two
  // counters only count.
  if (state[0] < 0 || state[0] > g->_max_stream_frames || state[1] < 0)
    KESTO_FAIL("state values are out of range");
  // Assigned only after the range checks, so a refused state leaves all four counters as they
  // were.
  g->_stream_frames = state[0];
  g->_decoded_frames = state[1];
  g->_encoder_frames = state[2];
  g->_punc_count = state[3];
  return KESTO_SUCCESS;
}

KestoStatus kesto_translate_transformer_decode(void* handle, int32_t pos, void* const* in_refs,
                                               const int32_t* labels, void** out_refs,
                                               float* scores, int32_t beam) noexcept {
  return guarded([&]() -> KestoStatus {
    Graph* base = as_graph(handle);
    if (!base) KESTO_FAIL("handle is nullptr");
    if (base->_model->graph_type != kTranslateType) KESTO_FAIL("not transformer model!");
    if (!labels || !in_refs || !out_refs || beam < 1 || beam > 3) KESTO_FAIL("invalid input data");
    // All beam labels are checked before the graph is touched, so a negative one leaves position
    // and counters unchanged.
    for (int32_t i = 0; i < beam; ++i)
      if (labels[i] < 0) KESTO_FAIL("error label");
    auto& g = *static_cast<TransformerGraph*>(base);
    g._stream_pos = static_cast<KestoStreamPos>(pos);
    // The decode step restarts with the stream, but _stream_frames is kept because the encoder
    // resets it on its own start.
    if (starts(pos)) g._decode_step = g._encoder_frames = 0;
    return g.decode(labels, in_refs, out_refs, scores, beam) ? KESTO_SUCCESS : KESTO_FAILURE;
  });
}

KestoStatus kesto_translate_transformer_get_state_dim(void* handle, int32_t* size) noexcept {
  if (!state_graph<TransformerGraph>(handle, kTranslateType)) return KESTO_FAILURE;
  if (!size) KESTO_FAIL("state_dim is nullptr");
  *size = 3;
  return KESTO_SUCCESS;
}

KestoStatus kesto_translate_transformer_store_state(void* handle, int32_t* state,
                                                    int32_t size) noexcept {
  auto* g = state_graph<TransformerGraph>(handle, kTranslateType);
  if (!g || !state_args(state, size, 3)) return KESTO_FAILURE;
  // Same arrangement as the punctuation state but with three entries, the decode step taking
  // second place; the load function depends on this order.
  state[0] = g->_stream_frames;
  state[1] = g->_decode_step;
  state[2] = g->_encoder_frames;
  return KESTO_SUCCESS;
}

KestoStatus kesto_translate_transformer_load_state(void* handle, const int32_t* state,
                                                   int32_t size) noexcept {
  auto* g = state_graph<TransformerGraph>(handle, kTranslateType);
  if (!g || !state_args(state, size, 3)) return KESTO_FAILURE;
  // The stream's frames are the cache rows read and written from, and the
  // step indexes the decoder's step tables; the encoder frames only count.
  if (state[0] < 0 || state[0] > g->_max_cache_frames || state[1] < 0)
    KESTO_FAIL("state values are out of range");
  // Reached only with a state that passed the checks, so the counters are replaced together or not
  // at all.
  g->_stream_frames = state[0];
  g->_decode_step = state[1];
  g->_encoder_frames = state[2];
  return KESTO_SUCCESS;
}

KestoStatus kesto_get_transformer_fixed_step_and_back_off(void* handle, int32_t* fixed,
                                                          int32_t* back_off) noexcept {
  Graph* g = as_graph(handle);
  if (!g) KESTO_FAIL("graph is nullptr");
  if (!fixed) KESTO_FAIL("fixed is nullptr");
  if (!back_off) KESTO_FAIL("back_off id nullptr");
  // The gate is this flag rather than graph_type, so any kind of graph that sets it to 1 can
  // answer. Both results are written only after it passes.
  if (g->_transformer_uni != 1) KESTO_FAIL("model is not transformer_uni model");
  *fixed = g->_fixed_step;
  *back_off = g->_back_off;
  return KESTO_SUCCESS;
}

}  // namespace zur_eredi
