#include "seqinfer/api/kesto_score.h"

#include <cstring>
#include <memory>
#include <mutex>

#include "seqinfer/api/api_support.h"
#include "seqinfer/graph/las_graph.h"
#include "seqinfer/graph/punc_transformer_graph.h"
#include "seqinfer/graph/rnn_lm_graph.h"
#include "seqinfer/graph/rpc_graph.h"
#include "seqinfer/graph/tacotron_graph.h"
#include "seqinfer/graph/transformer_graph.h"

namespace zur_eredi {

using api::as_graph;
using api::as_model;
using api::guarded;
using mobile::Graph;
using mobile::Model;
using mobile::Shape;

const char* const kesto_score_version =
    "kesto_score: MOBILE. GIT SHA1: 01b9c4a-las-230627-zur_eredi-macos-x86_64. TIME Jun 27 2023 "
    "14:10:29";

namespace {

using Creation = bool (*)(const Model&, bool, int32_t, std::unique_ptr<Graph>&);

struct GraphKind {
  std::unique_ptr<Graph> (*make)();
  Creation create;
  const char* failure;
};

template <typename G>
std::unique_ptr<Graph> make_graph() {
  return std::make_unique<G>();
}

// Indexed by the model's graph type.
const GraphKind kGraphKinds[] = {
    {make_graph<Graph>, Graph::create_graph, "create graph failed"},
    {make_graph<mobile::LasGraph>, mobile::LasGraph::create_las_graph, "create LasGraph failed"},
    {make_graph<mobile::TransformerGraph>, mobile::TransformerGraph::create_transformer_graph,
     "create TransformerGraph failed"},
    {make_graph<mobile::PuncTransformerGraph>,
     mobile::PuncTransformerGraph::create_punc_transformer_graph,
     "create PuncTransformerGraph failed"},
    {make_graph<mobile::TacotronGraph>, mobile::TacotronGraph::create_tacotron_graph,
     "create TacotronGraph failed"},
    {make_graph<mobile::RnnLmGraph>, mobile::RnnLmGraph::create_gru_lm_graph,
     "create RnnLmGraph failed"},
    {make_graph<mobile::RpcGraph>, mobile::RpcGraph::create_rpc_graph, "create RpcGraph failed"},
};

// The query functions take at most as many entries as the model has.
bool count_fits(int32_t n, size_t available) {
  return n > 0 && static_cast<size_t>(n) <= available;
}

KestoStatus context_values(void* handle, int32_t n, int32_t* values,
                           int32_t mobile::InputConfig::*field) {
  Graph* g = as_graph(handle);
  if (!g || !g->_model) KESTO_FAIL("handle is invalid");
  const auto& configs = g->_model->input_configs;
  if (n > 0 && static_cast<size_t>(n) > configs.size())
    KESTO_FAIL("input_num %d is greater to valid input %zu", n, configs.size());
  if (n <= 0) return KESTO_SUCCESS;
  if (!values) KESTO_FAIL("%s was not true.", "values != nullptr");
  for (int32_t i = 0; i < n; ++i) values[i] = configs[i].*field;
  return KESTO_SUCCESS;
}

KestoStatus copy_names(const Graph& g, const std::vector<int32_t>& ids, int32_t n, char** names,
                       const char* count_message, const char* name_message) {
  if (!names || !count_fits(n, ids.size())) KESTO_FAIL("%s", count_message);
  for (int32_t i = 0; i < n; ++i) {
    if (!names[i]) KESTO_FAIL("%s", name_message);
    const std::string& name = g._model->tensors[ids[i]]->name;
    std::memcpy(names[i], name.c_str(), name.size() + 1);
  }
  return KESTO_SUCCESS;
}

}  // namespace

const char* kesto_get_version() noexcept { return kesto_score_version; }

KestoStatus kesto_get_model_device_type(void*, KestoDevice* device) noexcept {
  if (!device) KESTO_FAIL("device is nullptr");
  *device = KestoDevice::CPU;
  return KESTO_SUCCESS;
}

KestoStatus kesto_create(void* model_handle, void** handle) noexcept {
  return guarded([&]() -> KestoStatus {
    Model* model = as_model(model_handle);
    if (!model) KESTO_FAIL("model is nullptr");
    if (!handle) KESTO_FAIL("handle is nullptr");
    std::lock_guard<std::mutex> lock(model->mutex);
    const int32_t type = model->graph_type;
    if (type < 0 || type >= static_cast<int32_t>(std::size(kGraphKinds)))
      KESTO_FAIL("graph type %d is not supported", type);
    const GraphKind& kind = kGraphKinds[type];
    std::unique_ptr<Graph> graph = kind.make();
    // Every creation function destroys the graph when it fails.
    if (!kind.create(*model, false, 0, graph) || !graph) KESTO_FAIL("%s", kind.failure);
    model->instance_created = true;
    model->instance_option = false;
    *handle = graph.release();
    return KESTO_SUCCESS;
  });
}

KestoStatus kesto_create_enable_auxiliary_thread(void* model, int32_t, void** handle) noexcept {
  if (!model) KESTO_FAIL("model is nullptr");
  if (handle) KESTO_FAIL("only mserver or macos support auxiliary thread");
  KESTO_FAIL("handle is nullptr");
}

KestoStatus kesto_destroy(void* handle) noexcept {
  delete as_graph(handle);
  return KESTO_SUCCESS;
}

KestoStatus kesto_unload_model(void* model) noexcept {
  delete as_model(model);
  return KESTO_SUCCESS;
}

KestoStatus kesto_get_input_num(void* handle, int32_t* count) noexcept {
  Graph* g = as_graph(handle);
  if (!g) KESTO_FAIL("handle is nullptr");
  if (!count) KESTO_FAIL("invalid input_num");
  *count = static_cast<int32_t>(g->_model->inputs.size());
  return KESTO_SUCCESS;
}

KestoStatus kesto_get_input_keys(void* handle, int32_t n, char** names) noexcept {
  Graph* g = as_graph(handle);
  if (!g) KESTO_FAIL("handle is nullptr");
  return copy_names(*g, g->_model->inputs, n, names, "invaild input_keys or input_num",
                    "invaild input_keys");
}

KestoStatus kesto_get_input_dims(void* handle, int32_t n, int32_t* ranks) noexcept {
  Graph* g = as_graph(handle);
  if (!g) KESTO_FAIL("handle is nullptr");
  if (!ranks || !count_fits(n, g->_model->inputs.size())) KESTO_FAIL("invaild shapes or input_num");
  for (int32_t i = 0; i < n; ++i) ranks[i] = api::declared(*g, g->_model->inputs[i]).shape._ndim;
  return KESTO_SUCCESS;
}

KestoStatus kesto_get_input_dim_values(void* handle, int32_t n, int32_t* values) noexcept {
  Graph* g = as_graph(handle);
  if (!g) KESTO_FAIL("handle is nullptr");
  if (!values || !count_fits(n, g->_model->inputs.size()))
    KESTO_FAIL("invaild shape_values or num");
  for (int32_t i = 0; i < n; ++i) {
    const Shape& s = api::declared(*g, g->_model->inputs[i]).shape;
    for (int32_t k = 0; k < s._ndim; ++k) *values++ = s._dims[k];
  }
  return KESTO_SUCCESS;
}

KestoStatus kesto_get_input_skip(void* handle, int32_t n, int32_t* values) noexcept {
  return context_values(handle, n, values, &mobile::InputConfig::skip);
}
KestoStatus kesto_get_input_context(void* handle, int32_t n, int32_t* values) noexcept {
  return context_values(handle, n, values, &mobile::InputConfig::context);
}
KestoStatus kesto_get_input_left_context(void* handle, int32_t n, int32_t* values) noexcept {
  return context_values(handle, n, values, &mobile::InputConfig::left_context);
}
KestoStatus kesto_get_input_right_context(void* handle, int32_t n, int32_t* values) noexcept {
  return context_values(handle, n, values, &mobile::InputConfig::right_context);
}

KestoStatus kesto_get_input_skip_and_context(void* handle, int32_t n, int32_t* skips, int32_t* left,
                                             int32_t* right) noexcept {
  if (kesto_get_input_skip(handle, n, skips) != KESTO_SUCCESS) KESTO_FAIL("get input skip error");
  if (kesto_get_input_left_context(handle, n, left) != KESTO_SUCCESS) return KESTO_FAILURE;
  return kesto_get_input_right_context(handle, n, right);
}

KestoStatus kesto_get_input_reliance(void* handle, int32_t n, int32_t* history,
                                     int32_t* future) noexcept {
  return guarded([&]() -> KestoStatus {
    Graph* g = as_graph(handle);
    if (!g || !g->_model) KESTO_FAIL("handle is invalid");
    const auto& attrs = *g->_model->attributes;
    const auto h = attrs.get_repeated_attribute<int32_t>("rely_history", {});
    const auto f = attrs.get_repeated_attribute<int32_t>("rely_future", {});
    if (h.size() != f.size()) return KESTO_FAILURE;
    if (n <= 0) return KESTO_SUCCESS;
    if (!history || !future) KESTO_FAIL("%s was not true.", "history && future");
    const bool known = h.size() == static_cast<size_t>(n);
    for (int32_t i = 0; i < n; ++i) {
      history[i] = known ? h[i] : 0;
      future[i] = known ? f[i] : 0;
    }
    return KESTO_SUCCESS;
  });
}

KestoStatus kesto_inference(void* handle, int32_t n, const char* const* names,
                            const void* const* datas, const int32_t* types, const int32_t* ranks,
                            const int32_t* dims) noexcept {
  Graph* g = as_graph(handle);
  if (!g) KESTO_FAIL("handle is nullptr");
  if (g->_is_stream_model) KESTO_FAIL("stream model must call stream api");
  return kesto_inference_stream(handle, n, static_cast<int32_t>(mobile::KestoStreamPos::NONE),
                                names, datas, types, ranks, dims);
}

KestoStatus kesto_inference_stream(void* handle, int32_t n, int32_t pos, const char* const* names,
                                   const void* const* datas, const int32_t* types,
                                   const int32_t* ranks, const int32_t* dims) noexcept {
  return guarded([&]() -> KestoStatus {
    Graph* g = as_graph(handle);
    if (!g) KESTO_FAIL("handle is nullptr");
    if (static_cast<uint32_t>(pos) >= 5) KESTO_FAIL("input_stream_pos is invalid");
    g->_stream_pos = static_cast<mobile::KestoStreamPos>(pos);
    if (!names || !datas || !ranks || !types || !dims || n <= 0 || !names[0] || !datas[0])
      KESTO_FAIL("invalid input data");
    for (int32_t i = 0; i < n; ++i)
      if (types[i] != kKestoFloat32) KESTO_FAIL("invalid input type %d", types[i]);
    if (!g->set_input_data(n, names, datas, types, ranks, dims)) KESTO_FAIL("set_input failed");
    if (!g->run()) KESTO_FAIL("run failed");
    return KESTO_SUCCESS;
  });
}

KestoStatus kesto_get_output_num(void* handle, int32_t* count) noexcept {
  Graph* g = as_graph(handle);
  if (!g) KESTO_FAIL("handle is nullptr");
  if (!count) KESTO_FAIL("invalid output_num");
  *count = static_cast<int32_t>(g->_model->outputs.size());
  return KESTO_SUCCESS;
}

KestoStatus kesto_get_output_keys(void* handle, int32_t n, char** names) noexcept {
  Graph* g = as_graph(handle);
  if (!g) KESTO_FAIL("handle is nullptr");
  return copy_names(*g, g->_model->outputs, n, names, "invalid output_keys or output_num",
                    "invalid output_keys");
}

KestoStatus kesto_get_output_dims(void* handle, int32_t n, int32_t* ranks) noexcept {
  Graph* g = as_graph(handle);
  if (!g) KESTO_FAIL("handle is nullptr");
  if (!ranks || !count_fits(n, g->_model->outputs.size()))
    KESTO_FAIL("invalid output_shapes or output_num");
  for (int32_t i = 0; i < n; ++i) ranks[i] = g->_tensors[g->_model->outputs[i]]->ndim();
  return KESTO_SUCCESS;
}

KestoStatus kesto_get_output_dim_values(void* handle, int32_t n, int32_t* values) noexcept {
  Graph* g = as_graph(handle);
  if (!g) KESTO_FAIL("handle is nullptr");
  if (!values || !count_fits(n, g->_model->outputs.size()))
    KESTO_FAIL("invalid output_shape_values or output_num");
  for (int32_t i = 0; i < n; ++i) {
    const Shape& s = g->_tensors[g->_model->outputs[i]]->_shape;
    for (int32_t k = 0; k < s._ndim; ++k) *values++ = s._dims[k];
  }
  return KESTO_SUCCESS;
}

KestoStatus kesto_get_output_data(void* handle, int32_t n, const char* const* names,
                                  void* const* datas, const int32_t* types, const int32_t* ranks,
                                  const int32_t* dims) noexcept {
  return kesto_get_output_data_checked(handle, n, names, datas, nullptr, types, ranks, dims);
}

// Without capacities the outputs are unchecked.
KestoStatus kesto_get_output_data_checked(void* handle, int32_t n, const char* const* names,
                                          void* const* datas, const int64_t* capacities,
                                          const int32_t* types, const int32_t* ranks,
                                          const int32_t* dims) noexcept {
  return guarded([&]() -> KestoStatus {
    Graph* g = as_graph(handle);
    if (!g) KESTO_FAIL("handle is nullptr");
    if (n <= 0 || !names || !dims || !ranks || !types || !names[0] || !datas)
      KESTO_FAIL("invalid input datas");
    size_t p = 0;
    for (int32_t i = 0; i < n; ++i) {
      if (!names[i]) KESTO_FAIL("invalid input datas");
      const auto it = g->_tensor_ids.find(names[i]);
      if (it == g->_tensor_ids.end()) KESTO_FAIL("invalid output_keys");
      if (ranks[i] < 0 || ranks[i] > 5) KESTO_FAIL("valid output_shape dim");
      Shape want;
      want._ndim = ranks[i];
      for (int32_t k = 0; k < ranks[i]; ++k) {
        want._dims[k] = dims[p + k];
        if (want._dims[k] < 0) KESTO_FAIL("valid output_shape_data");
      }
      p += ranks[i];
      if (capacities && (want.count() < 0 || want.count() > capacities[i]))
        KESTO_FAIL("output %s needs %lld elements, capacity %lld", names[i],
                   static_cast<long long>(want.count()), static_cast<long long>(capacities[i]));
      if (!mobile::copy_from_tensor(datas[i], g->_tensors[it->second].get(), want))
        KESTO_FAIL("copy tensor error");
    }
    return KESTO_SUCCESS;
  });
}

KestoStatus kesto_get_output_data_type(void* handle, int32_t n, int32_t* types) noexcept {
  Graph* g = as_graph(handle);
  if (!g) KESTO_FAIL("handle is nullptr");
  if (!types) KESTO_FAIL("output_types is nullptr");
  if (n != static_cast<int32_t>(g->_model->outputs.size())) KESTO_FAIL("output_num is invalid");
  for (int32_t i = 0; i < n; ++i) {
    const auto t = g->_tensors[g->_model->outputs[i]]->_dtype;
    if (t == mobile::KestoDataType::FLOAT32) {
      types[i] = kKestoFloat32;
    } else if (t == mobile::KestoDataType::COMPLEX64) {
      types[i] = kKestoComplex64;
    } else {
      KESTO_FAIL("output data type not supported");
    }
  }
  return KESTO_SUCCESS;
}

KestoStatus kesto_set_callback_func(void* handle, const char* op_name, KestoCallback func,
                                    void* arg) noexcept {
  return guarded([&]() -> KestoStatus {
    Graph* g = as_graph(handle);
    if (!g) KESTO_FAIL("handle is nullptr");
    if (!op_name) KESTO_FAIL("op_name %s not exist\n", "(null)");
    for (const auto& op : g->_operators) {
      if (op->name() != op_name) continue;
      g->_call_back_funcs[op_name] = func;
      g->_call_back_args[op_name] = arg;
      return KESTO_SUCCESS;
    }
    KESTO_FAIL("op_name %s not exist\n", op_name);
  });
}

KestoStatus kesto_clear_state(void* handle) noexcept {
  Graph* g = as_graph(handle);
  if (!g) KESTO_FAIL("handle is nullptr");
  g->clear_state();
  return KESTO_SUCCESS;
}

KestoStatus kesto_free_temporary_memory(void* handle) noexcept {
  return guarded([&]() -> KestoStatus {
    Graph* g = as_graph(handle);
    if (!g) KESTO_FAIL("handle is nullptr");
    g->free_temporary_memory();
    return KESTO_SUCCESS;
  });
}

KestoStatus kesto_get_rnn_batch(void* handle, int32_t* batch) noexcept {
  if (!batch) KESTO_FAIL("rnn_batch is nullptr");
  Graph* g = as_graph(handle);
  if (!g) KESTO_FAIL("handle is nullptr");
  *batch = g->_rnn_batch;
  return KESTO_SUCCESS;
}

KestoStatus kesto_set_num_threads(void* handle, int32_t n) noexcept {
  if (!handle) KESTO_FAIL("handle is nullptr");
  if (n < 0) KESTO_FAIL("num threads must greater to 0 vs %d", n);
  return KESTO_SUCCESS;
}

KestoStatus kesto_set_random_seed(void* handle, uint32_t seed) noexcept {
  Graph* g = as_graph(handle);
  if (!g) KESTO_FAIL("handle is nullptr");
  g->_random_engine.seed(seed);
  return KESTO_SUCCESS;
}

KestoStatus kesto_get_memory_usage(void* handle, uint64_t* bytes) noexcept {
  Graph* g = as_graph(handle);
  if (!g) KESTO_FAIL("graph is nullptr");
  if (!bytes) KESTO_FAIL("bytes is nullptr");
  g->get_memory_usage(bytes);
  return KESTO_SUCCESS;
}

}  // namespace zur_eredi
