// Synthesis models: the Tacotron encode and decoder steps, the settings of
// the frame-unfolding decoders and the duration callback.
#include <cmath>
#include <cstring>
#include <vector>

#include "seqinfer/api/api_support.h"
#include "seqinfer/api/kesto_score.h"
#include "seqinfer/graph/tacotron_graph.h"

namespace zur_eredi {

using api::as_graph;
using api::guarded;
using mobile::Graph;
using mobile::KestoStreamPos;
using mobile::TacotronGraph;

namespace {

// Must equal the graph_type value of the graphs that tacotron_of casts, since that comparison is
// what guards the cast.
constexpr int32_t kTacotronType = 4;

// Gives the handle's graph as the derived type, or null once the reason has been reported. The
// static_cast does no checking of its own, so the graph_type test has to come before it. Callers
// return KESTO_FAILURE on null without reporting a second time.
TacotronGraph* tacotron_of(void* handle) {
  Graph* g = as_graph(handle);
  if (!g || g->_model->graph_type != kTacotronType) {
    KESTO_REPORT("not tacotron model!");
    return nullptr;
  }
  return static_cast<TacotronGraph*>(g);
}

// Unlike tacotron_of, this takes a graph of any type, because its callers touch only fields of the
// Graph base. It still insists on a loaded model.
Graph* modelled(void* handle) {
  Graph* g = as_graph(handle);
  if (!g || !g->_model) {
    KESTO_REPORT("handle is invalid");
    return nullptr;
  }
  return g;
}

// Stores the callback and its argument together on the graph. Only the pointer arg is kept, so
// what it points to must stay alive for as long as the callback may use it. A null func is
// refused, so a callback can be replaced through here but not cleared.
KestoStatus install(Graph& g, KestoDurationCallback func, void* arg) {
  if (!func) KESTO_FAIL("func is nullptr");
  g._duration_call_back = func;
  g._duration_call_back_arg = arg;
  return KESTO_SUCCESS;
}

}  // namespace

KestoStatus kesto_tacotron_encode(void* handle, int32_t count, const char* const* keys,
                                  const float* const* data, const int32_t* heights,
                                  const int32_t* widths) noexcept {
  return guarded([&]() -> KestoStatus {
    TacotronGraph* g = tacotron_of(handle);
    if (!g) return KESTO_FAILURE;
    if (count < 1 || !keys || !data || !heights || !widths)
      KESTO_FAIL("input_num or input_data or input_height or input_width error");
    // Each input is described as a float32 matrix, so dims grows by two entries per input: heights
    // {5, 7} with widths {80, 1} give {5, 80, 7, 1}.
    std::vector<int32_t> types(count, kKestoFloat32), ranks(count, 2), dims;
    std::vector<const void*> datas;
    for (int32_t i = 0; i < count; ++i) {
      if (!keys[i] || !data[i] || heights[i] < 1 || widths[i] < 1)
        KESTO_FAIL("input(keys, data, height, width) error");
      dims.push_back(heights[i]);
      dims.push_back(widths[i]);
      datas.push_back(data[i]);
    }
    // The decode step writes this same field, so the position left by an earlier decode is
    // replaced before the encoder runs.
    g->_stream_pos = KestoStreamPos::NONE;
    if (!g->set_input_data(count, keys, datas.data(), types.data(), ranks.data(), dims.data()))
      KESTO_FAIL("set input failed");
    if (!g->run()) KESTO_FAIL("run failed");
    // Comes last because there is encoder output to keep only after a successful run.
    if (!g->cache_encoder_output()) KESTO_FAIL("cache encoder output error");
    return KESTO_SUCCESS;
  });
}

KestoStatus kesto_tacotron_decode_v2(void* handle, int32_t pos, const float* state_in,
                                     const float* alignment_in, float dropout_rate,
                                     float* state_out, float* alignment_out, float* stop_out,
                                     float* output) noexcept {
  return guarded([&]() -> KestoStatus {
    TacotronGraph* g = tacotron_of(handle);
    if (!g) return KESTO_FAILURE;
    // The range is tested as a negated condition so that NaN, which fails both comparisons, is
    // refused too; 0 is accepted and 1 is not. alignment_in is left out of the check because
    // kesto_tacotron_decode passes null for it.
    if (!state_in || !state_out || !alignment_out || !stop_out || !output ||
        !(dropout_rate >= 0.0f && dropout_rate < 1.0f))
      KESTO_FAIL("invaild parameters");
    // Position and dropout rate are not arguments of tacotron_decode, so they are set on the graph
    // before the call and stay there afterwards.
    g->_stream_pos = static_cast<KestoStreamPos>(pos);
    g->_dropout_rate = dropout_rate;
    if (!g->tacotron_decode(state_in, alignment_in, state_out, alignment_out, stop_out, output))
      KESTO_FAIL("tacotron_decode");
    return KESTO_SUCCESS;
  });
}

KestoStatus kesto_tacotron_decode(void* handle, int32_t pos, const float* state_in,
                                  float dropout_rate, float* state_out, float* alignment_out,
                                  float* stop_out, float* output) noexcept {
  return kesto_tacotron_decode_v2(handle, pos, state_in, nullptr, dropout_rate, state_out,
                                  alignment_out, stop_out, output);
}

KestoStatus kesto_tacotron_decode_get_state_dim(void* handle, int32_t* size) noexcept {
  TacotronGraph* g = tacotron_of(handle);
  if (!g) return KESTO_FAILURE;
  if (!size) KESTO_FAIL("state_dim is nullptr");
  *size = g->_state_dim;
  return KESTO_SUCCESS;
}

KestoStatus kesto_tacotron_decode_get_lstm_state_offset_and_dim(void* handle, int32_t* offset,
                                                                int32_t* size) noexcept {
  TacotronGraph* g = tacotron_of(handle);
  if (!g) return KESTO_FAILURE;
  // Both pointers are checked before either is written, so a refused call leaves both results
  // untouched.
  if (!offset) KESTO_FAIL("lstm_offset is nullptr");
  if (!size) KESTO_FAIL("lstm_state_dim is nullptr");
  *offset = g->_lstm_state_offset;
  *size = g->_lstm_state_dim;
  return KESTO_SUCCESS;
}

KestoStatus kesto_tacotron_set_callback(void* handle, KestoDurationCallback func,
                                        void* arg) noexcept {
  TacotronGraph* g = tacotron_of(handle);
  if (!g) return KESTO_FAILURE;
  return install(*g, func, arg);
}

KestoStatus kesto_set_callback(void* handle, KestoDurationCallback func, void* arg) noexcept {
  Graph* g = modelled(handle);
  if (!g) return KESTO_FAILURE;
  return install(*g, func, arg);
}

KestoStatus kesto_velmont_set_max_frame(void* handle, int32_t max_frame) noexcept {
  Graph* g = modelled(handle);
  if (!g) return KESTO_FAILURE;
  if (max_frame <= 0) KESTO_FAIL("max_frame must greater than 0");
  g->_max_frame = max_frame;
  return KESTO_SUCCESS;
}

KestoStatus kesto_velmont_get_unfold_factor(void* handle, int32_t* factor) noexcept {
  Graph* g = modelled(handle);
  if (!g) return KESTO_FAILURE;
  if (!factor) KESTO_FAIL("unfold_factor is nullptr");
  *factor = g->_unfold_factor;
  return KESTO_SUCCESS;
}

KestoStatus kesto_velmont_get_alignment_out(void* handle, int32_t height, int32_t width,
                                            float* out) noexcept {
  Graph* g = modelled(handle);
  if (!g) return KESTO_FAILURE;
  if (!out) KESTO_FAIL("out is nullptr");
  // out carries no length, so the caller must state the exact shape before anything is copied. A
  // 200 by 50 alignment writes 10000 floats.
  const mobile::Tensor& t = *g->_alignment_out;
  if (height != t.size(0)) KESTO_FAIL("height is error");
  if (width != t.size(1)) KESTO_FAIL("width is error");
  // Widened before multiplying, because a product such as 50000 by 50000 does not fit in 32 bits.
  const int64_t n = int64_t{height} * width;
  // An empty alignment, or one without memory, copies nothing and still returns success with out
  // unchanged.
  if (n > 0 && t.ptr()) std::memcpy(out, t.ptr(), sizeof(float) * n);
  return KESTO_SUCCESS;
}

}  // namespace zur_eredi
