/*
 * Builds a runnable graph from a loaded model, feeds it, runs its operators in model order and
 * saves or restores its recurrent states. Construction fills the tensor table first, because
 * operators are initialised on the graph and share its members. Inputs are then set by name, or
 * passed as tensors with a stream position, and a run walks the operator list once. States can be
 * snapshotted inside the graph or copied to a flat block the caller owns. Decoder operators are
 * left out of the list, for a derived graph to build and step itself.
 */
#include "seqinfer/graph/graph.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/kernels/array_ops.h"

// The graph's reports carry the source name and lines that callers' logs know.
#undef KESTO_REPORT_FILE
#define KESTO_REPORT_FILE "kesto-score-new/kesto/mobile/graph"

namespace zur_eredi::mobile {
namespace {

// Operators of these types are skipped by create_graph; one missing here would be run along with
// the encoder's. The las ones are listed again in is_las_decoder, which LasGraph builds its
// decoder by, so a new type belongs in both.
bool is_driver_operator(const std::string& t) {
  return t == "las_decoder" || t == "transformer_decoder" || t == "las_decoder_v2" ||
         t == "las_decoder_v3" || t == "las_decoder_v4" || t == "las_decoder_v5" ||
         t == "ocr_decoder";
}

}  // namespace

uint64_t tensor_bytes(const Tensor& t) {
  const int64_t count = t.size();
  // A negative count cast to unsigned would become a huge size, hence the clamp to 0.
  return kesto_sizeof(t._dtype) * static_cast<uint64_t>(count < 0 ? 0 : count);
}

void reset_states(const std::vector<std::unique_ptr<Tensor>>& states, float init) {
  for (const auto& s : states) {
    // A state without memory has nothing to reset and is passed over.
    if (!s->ptr()) continue;
    // A non-float state is zeroed even when `init` is not 0, as the fill value is a float.
    if (init == 0.0f || s->_dtype != KestoDataType::FLOAT32) {
      std::memset(s->ptr(), 0, tensor_bytes(*s));
    } else {
      kesto_fill(s->view<float>(), init);
    }
  }
}

Graph::Graph() = default;
Graph::~Graph() = default;

std::unique_ptr<Operator> make_operator(Graph* graph, const OperatorConfig& config, bool optimise,
                                        const char* create_failed, const char* source) {
  ErrorReporter& reporter = *ErrorReporter::get();
  const char* file = source ? source : KESTO_REPORT_FILE;
  // Owned from here on, so an operator that fails a later stage is destroyed on return.
  std::unique_ptr<Operator> op(Operator::create_operator(config));
  if (!op) {
    reporter.report_source(file, 234, "%s", create_failed);
    return nullptr;
  }
  if (!op->init(graph, config)) {
    reporter.report_source(file, 239, "op %s init failed", config.name.c_str());
    return nullptr;
  }
  if (optimise && !op->optimizatize()) {
    reporter.report_source(file, 247, "op %s optimizatize failed", config.name.c_str());
    return nullptr;
  }
  return op;
}

// The caller allocates the object, which may be of a derived class, and this fills it in. On
// failure `graph` is reset, which leaves raw pointers to it dangling. The graph keeps pointers
// into `model`, so the model has to outlive it.
bool Graph::create_graph(const Model& model, bool, int32_t, std::unique_ptr<Graph>& graph) {
  if (!graph) {
    KESTO_REPORT_AT(140, "graph is nullptr");
    return false;
  }
  Graph* g = graph.get();
  auto fail = [&graph] {
    graph.reset();
    return false;
  };
  g->_attributes = model.attributes.get();
  g->_model = &model;
  // A model without this attribute keeps a batch of 1; one that has it must give at least 1.
  if (g->_attributes->has_attribute("batch")) {
    g->_rnn_batch = g->_attributes->get_single_attribute<int32_t>("batch", 0);
    if (g->_rnn_batch < 1) {
      KESTO_REPORT_AT(150, "get rnn_batch error");
      return fail();
    }
  }
  g->_init_state =
      static_cast<float>(g->_attributes->get_single_attribute<int32_t>("init_state", 0));
  g->_num_heads = g->_attributes->get_single_attribute<int32_t>("num_heads", 0);
  g->_hidden_units = g->_attributes->get_single_attribute<int32_t>("hidden_units", 0);
  g->_workspace = std::make_unique<Buffer>();
  g->_gemm_context = std::make_unique<GemmContext>();
  // These start empty and get their size once shapes are known.
  for (uint32_t i = 0; i < model.empty_buffer_count; ++i)
    g->_io_buffer.push_back(std::make_shared<Buffer>());
  for (const auto& b : model.buffers) g->_weight_buffers.push_back(b);
  const auto kept = static_cast<int64_t>(model.buffers.size());
  g->_tensor_ids.max_load_factor(1.0f);
  for (size_t id = 0; id < model.tensors.size(); ++id) {
    const TensorConfig& config = *model.tensors[id];
    // emplace keeps the first id when two tensors have the same name, so a lookup by name finds
    // the earlier one.
    g->_tensor_ids.emplace(config.name, static_cast<int32_t>(id));
    if (config.has_data) {
      // Shared with the model, not copied: writing to such a tensor would change it for other
      // holders too.
      g->_tensors.push_back(config.tensor);
      continue;
    }
    // Buffer numbers count the model's own buffers first, then the empty ones. With 10 own and 3
    // empty, buffer 11 is _io_buffer[1], while 9 and 13 are refused for a tensor without data.
    const int64_t j = static_cast<int64_t>(config.buffer) - kept;
    if (j < 0 || j >= static_cast<int64_t>(g->_io_buffer.size())) {
      KESTO_REPORT_AT(191, "init tensor failed");
      return fail();
    }
    // Tensors with the same buffer number share one Buffer, so a resize through one of them
    // affects the others.
    g->_tensors.push_back(std::make_shared<Tensor>(g->_io_buffer[j], config.shape, config.type,
                                                   config.quantization_type));
  }
  // Operators of the first subgraph are kept out of the list as well, whatever their type.
  const std::vector<int32_t>* driver_ops =
      model.subgraphs.empty() ? nullptr : &model.subgraphs[0].operators;
  // Comes after the tensor table, workspace and gemm context, since init is handed the graph.
  for (size_t n = 0; n < model.operators.size(); ++n) {
    const OperatorConfig& config = model.operators[n];
    if (is_driver_operator(config.type)) continue;
    if (driver_ops && std::find(driver_ops->begin(), driver_ops->end(), static_cast<int32_t>(n)) !=
                          driver_ops->end())
      continue;
    std::unique_ptr<Operator> op = make_operator(g, config, !model.instance_created);
    if (!op) return fail();
    g->_operators.push_back(std::move(op));
  }
  // Replaces the fixed default seed with the low 32 bits of the clock, so random draws differ
  // between graphs created at different times.
  g->_random_engine.seed(static_cast<uint32_t>(
      std::chrono::system_clock::now().time_since_epoch().count() & 0xffffffffu));
  g->_alignment_out =
      std::make_shared<Tensor>(std::make_shared<Buffer>(4), Shape{1, 1}, KestoDataType::FLOAT32);
  for (const auto& config : model.operators) {
    if (config.type != "add_doa_feat") continue;
    if (model.inputs.size() != 2) {
      KESTO_REPORT_AT(271, "%s was not true.", "model.inputs.size() == 2");
      return fail();
    }
    g->_has_doa_feat = true;
    break;
  }
  return true;
}

// Shapes and sizes the tensors in a first pass and copies in a second. Unlike
// set_encoder_input_data, it neither resizes operators nor commits buffers. A refusal midway
// leaves the inputs handled before it with their new shapes.
bool Graph::set_input_data(int32_t count, const char* const* names, const void* const* datas,
                           const int32_t*, const int32_t* ranks, const int32_t* dims) {
  if (count <= 0) return true;
  if (!_model) return false;
  struct Pending {
    Tensor* tensor;
    Shape given, set;
  };
  std::vector<Pending> pending;
  size_t p = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (!names[i] || !*names[i]) return false;
    const auto it = _tensor_ids.find(names[i]);
    if (it == _tensor_ids.end()) return false;
    const int32_t r = ranks[i];
    if (r < 1 || r > 5) {
      KESTO_REPORT_AT(28, "valid input_shape dim");
      return false;
    }
    Shape given;
    given._ndim = r;
    for (int32_t k = 0; k < r; ++k) {
      given._dims[k] = dims[p + k];
      if (given._dims[k] <= 0) {
        KESTO_REPORT_AT(31, "valid input_shape_data");
        return false;
      }
    }
    p += r;
    Shape shape = given;
    const int32_t context = _model->input_configs.size() > static_cast<size_t>(i)
                                ? _model->input_configs[i].context
                                : 1;
    if (context != 1) {
      if (r != 2) {
        KESTO_REPORT_AT(38, "%s was not true.", "input_dim == 2");
        return false;
      }
      // 8 rows given with context 3 make a tensor of 10 rows.
      shape._dims[0] = given._dims[0] + context - 1;
    }
    Tensor* t = _tensors[it->second].get();
    t->_shape = shape;
    if (!t->_buffer->resize(tensor_bytes(*t))) return false;
    pending.push_back({t, given, shape});
  }
  for (size_t i = 0; i < pending.size(); ++i) {
    Tensor* t = pending[i].tensor;
    // A tensor named again later in the call took that later shape: the
    // copy refuses the earlier one, as it does any shape the tensor lacks.
    if (pending[i].given == pending[i].set || pending[i].set != t->_shape) {
      if (!copy_to_tensor(datas[i], t, pending[i].given)) return false;
      continue;
    }
    // The context rows the model consumes are not the caller's: copy what
    // was described and leave the rest zero.
    KESTO_CHECK(datas[i] != nullptr, false);
    const uint64_t given_bytes =
        kesto_sizeof(t->_dtype) * static_cast<uint64_t>(pending[i].given.count());
    std::memcpy(t->ptr(), datas[i], given_bytes);
    std::memset(static_cast<uint8_t*>(t->ptr()) + given_bytes, 0, tensor_bytes(*t) - given_bytes);
  }
  return true;
}

// Passes the same count to each operator and advances it after the last one succeeds, so a run
// that failed is repeated under the same number.
bool Graph::run_operators(uint32_t* counter) {
  for (const auto& op : _operators)
    if (!op->eval(static_cast<int>(*counter))) return false;
  ++*counter;
  return true;
}

bool Graph::run() {
  // Inputs dropped by free_temporary_memory, or never set, must not be read.
  if (_model) {
    for (int32_t id : _model->inputs) {
      const Tensor& t = *_tensors[id];
      // The size is tested as well as the pointer, because a tensor's shape can outgrow the memory
      // its buffer has.
      if (!t.ptr() || t._buffer->size() < tensor_bytes(t)) {
        KESTO_REPORT("input %s is not set", _model->tensors[id]->name.c_str());
        return false;
      }
    }
  }
  // Named and streaming runs count separately, so mixing them does not disturb either sequence.
  return run_operators(&_run_count);
}

bool Graph::run(KestoStreamPos pos, const std::vector<Tensor*>& inputs) {
  // Set before the operators run, which can read it through their graph pointer.
  _stream_pos = pos;
  // Inputs are matched by position in the model's input list. Fewer may be passed; the remaining
  // ones keep what they hold.
  KESTO_CHECK(_model && inputs.size() <= _model->inputs.size(), false);
  for (size_t i = 0; i < inputs.size(); ++i) {
    Tensor* t = _tensors[_model->inputs[i]].get();
    t->_shape = inputs[i]->_shape;
    if (!t->_buffer->resize(tensor_bytes(*t))) return false;
    if (!copy_to_tensor(inputs[i]->ptr(), t, t->_shape)) return false;
  }
  return run_operators(&_stream_run_count);
}

void Graph::clear_state() { reset_states(_state_tensors, _init_state); }

// The first call allocates the snapshots and later ones overwrite them in place, so repeated
// stores need no new memory.
bool Graph::store_state() {
  if (!_stored_states.empty()) {
    if (_stored_states.size() != _state_tensors.size()) return false;
    // Each snapshot takes its own count of values from the state's start;
    // only a state that holds fewer would be read past.
    for (size_t i = 0; i < _state_tensors.size(); ++i) {
      const Tensor& s = *_state_tensors[i];
      Tensor& d = *_stored_states[i];
      // A state that has grown since the first store still passes here, but load_state then
      // refuses it, as the byte counts differ.
      if (tensor_bytes(s) < tensor_bytes(d)) return false;
      if (tensor_bytes(d) > 0) std::memcpy(d.ptr(), s.ptr(), tensor_bytes(d));
    }
    return true;
  }
  for (const auto& s : _state_tensors) {
    auto buffer_tmp = std::make_shared<Buffer>();
    // The memory is there only after resize and commit, in that order, so the pointer is tested
    // below them.
    buffer_tmp->resize(tensor_bytes(*s));
    buffer_tmp->commit();
    if (tensor_bytes(*s) > 0 && !buffer_tmp->ptr()) {
      KESTO_REPORT_AT(302, "%s was not true.", "buffer_tmp->ptr() != nullptr");
      return false;
    }
    auto copy = std::make_unique<Tensor>(buffer_tmp, s->_shape, s->_dtype);
    if (tensor_bytes(*s) > 0) std::memcpy(copy->ptr(), s->ptr(), tensor_bytes(*s));
    _stored_states.push_back(std::move(copy));
  }
  return true;
}

bool Graph::load_state() {
  // A graph without states, or with nothing stored yet, gives false.
  if (_state_tensors.empty() || _stored_states.size() != _state_tensors.size()) return false;
  // A state takes its snapshot back when it holds as many values (and so
  // bytes), whatever its shape now is; the first that does not ends the load,
  // the states before it restored.
  for (size_t i = 0; i < _state_tensors.size(); ++i) {
    const uint64_t bytes = tensor_bytes(*_state_tensors[i]);
    if (bytes != tensor_bytes(*_stored_states[i])) return false;
    if (bytes > 0) std::memcpy(_state_tensors[i]->ptr(), _stored_states[i]->ptr(), bytes);
  }
  return true;
}

// Without a decoder there is nothing to step: the outputs stay untouched and the call succeeds.
// LasGraph overrides this.
bool Graph::decode(const int32_t*, void**, void**, float*, int32_t*, int32_t) { return true; }

// Weight buffers are not part of the total; a derived graph adds its own memory on top.
void Graph::get_memory_usage(uint64_t* bytes) const {
  uint64_t total = 0;
  for (const auto& b : _io_buffer) total += b->size();
  for (const auto& s : _state_tensors) total += tensor_bytes(*s);
  for (const auto& s : _stored_states) total += tensor_bytes(*s);
  if (_workspace) total += _workspace->size();
  if (_gemm_context) total += _gemm_context->_gemm_workspace->size();
  *bytes = total;
}

namespace {
// The external block holds 4 bytes per state element; states of another
// element size have no place in it.
bool extern_layout(const std::vector<std::unique_ptr<Tensor>>& states, int32_t n, int line) {
  // Summed in 64 bits and compared with the caller's count of elements, not bytes: two 2x320
  // states need n = 1280.
  int64_t sum = 0;
  for (const auto& s : states) {
    KESTO_CHECK(kesto_sizeof(s->_dtype) == 4, false);
    sum += s->size();
  }
  if (sum != n) {
    KESTO_REPORT_AT(line, "state_dim not match size of states");
    return false;
  }
  return true;
}
}  // namespace

// States lie end to end in the order of `_state_tensors`, and `at` counts elements: after a 2x320
// state the next starts at block + 640. The bytes are copied as they are, so a 4-byte integer
// state keeps its bits in the float block.
bool Graph::store_state_to_extern(float* block, int32_t n) const {
  if (!extern_layout(_state_tensors, n, 360)) return false;
  int64_t at = 0;
  for (const auto& s : _state_tensors) {
    if (s->size() > 0) std::memcpy(block + at, s->ptr(), 4 * s->size());
    at += s->size();
  }
  return true;
}

bool Graph::load_state_from_extern(const float* block, int32_t n) {
  // Checked before the first write, so a wrong `n` leaves the states as they were.
  if (!extern_layout(_state_tensors, n, 374)) return false;
  int64_t at = 0;
  for (const auto& s : _state_tensors) {
    if (s->size() > 0) std::memcpy(s->ptr(), block + at, 4 * s->size());
    at += s->size();
  }
  return true;
}

// Shapes, weights and states stay, but the activations go, so inputs must be set again before
// run(). The workspace becomes a new object, which makes a kept pointer to the old one invalid.
void Graph::free_temporary_memory() {
  for (auto& b : _io_buffer) b->temporary_free();
  _workspace = std::make_unique<Buffer>();
}

}  // namespace zur_eredi::mobile
