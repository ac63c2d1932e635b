// Recurrent language models and the signal front-end and vocoder settings.
#include <string>
#include <vector>

#include "seqinfer/api/api_support.h"
#include "seqinfer/api/kesto_score.h"
#include "seqinfer/graph/rnn_lm_graph.h"

namespace zur_eredi {

using api::as_graph;
using api::guarded;
using mobile::Graph;
using mobile::RnnLmGraph;

namespace {

constexpr int32_t kRnnLmType = 5;

// Another kind of instance has no histories to stack: refused untouched.
RnnLmGraph* lm_of(Graph& g) {
  if (g._model->graph_type != kRnnLmType) {
    KESTO_REPORT("not rnnlm model!");
    return nullptr;
  }
  return static_cast<RnnLmGraph*>(&g);
}

struct Framing {
  int32_t channels, shift, window, nfft;
};

KestoStatus read_framing(const Graph& g, Framing& f) {
  const mobile::OperatorConfig* config = nullptr;
  for (const auto& c : g._model->operators)
    if (c.type == "fft_fclp" || c.type == "fft" || c.type == "subband_analyse") {
      config = &c;
      break;
    }
  if (!config) KESTO_FAIL("no fft_fclp|fft in this model");
  const auto& a = *config->attributes;
  f.channels = a.get_single_attribute<int32_t>("channels", -1);
  if (config->type == "subband_analyse") {
    f.shift = f.window = f.nfft = a.get_single_attribute<int32_t>("window", -1);
  } else {
    f.shift = a.get_single_attribute<int32_t>("shift", -1);
    f.window = a.get_single_attribute<int32_t>("window", -1);
    f.nfft = a.get_single_attribute<int32_t>("nfft", -1);
  }
  return KESTO_SUCCESS;
}

KestoStatus check_framing(const Framing& f) {
  if (f.channels <= 0) KESTO_FAIL("channels must be > 0");
  if (f.shift <= 0) KESTO_FAIL("shift must be > 0");
  if (f.window <= 0) KESTO_FAIL("window must be > 0");
  if (f.nfft <= 0) KESTO_FAIL("nfft must be > 0");
  if (f.window > f.nfft) KESTO_FAIL("window must be <= nfft");
  return KESTO_SUCCESS;
}

// Both framing queries; the input channel count only when asked for.
KestoStatus framing_query(void* handle, int32_t* channels, int32_t* shift, int32_t* window,
                          int32_t* nfft, int32_t* input_channels) {
  return guarded([&]() -> KestoStatus {
    Graph* g = as_graph(handle);
    if (!g) KESTO_FAIL("handle is nullptr");
    if (!channels) KESTO_FAIL("channels is nullptr");
    if (!shift) KESTO_FAIL("shift is nullptr");
    if (!window) KESTO_FAIL("window is nullptr");
    if (!nfft) KESTO_FAIL("nfft is nullptr");
    if (!g->_model) KESTO_FAIL("model is nullptr");
    Framing f{};
    if (read_framing(*g, f)) return KESTO_FAILURE;
    *channels = f.channels;
    *shift = f.shift;
    *window = f.window;
    *nfft = f.nfft;
    if (check_framing(f)) return KESTO_FAILURE;
    if (!input_channels) return KESTO_SUCCESS;
    if (g->_model->inputs.empty()) KESTO_FAIL("shape is invalid");
    const auto& s = api::declared(*g, g->_model->inputs[0]).shape;
    if (s._ndim != 2 || s._dims[1] % f.window != 0) KESTO_FAIL("shape is invalid");
    *input_channels = s._dims[1] / f.window;
    return KESTO_SUCCESS;
  });
}

}  // namespace

KestoStatus kesto_rnnlm_inference(void* handle, const float* const* in_history,
                                  const int32_t* labels, float* const* output_history,
                                  float* scores, int32_t beam) noexcept {
  return guarded([&]() -> KestoStatus {
    Graph* g = as_graph(handle);
    if (!g) KESTO_FAIL("handle is nullptr");
    if (!labels || !in_history || !output_history || beam < 1) KESTO_FAIL("invalid input data");
    for (int32_t i = 0; i < beam; ++i)
      if (labels[i] < 0) KESTO_FAIL("error label");
    RnnLmGraph* lm = lm_of(*g);
    if (!lm) return KESTO_FAILURE;
    return lm->run(labels, in_history, output_history, scores, beam) ? KESTO_SUCCESS
                                                                     : KESTO_FAILURE;
  });
}

KestoStatus kesto_rnnlm_inference_v2(void* handle, const float* const* in_history,
                                     const int32_t* labels, float* const* output_history,
                                     float* const* outputs, int32_t beam) noexcept {
  return guarded([&]() -> KestoStatus {
    Graph* g = as_graph(handle);
    if (!g) KESTO_FAIL("handle is nullptr");
    if (!labels || !in_history || !output_history || beam < 1) KESTO_FAIL("invalid input data");
    if (!outputs) KESTO_FAIL("invalid output");
    for (int32_t i = 0; i < beam; ++i) {
      if (labels[i] < 0) KESTO_FAIL("error label");
      if (!outputs[i]) KESTO_FAIL("error output[i]");
    }
    RnnLmGraph* lm = lm_of(*g);
    if (!lm) return KESTO_FAILURE;
    return lm->run(labels, in_history, output_history, outputs, beam) ? KESTO_SUCCESS
                                                                      : KESTO_FAILURE;
  });
}

KestoStatus kesto_rnnlm_inference_v3(void* handle, const float* const* in_history,
                                     const int32_t* labels, float* const* output_history,
                                     float* scores, int32_t beam, int32_t height) noexcept {
  return guarded([&]() -> KestoStatus {
    Graph* g = as_graph(handle);
    if (!g) KESTO_FAIL("handle is nullptr");
    if (!labels || !in_history || !output_history || beam < 1 || height < 1)
      KESTO_FAIL("invalid input data");
    if (beam != 1) KESTO_FAIL("only support beam_size = 1 now");
    if (labels[0] < 0) KESTO_FAIL("error label");
    RnnLmGraph* lm = lm_of(*g);
    if (!lm) return KESTO_FAILURE;
    return lm->run_with_height(labels, in_history, output_history, scores, 1, height)
               ? KESTO_SUCCESS
               : KESTO_FAILURE;
  });
}

KestoStatus kesto_rnnlm_get_state_dim(void* handle, int32_t* size) noexcept {
  Graph* g = as_graph(handle);
  if (!g) KESTO_FAIL("handle is nullptr");
  if (!size) KESTO_FAIL("state_dim is nullptr");
  RnnLmGraph* lm = lm_of(*g);
  if (!lm) return KESTO_FAILURE;
  int64_t n = 0;
  for (const auto& s : lm->_state_tensors)
    if (s->ndim() >= 2) n += int64_t{s->size(0)} * s->size(1);
  if (n > INT32_MAX) KESTO_FAIL("state_dim %lld too large", static_cast<long long>(n));
  *size = static_cast<int32_t>(n);
  return KESTO_SUCCESS;
}

KestoStatus kesto_rnnlm_inference_multi_input(void* handle, const float* const* in_history,
                                              int32_t input_num, const int32_t*,
                                              const int32_t* ranks, const int32_t* dims,
                                              const int32_t* const* inputs,
                                              float* const* output_history, int32_t output_num,
                                              float* const* outputs, int32_t beam) noexcept {
  return guarded([&]() -> KestoStatus {
    Graph* g = as_graph(handle);
    if (!g) KESTO_FAIL("handle is nullptr");
    if (!in_history) KESTO_FAIL("in_history is nullptr");
    if (!inputs) KESTO_FAIL("inputs is nullptr");
    if (input_num == 0) KESTO_FAIL("input_num is 0");
    if (!output_history) KESTO_FAIL("output_history is nullptr");
    if (!outputs) KESTO_FAIL("output is nullptr");
    if (beam < 1) KESTO_FAIL("beam_size must be great than 0");
    // A negative count or missing shape arrays describe no input at all.
    if (input_num < 0 || !ranks || !dims) KESTO_FAIL("input_dims error");
    int64_t total = 0;
    for (int32_t i = 0; i < input_num; ++i) {
      if (!inputs[i]) KESTO_FAIL("inputs is nullptr");
      if (ranks[i] < 1) KESTO_FAIL("input_dims error");
      total += ranks[i];
    }
    for (int64_t k = 0; k < total; ++k)
      if (dims[k] < 1) KESTO_FAIL("nput_dim_values error, must be great than 0");
    for (int32_t i = 0; i < output_num; ++i)
      if (!outputs[i]) KESTO_FAIL("output is nullptr");
    RnnLmGraph* lm = lm_of(*g);
    if (!lm) return KESTO_FAILURE;
    return lm->run_multi(input_num, ranks, dims, inputs, in_history, output_history, output_num,
                         outputs, beam)
               ? KESTO_SUCCESS
               : KESTO_FAILURE;
  });
}

KestoStatus kesto_get_fft_fclp_param(void* handle, int32_t* channels, int32_t* shift,
                                     int32_t* window, int32_t* nfft) noexcept {
  return framing_query(handle, channels, shift, window, nfft, nullptr);
}

KestoStatus kesto_get_fft_fclp_param_v2(void* handle, int32_t* channels, int32_t* shift,
                                        int32_t* window, int32_t* nfft,
                                        int32_t* input_channels) noexcept {
  if (handle && channels && shift && window && nfft && !input_channels)
    KESTO_FAIL("input_channels is nullptr");
  return framing_query(handle, channels, shift, window, nfft, input_channels);
}

KestoStatus kesto_subrnn_set_threshold(void* handle, int32_t count,
                                       const float* thresholds) noexcept {
  return guarded([&]() -> KestoStatus {
    Graph* g = as_graph(handle);
    if (!g) KESTO_FAIL("graph is nullptr");
    if (count < 0) KESTO_FAIL("threshold count %d is negative", count);
    if (count == 0) {
      g->_subrnn_thresholds.clear();
      return KESTO_SUCCESS;
    }
    if (!thresholds) KESTO_FAIL("thresholds is nullptr");
    g->_subrnn_thresholds.assign(thresholds, thresholds + count);
    return KESTO_SUCCESS;
  });
}

KestoStatus kesto_subrnn_set_callback(void* handle, KestoSubrnnCallback func, void* arg) noexcept {
  Graph* g = as_graph(handle);
  if (!g) KESTO_FAIL("graph is nullptr");
  if (!func) KESTO_FAIL("subrnn callback is nullptr");
  g->_subrnn_call_back = func;
  g->_subrnn_call_back_arg = arg;
  return KESTO_SUCCESS;
}

}  // namespace zur_eredi
