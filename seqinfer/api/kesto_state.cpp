// State transfer (snapshots, the external block, the syllable block) and the
// single-input convenience functions.
#include <cstdio>
#include <cstring>
#include <vector>

#include "seqinfer/api/api_support.h"
#include "seqinfer/api/kesto_score.h"

namespace zur_eredi {

using api::as_graph;
using api::guarded;
using mobile::Graph;
using mobile::KestoStreamPos;
using mobile::Shape;
using mobile::Tensor;

namespace {

// The syllable block's cells before the two states.
constexpr int64_t kSyllableHeader = 5;

int64_t state_elements(const Graph& g) {
  int64_t n = 0;
  for (const auto& s : g._state_tensors) n += s->size();
  return n;
}

// A and B of the syllable block: the last two states. Their cells are
// copied as floats, so `floats` also demands that type of both.
bool syllable_states(const Graph& g, Tensor*& a, Tensor*& b, bool floats) {
  const auto& s = g._state_tensors;
  if (s.size() < 2) {
    KESTO_REPORT("syllable model needs two states, has %zu", s.size());
    return false;
  }
  a = s[s.size() - 2].get();
  b = s[s.size() - 1].get();
  if (floats && (a->_dtype != mobile::KestoDataType::FLOAT32 ||
                 b->_dtype != mobile::KestoDataType::FLOAT32)) {
    KESTO_REPORT("syllable states must be float");
    return false;
  }
  return true;
}

bool set_operators_frames(Graph& g, int32_t n) {
  for (const auto& op : g._operators)
    if (!op->set_cur_frames(n)) return false;
  return true;
}

int32_t cell_int(const float* block, int64_t i) {
  int32_t v;
  std::memcpy(&v, block + i, sizeof v);
  return v;
}

void put_int(float* block, int64_t i, int32_t v) { std::memcpy(block + i, &v, sizeof v); }

// Copies the model's one output, in its current shape, into `output`.
KestoStatus copy_single_output(void* handle, Graph& g, float* output, int32_t* rows) {
  if (g._model->outputs.size() != 1) KESTO_FAIL("not only one output");
  const int32_t id = g._model->outputs[0];
  const Shape& s = g._tensors[id]->_shape;
  if (rows) *rows = s._ndim > 0 ? s._dims[0] : 0;
  const char* names[] = {g._model->tensors[id]->name.c_str()};
  void* const datas[] = {output};
  const int32_t types[] = {kKestoFloat32};
  const int32_t ranks[] = {s._ndim};
  return kesto_get_output_data(handle, 1, names, datas, types, ranks, s._dims);
}

}  // namespace

KestoStatus kesto_store_state(void* handle) noexcept {
  return guarded([&]() -> KestoStatus {
    Graph* g = as_graph(handle);
    if (!g) KESTO_FAIL("handle is nullptr");
    if (!g->store_state()) KESTO_FAIL("graph store states error");
    return KESTO_SUCCESS;
  });
}

KestoStatus kesto_load_state(void* handle) noexcept {
  return guarded([&]() -> KestoStatus {
    Graph* g = as_graph(handle);
    if (!g) KESTO_FAIL("handle is nullptr");
    if (!g->load_state()) KESTO_FAIL("graph load states error");
    return KESTO_SUCCESS;
  });
}

KestoStatus kesto_get_state_dim(void* handle, int32_t* size) noexcept {
  Graph* g = as_graph(handle);
  if (!g) KESTO_FAIL("handle is nullptr");
  if (!size) KESTO_FAIL("state_dim is nullptr");
  const int64_t n = state_elements(*g);
  if (n > INT32_MAX) KESTO_FAIL("state_dim %lld too large", static_cast<long long>(n));
  *size = static_cast<int32_t>(n);
  return KESTO_SUCCESS;
}

KestoStatus kesto_store_state_to_extern(void* handle, float* state, int32_t size) noexcept {
  Graph* g = as_graph(handle);
  if (!g) KESTO_FAIL("handle is nullptr");
  if (!state) KESTO_FAIL("state is nullptr");
  if (size <= 0) KESTO_FAIL("state_dim <= 0");
  if (!g->store_state_to_extern(state, size)) KESTO_FAIL("graph store_state_to_extern error");
  return KESTO_SUCCESS;
}

KestoStatus kesto_load_state_from_extern(void* handle, const float* state, int32_t size) noexcept {
  Graph* g = as_graph(handle);
  if (!g) KESTO_FAIL("handle is nullptr");
  if (!state) KESTO_FAIL("state is nullptr");
  if (size <= 0) KESTO_FAIL("state_dim <= 0");
  if (!g->load_state_from_extern(state, size)) KESTO_FAIL("graph load_state_from_extern error");
  return KESTO_SUCCESS;
}

KestoStatus kesto_syllable2word_get_state_dim(void* handle, int32_t* size) noexcept {
  Graph* g = as_graph(handle);
  if (!g) KESTO_FAIL("handle is nullptr");
  if (!size) KESTO_FAIL("state_dim is nullptr");
  Tensor *a, *b;
  if (!syllable_states(*g, a, b, false)) return KESTO_FAILURE;
  const int64_t n = kSyllableHeader + a->size() + b->size();
  if (n > INT32_MAX) KESTO_FAIL("state_dim %lld too large", static_cast<long long>(n));
  *size = static_cast<int32_t>(n);
  return KESTO_SUCCESS;
}

KestoStatus kesto_syllable2word_store_state(void* handle, float* state, int32_t size) noexcept {
  Graph* g = as_graph(handle);
  if (!g) KESTO_FAIL("handle is nullptr");
  if (!state) KESTO_FAIL("state is nullptr");
  Tensor *a, *b;
  if (!syllable_states(*g, a, b, true)) return KESTO_FAILURE;
  const int64_t need = kSyllableHeader + a->size() + b->size();
  if (size < need)
    KESTO_FAIL("state block of %d cells, need %lld", size, static_cast<long long>(need));
  put_int(state, 0, g->_stream_frames);
  put_int(state, 1, a->size(0));
  put_int(state, 2, a->size(1));
  put_int(state, 3, b->size(0));
  put_int(state, 4, b->size(1));
  if (a->size() > 0) std::memcpy(state + kSyllableHeader, a->ptr(), sizeof(float) * a->size());
  if (b->size() > 0)
    std::memcpy(state + kSyllableHeader + a->size(), b->ptr(), sizeof(float) * b->size());
  return KESTO_SUCCESS;
}

KestoStatus kesto_syllable2word_load_state(void* handle, const float* state,
                                           int32_t size) noexcept {
  return guarded([&]() -> KestoStatus {
    Graph* g = as_graph(handle);
    if (!g) KESTO_FAIL("handle is nullptr");
    if (!state) KESTO_FAIL("state is nullptr");
    // The cells are read only once the block is known to hold them.
    if (size < kSyllableHeader) KESTO_FAIL("error in state, data format is wrong");
    const int32_t frames = cell_int(state, 0);
    if (frames < 0)
      KESTO_FAIL(
          "error in state, cur_frames smaller than 0, wrong state_ptr || state has been "
          "edited");
    const int32_t f = cell_int(state, 1), w = cell_int(state, 2);
    const int32_t h = cell_int(state, 3), l = cell_int(state, 4);
    if (f < 0 || w < 0 || h < 0 || l < 0) KESTO_FAIL("error in state, data format is wrong");
    // In 64 bits: cells of up to 2^31 each cannot wrap around.
    const int64_t fa = int64_t{f} * w, hb = int64_t{h} * l;
    if (fa + hb + kSyllableHeader != size) KESTO_FAIL("error in state, data format is wrong");
    if (f != h) KESTO_FAIL("error in state, two time_delay is not same");
    Tensor *a, *b;
    if (!syllable_states(*g, a, b, true)) return KESTO_FAILURE;
    // Grow both before anything changes, so a failure leaves the state.
    const auto fit = [](Tensor& t, int32_t rows, int32_t cols) {
      if (t._shape == Shape{rows, cols}) return true;
      if (!t._buffer->resize(sizeof(float) * static_cast<uint64_t>(rows) * cols)) return false;
      t._shape = Shape{rows, cols};
      return true;
    };
    if (!fit(*a, f, w) || !fit(*b, h, l)) KESTO_FAIL("no memory for the syllable states");
    g->_stream_frames = frames;
    if (!set_operators_frames(*g, frames)) return KESTO_FAILURE;
    if (fa > 0) std::memcpy(a->ptr(), state + kSyllableHeader, sizeof(float) * fa);
    if (hb > 0) std::memcpy(b->ptr(), state + kSyllableHeader + fa, sizeof(float) * hb);
    return KESTO_SUCCESS;
  });
}

KestoStatus kesto_inference_simple(void* handle, const float* feat, int32_t frames, int32_t width,
                                   float* output) noexcept {
  Graph* g = as_graph(handle);
  if (!g) KESTO_FAIL("handle is nullptr");
  if (g->_is_stream_model) KESTO_FAIL("stream model must call stream api");
  return kesto_inference_stream_simple(handle, static_cast<int32_t>(KestoStreamPos::NONE), feat,
                                       frames, width, output);
}

KestoStatus kesto_inference_stream_simple(void* handle, int32_t pos, const float* feat,
                                          int32_t frames, int32_t width, float* output) noexcept {
  return guarded([&]() -> KestoStatus {
    if (static_cast<uint32_t>(pos) >= 5) KESTO_FAIL("input_stream_pos is invalid");
    Graph* g = as_graph(handle);
    if (!g) KESTO_FAIL("handle is nullptr");
    bool run_failed = false;
    if (!api::feed_frames(handle, *g, pos, feat, frames, width, &run_failed)) {
      // The run has reported its own failure; this line only marks where.
      if (run_failed) std::fputs("inference\n", stdout);
      return KESTO_FAILURE;
    }
    return copy_single_output(handle, *g, output, nullptr);
  });
}

KestoStatus kesto_syllable2word_inference_stream(void* handle, int32_t pos, const float* feat,
                                                 int32_t frames, int32_t width, float* output,
                                                 int32_t* rows) noexcept {
  return guarded([&]() -> KestoStatus {
    Graph* g = as_graph(handle);
    if (!g) KESTO_FAIL("handle is nullptr");
    if (static_cast<uint32_t>(pos) >= 4) KESTO_FAIL("input_stream_pos is invalid");
    if (pos == static_cast<int32_t>(KestoStreamPos::START) ||
        pos == static_cast<int32_t>(KestoStreamPos::START_END)) {
      g->_stream_frames = 0;
      if (!set_operators_frames(*g, 0)) return KESTO_FAILURE;
    }
    if (g->_model->inputs.size() != 1) KESTO_FAIL("not only one input");
    const Shape& in0 = api::declared(*g, g->_model->inputs[0]).shape;
    if (in0._ndim != 2) KESTO_FAIL("input is not 2d");
    if (in0._dims[1] != width) KESTO_FAIL("feat shape error");
    // The frame count is an int32; refused before the chunk runs.
    if (frames > INT32_MAX - g->_stream_frames) KESTO_FAIL("stream too long");
    const char* names[] = {api::input_name(*g, 0).c_str()};
    const void* datas[] = {feat};
    const int32_t types[] = {kKestoFloat32}, ranks[] = {2}, dims[] = {frames, width};
    if (kesto_inference_stream(handle, 1, pos, names, datas, types, ranks, dims))
      KESTO_FAIL("error in inference\n");
    if (g->_model->outputs.size() != 1) KESTO_FAIL("not only one output");
    if (copy_single_output(handle, *g, output, rows)) KESTO_FAIL("error in get output");
    g->_stream_frames += frames;
    if (!set_operators_frames(*g, g->_stream_frames)) return KESTO_FAILURE;
    return KESTO_SUCCESS;
  });
}

KestoStatus kesto_get_input_dim_simple(void* handle, int32_t* dim) noexcept {
  Graph* g = as_graph(handle);
  if (!g) KESTO_FAIL("handle is nullptr");
  if (!dim) KESTO_FAIL("invalid input_dim");
  *dim = 0;
  if (g->_model->inputs.empty()) KESTO_FAIL("not only one input");
  const Shape& s = api::declared(*g, g->_model->inputs[0]).shape;
  if (s._ndim != 2) KESTO_REPORT("simple api require 2D input vs %dD input", s._ndim);
  *dim = s._ndim > 1 ? s._dims[1] : 0;
  return KESTO_SUCCESS;
}

KestoStatus kesto_get_output_dim_simple(void* handle, int32_t* dim) noexcept {
  Graph* g = as_graph(handle);
  if (!g) KESTO_FAIL("handle is nullptr");
  if (!dim) KESTO_FAIL("invalid output_dim");
  *dim = 0;
  const size_t n = g->_model->outputs.size();
  if (n != 1) KESTO_FAIL("simple api require single output vs %d outputs", static_cast<int>(n));
  const Shape& s = api::declared(*g, g->_model->outputs[0]).shape;
  if (s._ndim != 2) KESTO_REPORT("simple api require 2D output vs %dD output", s._ndim);
  if (s._ndim > 1 && s._dims[1] > 0) {
    *dim = s._dims[1];
    return KESTO_SUCCESS;
  }
  KESTO_FAIL("output dim not packed in model, you can get output dim after inference");
}

}  // namespace zur_eredi
