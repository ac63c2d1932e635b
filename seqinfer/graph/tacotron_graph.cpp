#include "seqinfer/graph/tacotron_graph.h"

#include <cstring>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/kernels/array_ops.h"

// Reports name the source that callers' logs know for this driver.
#undef KESTO_REPORT_FILE
#define KESTO_REPORT_FILE "kesto-score-new/kesto/mobile/tacotron_graph"

namespace zur_eredi::mobile {
namespace {

// The cache of one decoder input: [rows, width] on its own buffer.
void make_cache(int32_t rows, int32_t width, std::shared_ptr<Buffer>& buffer,
                std::shared_ptr<Tensor>& cache) {
  buffer = std::make_shared<Buffer>(sizeof(float) * static_cast<uint64_t>(rows) * width);
  cache = std::make_shared<Tensor>(buffer, Shape{rows, width}, KestoDataType::FLOAT32);
}

int32_t input_width(const Operator& op, int i) {
  const Tensor* t = op.get_input_tensor(i);
  return t && t->ndim() >= 2 ? t->size(1) : 0;
}

// Copies `src` into `cache` from row 0 and points `view` at the rows.
bool cache_input(const Tensor* src, int32_t max_rows, Tensor& cache, Array<2, float>& view) {
  KESTO_CHECK(src != nullptr && src->_dtype == KestoDataType::FLOAT32 && src->ndim() >= 1, false);
  const int64_t rows = src->view_rows();
  const int32_t cols = src->view_cols();
  if (cache.size() == 0) {
    cache._shape = Shape{max_rows, cols};
    if (!cache._buffer->resize(sizeof(float) * static_cast<uint64_t>(max_rows) * cols))
      return false;
  }
  const int32_t width = cache.size(1);
  // The cache was made for one width and holds max_rows rows.
  KESTO_CHECK(cols == width, false);
  if (rows > max_rows) {
    KESTO_REPORT("encoder output of %lld rows exceeds the cache of %d",
                 static_cast<long long>(rows), max_rows);
    return false;
  }
  view = make_matrix(cache.data<float>(), static_cast<int32_t>(rows), width, width);
  if (rows > 0) kesto_copy(view, Array<2, const float>(src->view<float>()));
  return true;
}

}  // namespace

TacotronGraph::TacotronGraph() = default;
TacotronGraph::~TacotronGraph() = default;

bool TacotronGraph::create_tacotron_graph(const Model& model, bool option, int32_t unused,
                                          std::unique_ptr<Graph>& graph) {
  auto* g = dynamic_cast<TacotronGraph*>(graph.get());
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
  if (model.subgraphs.size() != 1 || model.subgraphs[0].operators.size() != 1) {
    KESTO_REPORT("new TacotronGraph wrong");
    return fail();
  }
  const int32_t index = model.subgraphs[0].operators[0];
  if (index < 0 || static_cast<size_t>(index) >= model.operators.size()) {
    KESTO_REPORT("new TacotronGraph wrong");
    return fail();
  }
  const OperatorConfig& config = model.operators[index];
  std::unique_ptr<Operator> op = make_operator(g, config, !model.instance_created,
                                               "create tacotron decoder failed", KESTO_REPORT_FILE);
  if (!op) return fail();
  g->_decoder = std::move(op);
  g->_is_fixed_length = config.attributes->get_single_attribute<int32_t>("is_fixed_length", 0);
  KESTO_CHECK(g->_decoder->get_inputs_size() >= (g->_is_fixed_length == 1 ? 3u : 2u), fail());
  const int32_t f0 = input_width(*g->_decoder, 0), f1 = input_width(*g->_decoder, 1);
  KESTO_CHECK(f0 >= 0 && f1 >= 0, fail());
  make_cache(g->_max_cache_rows, f0, g->_input0_cache_buffer, g->_input0_cache);
  make_cache(g->_max_cache_rows, f1, g->_input1_cache_buffer, g->_input1_cache);
  KESTO_CHECK(
      (f0 == 0 || g->_input0_cache_buffer->ptr()) && (f1 == 0 || g->_input1_cache_buffer->ptr()),
      fail());
  if (g->_is_fixed_length == 1) {
    g->_input2_cache_buffer = std::make_shared<Buffer>(0);
    g->_input2_cache =
        std::make_shared<Tensor>(g->_input2_cache_buffer, Shape{1, 0}, KestoDataType::FLOAT32);
  }
  return true;
}

bool TacotronGraph::cache_encoder_output() {
  const Tensor* in0 = _decoder->get_input_tensor(0);
  const Tensor* in1 = _decoder->get_input_tensor(1);
  if (!cache_input(in0, _max_cache_rows, *_input0_cache, _input0_view)) return false;
  if (!cache_input(in1, _max_cache_rows, *_input1_cache, _input1_view)) return false;
  if (_is_fixed_length == 1) {
    const Tensor* in2 = _decoder->get_input_tensor(2);
    KESTO_CHECK(in2 != nullptr && in2->_dtype == KestoDataType::FLOAT32, false);
    _input2_cache->_shape = in2->_shape;
    if (!_input2_cache_buffer->resize(sizeof(float) * static_cast<uint64_t>(in2->size())))
      return false;
    _input2_view = _input2_cache->view<float>();
    if (in2->size() > 0) kesto_copy(_input2_view, Array<2, const float>(in2->view<float>()));
  }
  const int64_t dim = in0->view_rows() + int64_t{_decoder_state_size} + in0->view_cols();
  KESTO_CHECK(dim <= INT32_MAX, false);
  _state_dim = static_cast<int32_t>(dim);
  return true;
}

bool TacotronGraph::tacotron_decode(const float* state_in, const float* alignment_in,
                                    float* state_out, float* alignment_out, float* stop_out,
                                    float* output) {
  if (!_decoder->resize()) {
    KESTO_REPORT("tacotron resize error");
    return false;
  }
  // A step moves the decoder's last state; without one there is nothing to
  // carry between steps.
  KESTO_CHECK(!_state_tensors.empty(), false);
  Tensor& s = *_state_tensors.back();
  KESTO_CHECK(s._dtype == KestoDataType::FLOAT32, false);
  KESTO_CHECK(state_in != nullptr && state_out != nullptr && stop_out != nullptr, false);
  const uint64_t state_bytes = sizeof(float) * static_cast<uint64_t>(s.size());
  if (state_bytes > 0) std::memcpy(s.ptr(), state_in, state_bytes);
  _alignment_input = alignment_in;
  if (!_decoder->run()) return false;
  if (state_bytes > 0) std::memcpy(state_out, s.ptr(), state_bytes);
  const int64_t weights = _alignment.rows() * _alignment.cols();
  if (weights > 0) {
    KESTO_CHECK(alignment_out != nullptr && _alignment.data() != nullptr, false);
    std::memcpy(alignment_out, _alignment.data(), sizeof(float) * weights);
  }
  if (!_stop_values.empty()) {
    std::memcpy(stop_out, _stop_values.data(), sizeof(float) * _stop_values.size());
  } else {
    stop_out[0] = _stop_value;
  }
  KESTO_CHECK(!_model->outputs.empty(), false);
  const Tensor* out = _tensors[_model->outputs[0]].get();
  if (!copy_from_tensor(output, out, out->_shape)) {
    KESTO_REPORT("copy tensor error");
    return false;
  }
  return true;
}

void TacotronGraph::get_memory_usage(uint64_t* bytes) const {
  Graph::get_memory_usage(bytes);
  if (_input0_cache_buffer) *bytes += _input0_cache_buffer->size();
  if (_input1_cache_buffer) *bytes += _input1_cache_buffer->size();
}

}  // namespace zur_eredi::mobile
