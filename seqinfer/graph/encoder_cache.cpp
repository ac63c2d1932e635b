/*
 * Feeds a graph's encoder and collects what it puts out. Inputs are shaped first, the operators
 * then resize to them, the buffers are committed, and only then is the caller's data copied in.
 * After a run, the rows of the last operator's output go into a cache from row `_stream_frames`
 * on, a count kept in the graph, so that successive chunks lie one behind the other. The cache
 * itself can be built with the helper here.
 */
#include "seqinfer/graph/encoder_cache.h"

#include <cstring>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/kernels/array_ops.h"

// The reports of these shared steps name the driver that runs them.
#undef KESTO_REPORT_FILE
// Expands to whatever `source` is in scope, so a function here that reports needs a parameter of
// that name.
#define KESTO_REPORT_FILE source

namespace zur_eredi::mobile {

bool set_encoder_input_data(Graph& g, int32_t count, const char* const* names,
                            const void* const* datas, const int32_t* ranks, const int32_t* dims,
                            bool commit_last, const char* source) {
  // A count of 0 may come with null arrays; the operators are still resized and the buffers
  // committed.
  KESTO_CHECK(count >= 0 && (count == 0 || (names && datas && ranks && dims)), false);
  struct Pending {
    Tensor* tensor;
    Shape given;
  };
  std::vector<Pending> pending;
  // Offset into `dims`, where the inputs' dimensions lie end to end: with ranks 2 and 3, the
  // second input's start at dims[2].
  size_t p = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (!names[i]) return false;
    const auto it = g._tensor_ids.find(names[i]);
    if (it == g._tensor_ids.end()) return false;
    const int32_t r = ranks[i];
    if (r < 1 || r > 5) {
      KESTO_REPORT("valid input_shape dim");
      return false;
    }
    Shape given;
    given._ndim = r;
    for (int32_t k = 0; k < r; ++k) {
      given._dims[k] = dims[p + k];
      if (given._dims[k] < 1) {
        KESTO_REPORT("valid input_shape_data");
        return false;
      }
    }
    p += r;
    Shape shape = given;
    const auto& configs = g._model->input_configs;
    const int32_t context = static_cast<size_t>(i) < configs.size() ? configs[i].context : 1;
    if (context != 1) {
      const int32_t input_dim = r;
      KESTO_CHECK(input_dim == 2, false);
      // The tensor also holds the context rows: 10x40 given with context 5 becomes 14x40.
      shape._dims[0] += context - 1;
    }
    Tensor* t = g._tensors[it->second].get();
    t->_shape = shape;
    if (!t->_buffer->resize(kesto_sizeof(t->_dtype) * static_cast<uint64_t>(shape.count())))
      return false;
    pending.push_back({t, given});
  }
  for (const auto& op : g._operators) {
    if (!op->resize()) {
      KESTO_REPORT("op %s resize() error", op->name().c_str());
      return false;
    }
  }
  for (size_t i = 0; i < g._io_buffer.size(); ++i) {
    // A caller that leaves the last buffer out has to commit it before use, as LasGraph::decode
    // does ahead of its decoder.
    if (!commit_last && i + 1 == g._io_buffer.size()) break;
    g._io_buffer[i]->commit();
    if (commit_last) continue;
    if (g._io_buffer[i]->ptr() == nullptr) {
      KESTO_REPORT("%s was not true.", "_io_buffer[i]->ptr() != nullptr");
      return false;
    }
  }
  g._workspace->commit();
  if (g._workspace->size() != 0 && g._workspace->ptr() == nullptr) {
    KESTO_REPORT("%s was not true.", "_workspace->ptr() != nullptr");
    return false;
  }
  // A block that cannot be copied leaves the encoder reading stale rows.
  for (size_t i = 0; i < pending.size(); ++i) {
    Tensor* t = pending[i].tensor;
    if (pending[i].given == t->_shape) {
      if (!copy_to_tensor(datas[i], t, t->_shape)) return false;
      continue;
    }
    KESTO_CHECK(datas[i] != nullptr, false);
    const uint64_t given_bytes =
        kesto_sizeof(t->_dtype) * static_cast<uint64_t>(pending[i].given.count());
    const uint64_t all_bytes = kesto_sizeof(t->_dtype) * static_cast<uint64_t>(t->size());
    // The caller's rows go in front and the context rows behind them become zero: for 10x40 floats
    // in a 14x40 tensor, 1600 bytes are copied and 640 cleared.
    std::memcpy(t->ptr(), datas[i], given_bytes);
    std::memset(static_cast<uint8_t*>(t->ptr()) + given_bytes, 0, all_bytes - given_bytes);
  }
  return true;
}

// Operators ahead of the failing one have already taken `n`.
bool set_operators_cur_frames(const std::vector<std::unique_ptr<Operator>>& ops, int32_t n,
                              const char* source) {
  for (const auto& op : ops) {
    if (!op->set_cur_frames(n)) {
      KESTO_REPORT("op %s set_cur_frames error", op->name().c_str());
      return false;
    }
  }
  return true;
}

bool cache_encoder_rows(Graph& g, Tensor& cache, int32_t capacity, const char* source) {
  KESTO_CHECK(!g._operators.empty(), false);
  const Tensor* out = g._operators.back()->get_output_tensor(0);
  KESTO_CHECK(out != nullptr && out->_dtype == KestoDataType::FLOAT32, false);
  const int32_t width = cache.size(1);
  // Each cached row takes the cache's width from its source row, which must
  // hold that many values.
  const int32_t cols = out->view_cols();
  KESTO_CHECK(cols >= width, false);
  const int64_t rows = out->view_rows();
  const int32_t f = g._stream_frames;
  // The sum is 64-bit, as `rows` is, and reaching `capacity` exactly is allowed.
  if (f + rows > capacity) {
    KESTO_REPORT("more than 512");
    return false;
  }
  // Rows are `cols` apart in the source and `width` apart in the cache: with cols 6 and width 4,
  // row 1 is read from value 6 and written from value 4, its last two values dropped.
  if (rows > 0 && width > 0)
    kesto_copy(make_matrix(cache.data<float>() + static_cast<int64_t>(f) * width,
                           static_cast<int32_t>(rows), width, width),
               make_matrix<const float>(out->data<const float>(), static_cast<int32_t>(rows), width,
                                        cols));
  g._stream_frames = f + static_cast<int32_t>(rows);
  return true;
}

std::shared_ptr<Tensor> make_encoder_cache(int32_t rows, int32_t width) {
  if (rows < 0 || width < 0) return nullptr;
  auto buffer = std::make_shared<Buffer>(sizeof(float) * static_cast<uint64_t>(rows) * width);
  // Returned ahead of the pointer test, since an empty buffer may have no memory without that
  // being a failure.
  if (buffer->size() == 0)
    return std::make_shared<Tensor>(buffer, Shape{rows, width}, KestoDataType::FLOAT32);
  if (!buffer->ptr()) return nullptr;
  buffer->zero();
  return std::make_shared<Tensor>(buffer, Shape{rows, width}, KestoDataType::FLOAT32);
}

int32_t encoder_width(const Graph& g) {
  if (g._operators.empty()) return 0;
  const Tensor* out = g._operators.back()->get_output_tensor(0);
  return out && out->ndim() >= 2 ? out->size(1) : 0;
}

}  // namespace zur_eredi::mobile
