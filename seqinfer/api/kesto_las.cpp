// Listen-attend-spell recognition: streamed encoding with CTC peaks, beam
// decoding steps, priors, dimensions, decoder features and the direction of
// arrival.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "seqinfer/api/api_support.h"
#include "seqinfer/api/kesto_score.h"
#include "seqinfer/graph/las_graph.h"
#include "seqinfer/graph/transformer_graph.h"

namespace zur_eredi {

using api::as_graph;
using api::as_model;
using api::guarded;
using mobile::Graph;
using mobile::LasGraph;
using mobile::Model;
using mobile::Shape;
using mobile::Tensor;
using mobile::TransformerGraph;

namespace {

// Recognition calls of the C-style interface, working on opaque graph and model handles and
// choosing their path by graph_type: 1 for LasGraph, 2 for TransformerGraph. kesto_encode feeds
// one chunk and then either caches the encoder output (transformer) or also hands out the chunk's
// peaks and encoder block (LAS); other types stop after the inference. The decode entry points
// meet in decode_step, and most kesto_ptqra_ calls check an extra argument or forward to the plain
// ones. State between calls lives in the graph: the frame count, the recorded peaks and the
// direction of arrival, which is read anew with each chunk. Failures are reported and returned as
// a status.
constexpr int32_t kLasType = 1;
constexpr int32_t kTransformerType = 2;

// Runs after the chunk's inference and reads its results from the graph. The cache test uses the
// frame count from before this chunk and is strict: with 90 frames counted and an end of 100, a
// chunk of 9 is cached and a chunk of 10 is not. The output buffer must have room for the whole
// encoder block of the chunk.
KestoStatus las_peaks_and_output(void* handle, LasGraph& g, int32_t frames, int32_t* peak_positions,
                                 int32_t* peak_value, int32_t* peak_num, float* output) {
  // A chunk is cached while its input frames stay below the cache's end;
  // later chunks are only counted, and their peaks still returned.
  if (int64_t{g._cur_frames} + frames < g._max_cache_frames && !g.cache_peak_and_encoder_output())
    KESTO_FAIL("cache encoder output error");
  const int64_t rows = g.chunk_rows();
  // The count is the decoder's int32 frame index.
  if (rows > INT32_MAX - int64_t{g._cur_frames})
    KESTO_FAIL("encoder frames %d + %lld pass the int32 range", g._cur_frames,
               static_cast<long long>(rows));
  // Added whether or not the chunk was cached, so the count can pass the cache's end; while it is
  // there, further chunks are not cached. The check above keeps this sum within int32.
  g._cur_frames += static_cast<int32_t>(rows);
  const auto& outs = g._model->outputs;
  if (outs.size() != 3) KESTO_FAIL("not support 3 outputs Las model");
  // The peak count and the encoder block are the first two outputs, in either order; the third is
  // not read here.
  const Tensor* t0 = g._tensors[outs[0]].get();
  const Tensor* t1 = g._tensors[outs[1]].get();
  // The count is recognised by shape alone: its first two dimensions are both 1. An encoder block
  // of several rows or columns does not match. If both tensors match, the first is taken as the
  // count.
  const auto is_count = [](const Tensor* t) {
    return t->ndim() >= 2 && t->size(0) == 1 && t->size(1) == 1;
  };
  // The model gives the count as a float. Starting at -1 means that a value never filled in is
  // caught by the range check below.
  float count = -1;
  float* blocks[2];
  if (is_count(t0)) {
    blocks[0] = &count;
    blocks[1] = output;
  } else if (is_count(t1)) {
    blocks[0] = output;
    blocks[1] = &count;
  } else {
    KESTO_FAIL("kesto_encode wrong model");
  }
  // Each output is fetched by its name with the rank and dimensions its tensor has now, so the
  // request fits the rows this chunk produced. blocks[i] belongs to outs[i], which is why the two
  // branches above fill it in opposite order.
  for (int i = 0; i < 2; ++i) {
    const Tensor* t = i == 0 ? t0 : t1;
    const char* names[] = {g._model->tensors[outs[i]]->name.c_str()};
    void* const datas[] = {blocks[i]};
    const int32_t types[] = {kKestoFloat32};
    const int32_t ranks[] = {t->ndim()};
    if (kesto_get_output_data(handle, 1, names, datas, types, ranks, t->_shape._dims))
      return KESTO_FAILURE;
  }
  const int32_t n = static_cast<int32_t>(count);
  // The count must be the peaks the chunk recorded, or the arrays are read
  // past them.
  if (n < 0 || static_cast<size_t>(n) > g._chunk_peak_positions.size() ||
      g._chunk_peak_positions.size() != g._chunk_peak_labels.size())
    KESTO_FAIL("peak count %d does not match the %zu peaks of the chunk", n,
               g._chunk_peak_positions.size());
  // A chunk without peaks may come with a null peak_positions, so this check has to wait until the
  // count is known. The other result pointers were checked by kesto_encode.
  if (n > 0 && !peak_positions) KESTO_FAIL("peak_positions is nullptr");
  *peak_num = n;
  for (int32_t i = 0; i < n; ++i) {
    peak_positions[i] = g._chunk_peak_positions[i];
    peak_value[i] = g._chunk_peak_labels[i];
  }
  // Emptied once copied, so that these peaks are not handed out a second time with a later chunk.
  // The error returns above leave them in place.
  g._chunk_peak_positions.clear();
  g._chunk_peak_labels.clear();
  return KESTO_SUCCESS;
}

KestoStatus decode_step(void* handle, void** in_states, const int32_t* labels, void** out_states,
                        float* scores, int32_t* peaks, int32_t beam) {
  return guarded([&]() -> KestoStatus {
    Graph* g = as_graph(handle);
    if (!g) KESTO_FAIL("handle is nullptr");
    if (!labels || !in_states || !out_states || !peaks || beam < 1 || beam > 4)
      KESTO_FAIL("invalid input data");
    // All labels are checked before the graph runs, so one negative label refuses the whole step
    // and no hypothesis moves ahead of the others.
    for (int32_t i = 0; i < beam; ++i)
      if (labels[i] < 0) KESTO_FAIL("error label");
    return g->decode(labels, in_states, out_states, scores, peaks, beam) ? KESTO_SUCCESS
                                                                         : KESTO_FAILURE;
  });
}

// Gives null both for a null handle and for a graph of another type. Callers test the handle first
// to report the two cases apart. The cast has no run-time check and relies on graph_type alone.
LasGraph* las_of(void* handle) {
  Graph* g = as_graph(handle);
  return g && g->_model->graph_type == kLasType ? static_cast<LasGraph*>(g) : nullptr;
}

}  // namespace

KestoStatus kesto_encode(void* handle, int32_t pos, const float* feat, int32_t frames,
                         int32_t width, int32_t* peak_positions, int32_t* peak_value,
                         int32_t* peak_num, float* output) noexcept {
  return guarded([&]() -> KestoStatus {
    Graph* g = as_graph(handle);
    if (!g) KESTO_FAIL("handle is nullptr");
    // The unsigned cast folds two tests into one: 0 to 3 pass, and -1 becomes 4294967295 and is
    // refused with the rest.
    if (static_cast<uint32_t>(pos) >= 4) KESTO_FAIL("input_stream_pos is invalid");
    bool run_failed = false;
    // feed_frames reports bad arguments itself and leaves run_failed false; the flag is set only
    // when the run failed, which it does not report.
    if (!api::feed_frames(handle, *g, pos, feat, frames, width, &run_failed)) {
      // With the direction of arrival as a second input the run's own report stands alone.
      if (run_failed && g->_model->inputs.size() == 1) KESTO_FAIL("kesto_inference_stream error");
      return KESTO_FAILURE;
    }
    const int32_t type = g->_model->graph_type;
    // Transformer graphs return here with the peak arguments and output untouched; their encoder
    // output stays cached in the graph.
    if (type == kTransformerType) {
      if (!static_cast<TransformerGraph*>(g)->cache_encoder_output())
        KESTO_FAIL("cache encoder output error");
      return KESTO_SUCCESS;
    }
    if (type != kLasType) return KESTO_SUCCESS;
    // Only a LAS graph fills peak_value, peak_num and output, so calls for other types may pass
    // null for them.
    if (!feat || !peak_value || !peak_num || !output)
      KESTO_FAIL("feat or peak_value or peak_num or output is nullptr");
    return las_peaks_and_output(handle, *static_cast<LasGraph*>(g), frames, peak_positions,
                                peak_value, peak_num, output);
  });
}

// Takes an array of output buffers but accepts exactly one. A null outputs[0] is left for
// kesto_encode to judge by graph type.
KestoStatus kesto_ptqra_encode(void* handle, int32_t pos, const float* feat, int32_t frames,
                               int32_t width, int32_t* peak_positions, int32_t* peak_value,
                               int32_t* peak_num, int32_t output_num,
                               float* const* outputs) noexcept {
  if (output_num != 1 || !outputs) KESTO_FAIL("output_num only support 1\n");
  return kesto_encode(handle, pos, feat, frames, width, peak_positions, peak_value, peak_num,
                      outputs[0]);
}

KestoStatus kesto_decode(void* handle, void** in_states, const int32_t* labels, void** out_states,
                         float* scores, int32_t* peaks, int32_t beam) noexcept {
  return decode_step(handle, in_states, labels, out_states, scores, peaks, beam);
}

// The form for callers that want no peaks: the graph still writes them, into a local array that is
// dropped. Its 4 entries suffice because decode_step refuses a larger beam before the graph runs.
KestoStatus kesto_decode(void* handle, void** in_states, const int32_t* labels, void** out_states,
                         float* scores, int32_t beam) noexcept {
  int32_t peaks[4];
  return decode_step(handle, in_states, labels, out_states, scores, peaks, beam);
}

// The last argument is accepted and ignored.
KestoStatus kesto_decode_v2(void* handle, void** in_states, const int32_t* labels,
                            void** out_states, float* scores, int32_t beam, int32_t) noexcept {
  return kesto_decode(handle, in_states, labels, out_states, scores, beam);
}

KestoStatus kesto_ptqra_decode(void* handle, void** in_states, const int32_t* labels,
                               void** out_states, float* scores, int32_t beam,
                               int32_t which) noexcept {
  if (which != 1) KESTO_FAIL("which only support 1\n");
  // Six arguments select the overload without peaks.
  return kesto_decode(handle, in_states, labels, out_states, scores, beam);
}

// For a LAS graph this is the number of floats kesto_get_decode_prior will write, as both read the
// decoder's last input tensor. Call it first to size the buffer.
KestoStatus kesto_get_decode_prior_size(void* handle, int32_t* size) noexcept {
  Graph* g = as_graph(handle);
  if (!g) KESTO_FAIL("handle is nullptr");
  if (!size) KESTO_FAIL("prior_size is nullptr");
  const int32_t type = g->_model->graph_type;
  if (type == kLasType) {
    auto* las = static_cast<LasGraph*>(g);
    const size_t n = las->_decoder->get_inputs_size();
    // A decoder without inputs gives 0, and a count beyond int32 is turned into 0 as well, so both
    // end in the report below instead of a cut-off size.
    const int64_t count =
        n > 0 ? las->_decoder->get_input_tensor(static_cast<int>(n) - 1)->size() : 0;
    *size = count > INT32_MAX ? 0 : static_cast<int32_t>(count);
  } else if (type != kTransformerType) {
    KESTO_FAIL("kesto_get_decode_prior_size is not support in this model");
  }
  if (*size <= 0) KESTO_FAIL("prior_size is less than 0");
  return KESTO_SUCCESS;
}

// Copies the prior out of the decoder's own input tensor: the last input for LAS, a fixed index
// for the transformer. The buffer must hold that tensor in full, since its length is not passed
// in.
KestoStatus kesto_get_decode_prior(void* handle, float* prior) noexcept {
  Graph* g = as_graph(handle);
  if (!g) KESTO_FAIL("handle is nullptr");
  if (!prior) KESTO_FAIL("prior is nullptr");
  const Tensor* t = nullptr;
  const int32_t type = g->_model->graph_type;
  if (type == kLasType) {
    auto* las = static_cast<LasGraph*>(g);
    const size_t n = las->_decoder->get_inputs_size();
    t = n > 0 ? las->_decoder->get_input_tensor(static_cast<int>(n) - 1) : nullptr;
  } else if (type == kTransformerType) {
    auto* tg = static_cast<TransformerGraph*>(g);
    // A graph without a decoder leaves t null, which the check below reports as a copy error.
    t = tg->_decoder ? tg->_decoder->get_input_tensor(46) : nullptr;
  } else {
    KESTO_FAIL("kesto_get_decode_prior is not support in this model");
  }
  if (!t || !mobile::copy_from_tensor(prior, t, t->_shape)) KESTO_FAIL("copy tensor error");
  return KESTO_SUCCESS;
}

KestoStatus kesto_ptqra_get_decode_prior_size(void* handle, int32_t* size) noexcept {
  return kesto_get_decode_prior_size(handle, size);
}

KestoStatus kesto_ptqra_get_decode_prior(void* handle, float* prior) noexcept {
  return kesto_get_decode_prior(handle, prior);
}

// Reads the dimension from the model's attributes, so it needs neither a graph nor a run. *dim is
// meaningful only with KESTO_SUCCESS, because a value of 0 or less is stored before it is refused.
KestoStatus kesto_get_encode_dim_from_model(void* model_handle, int32_t* dim) noexcept {
  Model* model = as_model(model_handle);
  if (!model) KESTO_FAIL("model is nullptr");
  if (!dim) KESTO_FAIL("%s was not true.", "dim != nullptr");
  if (model->graph_type == kTransformerType) {
    *dim = model->attributes->get_single_attribute<int32_t>("hidden_units", 0);
  } else if (model->graph_type == kLasType) {
    // The first add_bias operator whose is_prior_layer attribute holds decides; the search stops
    // there, so operator order matters when several qualify.
    for (const auto& c : model->operators) {
      if (c.type != "add_bias" || !c.attributes->get_single_attribute("is_prior_layer", true))
        continue;
      *dim = c.attributes->get_single_attribute<int32_t>("out_dim", 0);
      break;
    }
  } else {
    KESTO_FAIL("kesto_get_encode_dim is not support in this model");
  }
  if (*dim <= 0) KESTO_FAIL("out_dim less than 0");
  return KESTO_SUCCESS;
}

KestoStatus kesto_get_decode_dim_from_model(void* model_handle, int32_t* dim) noexcept {
  Model* model = as_model(model_handle);
  if (!model) KESTO_FAIL("model is nullptr");
  if (!dim) KESTO_FAIL("%s was not true.", "dim != nullptr");
  const int32_t type = model->graph_type;
  // With other types refused here, not being a transformer means LAS in the loop below.
  if (type != kTransformerType && type != kLasType)
    KESTO_FAIL("kesto_get_decode_dim is not support in this model");
  // The first decoder operator decides. A transformer_decoder keeps the dimension under
  // prior_size, a LAS decoder under out_dim.
  for (const auto& c : model->operators) {
    const bool match =
        type == kTransformerType ? c.type == "transformer_decoder" : mobile::is_las_decoder(c.type);
    if (!match) continue;
    *dim = c.attributes->get_single_attribute<int32_t>(
        type == kTransformerType ? "prior_size" : "out_dim", 0);
    break;
  }
  if (*dim <= 0) KESTO_FAIL("out_dim less than 0");
  return KESTO_SUCCESS;
}

// The answer is the constant 1 and does not depend on the model, which is only checked for null.
// It agrees with kesto_ptqra_encode, which accepts just one output.
KestoStatus kesto_ptqra_get_encode_output_num_from_model(void* model, int32_t* count) noexcept {
  if (!model) KESTO_FAIL("model is nullptr");
  if (!count) KESTO_FAIL("output_num is nullptr");
  *count = 1;
  return KESTO_SUCCESS;
}

// The index counts from 0, so the single output is 0 here, while kesto_ptqra_decode calls its
// single choice 1.
KestoStatus kesto_ptqra_get_encode_output_dim_from_model(void* model, int32_t index,
                                                         int32_t* dim) noexcept {
  if (index != 0) KESTO_FAIL("index only support 0 now\n");
  return kesto_get_encode_dim_from_model(model, dim);
}

KestoStatus kesto_ptqra_get_decode_num_from_model(void* model, int32_t* count) noexcept {
  return kesto_ptqra_get_encode_output_num_from_model(model, count);
}

KestoStatus kesto_ptqra_get_decode_output_dim_from_model(void* model, int32_t* dim) noexcept {
  return kesto_get_decode_dim_from_model(model, dim);
}

KestoStatus kesto_ptqra_set_decode_inner_feat_type(void* handle, int32_t type) noexcept {
  return guarded([&]() -> KestoStatus {
    if (!handle) KESTO_FAIL("graph is nullptr");
    // Lets 0 to 4 through and refuses negatives through the unsigned cast. It must come before the
    // cast to InnerFeatType, which checks nothing.
    if (static_cast<uint32_t>(type) >= 5) KESTO_FAIL("feat_type is error");
    LasGraph* las = las_of(handle);
    if (!las) KESTO_FAIL("kesto_ptqra_set_decode_inner_feat_type is not support in this model");
    return las->set_inner_feat_dim(static_cast<LasGraph::InnerFeatType>(type)) ? KESTO_SUCCESS
                                                                               : KESTO_FAILURE;
  });
}

KestoStatus kesto_ptqra_get_decode_inner_feat_size(void* handle, int32_t* size) noexcept {
  if (!handle) KESTO_FAIL("graph is nullptr");
  if (!size) KESTO_FAIL("inner_state_size is nullptr");
  LasGraph* las = las_of(handle);
  if (!las) KESTO_FAIL("kesto_ptqra_get_decode_inner_feat_size is not support in this model");
  *size = las->_inner_feat_dim;
  return KESTO_SUCCESS;
}

// Copies the whole feature tensor, so the buffer must hold all its elements as floats.
KestoStatus kesto_ptqra_get_decode_inner_feat(void* handle, float* feat) noexcept {
  if (!handle) KESTO_FAIL("graph is nullptr");
  if (!feat) KESTO_FAIL("inner_state is nullptr");
  LasGraph* las = las_of(handle);
  if (!las) KESTO_FAIL("kesto_ptqra_get_decode_inner_feat is not support in this model");
  const Tensor& t = *las->_inner_feat;
  // An empty tensor still gives KESTO_SUCCESS with feat untouched, so the status alone does not
  // tell whether anything was written.
  if (t.size() > 0) std::memcpy(feat, t.ptr(), sizeof(float) * t.size());
  return KESTO_SUCCESS;
}

// Gives the column count of the encoder cache, that is the width of one row and not the size of a
// whole block.
KestoStatus kesto_ptqra_get_encode_last_bn_size(void* handle, int32_t* size) noexcept {
  if (!handle) KESTO_FAIL("graph is nullptr");
  if (!size) KESTO_FAIL("bn_size is nullptr");
  LasGraph* las = las_of(handle);
  if (!las) KESTO_FAIL("kesto_ptqra_get_encode_last_bn_size is not support in this model");
  *size = las->_encoder_cache->size(1);
  return KESTO_SUCCESS;
}

// Copies every row of the decoder's first input, so the buffer needs rows times columns floats: 50
// rows of width 512 take 25600, not 512. With no data the call succeeds and writes nothing.
KestoStatus kesto_ptqra_get_encode_last_bn(void* handle, float* output) noexcept {
  if (!handle) KESTO_FAIL("graph is nullptr");
  if (!output) KESTO_FAIL("bn_size is nullptr");
  LasGraph* las = las_of(handle);
  if (!las) KESTO_FAIL("kesto_ptqra_get_encode_last_bn is not support in this model");
  const Tensor* in = las->_decoder->get_input_tensor(0);
  const int64_t n = in->view_rows() * in->view_cols();
  if (n > 0 && in->ptr()) std::memcpy(output, in->ptr(), sizeof(float) * n);
  return KESTO_SUCCESS;
}

// Accepted only where a direction can be used: a LAS graph must have the direction feature, and a
// model of any other type must have two inputs.
KestoStatus kesto_asr_set_doa(void* handle, float doa) noexcept {
  Graph* g = as_graph(handle);
  if (!g) KESTO_FAIL("handle is nullptr");
  if (g->_model->graph_type == kLasType) {
    if (!g->_has_doa_feat) KESTO_FAIL("ptqra model not need doa info");
  } else if (g->_model->inputs.size() != 2) {
    KESTO_FAIL("ctc model not need doa info");
  }
  // Kept for all later chunks until set again. For a two-input model feed_frames refuses a chunk
  // while this is kUnsetDoa or exactly 0, so a usable direction has to be set before encoding.
  g->_doa = doa;
  return KESTO_SUCCESS;
}

}  // namespace zur_eredi
