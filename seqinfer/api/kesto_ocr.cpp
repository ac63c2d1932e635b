// The handwriting entry points: model limits, the task tag, the encoder over
// an ink sample's features and one attention-decoder step per call.
#include <vector>

#include "seqinfer/api/api_support.h"
#include "seqinfer/api/kesto_score.h"
#include "seqinfer/graph/rpc_graph.h"

namespace zur_eredi {

using api::as_graph;
using api::as_model;
using api::guarded;
using mobile::Graph;
using mobile::Model;
using mobile::RpcGraph;

namespace {

constexpr int32_t kOcrGraphType = 6;

KestoStatus set_limit(void* model_handle, int32_t n, const char* name, const char* positive) {
  return guarded([&]() -> KestoStatus {
    Model* model = as_model(model_handle);
    if (!model) KESTO_FAIL("model is nullptr");
    if (n < 1) KESTO_FAIL("%s", positive);
    if (model->graph_type != kOcrGraphType) KESTO_FAIL("not ocr modle");
    // A value the model file carries, or an earlier call set, stays.
    if (!model->attributes->add_attribute<int32_t>(name, n)) return KESTO_FAILURE;
    return KESTO_SUCCESS;
  });
}

// The argument tests both encode forms begin with.
KestoStatus check_encode_input(const Graph* g, const float* input, int32_t height, int32_t width) {
  if (!g) KESTO_FAIL("handle is nullptr");
  if (!input) KESTO_FAIL("input is nullptr");
  if (height < 1) KESTO_FAIL("input_height > 0");
  if (width < 1) KESTO_FAIL("input_width > 0");
  return KESTO_SUCCESS;
}

// The tests both encode forms share, after their own argument tests.
KestoStatus check_encoder_model(const Graph& g) {
  if (g._model->graph_type != kOcrGraphType) KESTO_FAIL("not ocr modle");
  const size_t inputs = g._model->inputs.size();
  if (inputs != 1) KESTO_FAIL("input_num is %d, is not 1", static_cast<int>(inputs));
  return KESTO_SUCCESS;
}

KestoStatus check_input_rank(const Graph& g) {
  const int32_t rank = api::declared(g, g._model->inputs[0]).shape._ndim;
  if (rank != 2) KESTO_FAIL(" input dim is %d, not 2", rank);
  return KESTO_SUCCESS;
}

// Runs the encoder on the caller's features without copying them first.
bool run_encoder(Graph& g, const float* input, int32_t height, int32_t width) {
  auto buffer = std::make_shared<mobile::Buffer>(
      const_cast<float*>(input), sizeof(float) * static_cast<uint64_t>(height) * width);
  mobile::Tensor t(buffer, mobile::Shape{height, width}, mobile::KestoDataType::FLOAT32);
  return g.run(mobile::KestoStreamPos::NONE, {&t});
}

}  // namespace

KestoStatus kesto_ocr_set_max_beam_size(void* model, int32_t n) noexcept {
  return set_limit(model, n, "ocr_max_beam_size", "max_beam_size > 0");
}

KestoStatus kesto_ocr_set_max_step(void* model, int32_t n) noexcept {
  return set_limit(model, n, "ocr_max_step", "max_step > 0");
}

KestoStatus kesto_ocr_set_tag(void* handle, int32_t tag) noexcept {
  Graph* g = as_graph(handle);
  if (!g) KESTO_FAIL("handle is nullptr");
  if (tag != 0 && tag != 1) KESTO_FAIL("tag must == 0 || == 1");
  if (g->_model->graph_type != kOcrGraphType) KESTO_FAIL("not ocr modle");
  static_cast<RpcGraph*>(g)->_tag = tag;
  return KESTO_SUCCESS;
}

KestoStatus kesto_ocr_encode(void* handle, const float* input, int32_t height, int32_t width,
                             float* output) noexcept {
  return kesto_ocr_encode_checked(handle, input, height, width, output, -1);
}

// A negative capacity stands for the unchecked form.
KestoStatus kesto_ocr_encode_checked(void* handle, const float* input, int32_t height,
                                     int32_t width, float* output, int64_t capacity) noexcept {
  return guarded([&]() -> KestoStatus {
    Graph* g = as_graph(handle);
    if (check_encode_input(g, input, height, width)) return KESTO_FAILURE;
    if (!output) KESTO_FAIL("output is nullptr");
    if (check_encoder_model(*g) || check_input_rank(*g)) return KESTO_FAILURE;
    if (g->_model->outputs.empty()) KESTO_FAIL("output_num is %d, is not %d", 0, 1);
    if (!run_encoder(*g, input, height, width)) return KESTO_FAILURE;
    const mobile::Tensor* out = g->_tensors[g->_model->outputs.back()].get();
    if (capacity >= 0 && out->size() > capacity)
      KESTO_FAIL("output needs %lld floats, capacity %lld", static_cast<long long>(out->size()),
                 static_cast<long long>(capacity));
    if (!mobile::copy_from_tensor(output, out, out->_shape)) return KESTO_FAILURE;
    return KESTO_SUCCESS;
  });
}

KestoStatus kesto_ocr_encode_v2(void* handle, const float* input, int32_t height, int32_t width,
                                int32_t n, const int32_t* heights, const int32_t* widths,
                                float* const* outputs) noexcept {
  return guarded([&]() -> KestoStatus {
    Graph* g = as_graph(handle);
    if (check_encode_input(g, input, height, width)) return KESTO_FAILURE;
    if (n < 1) KESTO_FAIL("output_num >= 1");
    if (!heights) KESTO_FAIL("output_height is nullptr");
    if (!widths) KESTO_FAIL("output_width is nullptr");
    if (!outputs) KESTO_FAIL("output is nullptr");
    for (int32_t i = 0; i < n; ++i) {
      if (heights[i] < 1) KESTO_FAIL("output_height[%d] <= 0", i);
      if (widths[i] < 1) KESTO_FAIL("output_width[%d] <= 0", i);
      if (!outputs[i]) KESTO_FAIL("output[%d] is nullptr", i);
    }
    if (check_encoder_model(*g)) return KESTO_FAILURE;
    const int32_t model_outputs = static_cast<int32_t>(g->_model->outputs.size());
    if (model_outputs != n + 1) KESTO_FAIL("output_num is %d, is not %d", n, model_outputs);
    if (check_input_rank(*g)) return KESTO_FAILURE;
    if (!run_encoder(*g, input, height, width)) return KESTO_FAILURE;
    for (int32_t j = 0; j < n; ++j) {
      const mobile::Tensor* t = g->_tensors[g->_model->outputs[j + 1]].get();
      // Outputs of rank below 3 have no dimension 2 to match.
      const int32_t rows = t->ndim() > 1 ? t->size(1) : 0;
      const int32_t cols = t->ndim() > 2 ? t->size(2) : 0;
      if (heights[j] != rows) KESTO_FAIL("output_height[%d] %d vs %d(right)", j, heights[j], rows);
      if (widths[j] != cols) KESTO_FAIL("output_width[%d] %d vs %d", j, widths[j], cols);
      if (!mobile::copy_from_tensor(outputs[j], t, t->_shape)) return KESTO_FAILURE;
    }
    return KESTO_SUCCESS;
  });
}

KestoStatus kesto_ocr_decode(void* handle, void* const* in_history, const int32_t* labels,
                             void** out_history, float* output, int32_t beam) noexcept {
  float* const outputs[] = {output};
  return kesto_ocr_decode_v2(handle, in_history, labels, out_history, 1, outputs, beam);
}

KestoStatus kesto_ocr_decode_v2(void* handle, void* const* in_history, const int32_t* labels,
                                void** out_history, int32_t n, float* const* outputs,
                                int32_t beam) noexcept {
  return kesto_ocr_decode_v2_checked(handle, in_history, labels, out_history, n, outputs, nullptr,
                                     beam);
}

// Without capacities the outputs are unchecked.
KestoStatus kesto_ocr_decode_v2_checked(void* handle, void* const* in_history,
                                        const int32_t* labels, void** out_history, int32_t n,
                                        float* const* outputs, const int64_t* capacities,
                                        int32_t beam) noexcept {
  return guarded([&]() -> KestoStatus {
    Graph* g = as_graph(handle);
    if (!g) KESTO_FAIL("handle is nullptr");
    if (!in_history) KESTO_FAIL("in_history is nullptr");
    if (!labels) KESTO_FAIL("label is nullptr");
    if (!out_history) KESTO_FAIL("out_history is nullptr");
    if (n < 1) KESTO_FAIL("output_num must >= 1");
    if (!outputs) KESTO_FAIL("output is nullptr");
    for (int32_t i = 0; i < n; ++i)
      if (!outputs[i]) KESTO_FAIL("output[%d] is nullptr", i);
    if (g->_model->graph_type != kOcrGraphType) KESTO_FAIL("not ocr modle");
    auto* rpc = static_cast<RpcGraph*>(g);
    return rpc->decode(labels, in_history, out_history, n, outputs, beam, capacities)
               ? KESTO_SUCCESS
               : KESTO_FAILURE;
  });
}

}  // namespace zur_eredi
