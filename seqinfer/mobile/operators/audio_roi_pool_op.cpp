#include <algorithm>
#include <cmath>
#include <string>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/kernels/activation.h"
#include "seqinfer/kernels/elementwise.h"
#include "seqinfer/mobile/operators/elementwise_ops.h"
#include "seqinfer/mobile/operators/frontend_ops.h"

namespace zur_eredi::mobile {
namespace {

// Pools the frames of an utterance into G equal time regions by average or
// maximum, a fixed-size summary of any length; in "stream" mode a running
// average or maximum over every frame since the stream began.
class AudioRoiPoolingOp : public Operator {
 public:
  bool inner_init() override {
    _group_size = _attributes->get_single_attribute<int32_t>("group_size", 0);
    KESTO_CHECK(_group_size > 0, false);
    const std::string pool = _attributes->get_single_attribute<std::string>("pool_type", "avg");
    if (pool == "avg") {
      _pool_type = 0;
    } else if (pool == "max") {
      _pool_type = 1;
    } else {
      KESTO_REPORT("unsupport pool type %s", pool.c_str());
      return false;
    }
    const std::string mode = _attributes->get_single_attribute<std::string>("mode", "normal");
    KESTO_CHECK(mode == "normal" || mode == "stream", false);
    _stream_mode = mode == "stream";
    if (_stream_mode) KESTO_CHECK(_group_size == 1, false);
    KESTO_CHECK(!_inputs.empty() && !_outputs.empty() &&
                    _inputs[0]->data_type() == KestoDataType::FLOAT32 &&
                    _outputs[0]->data_type() == KestoDataType::FLOAT32,
                false);
    return true;
  }

  bool resize() override {
    const Tensor* x = _inputs[0];
    // A stream's rank is checked by the run, after its position.
    KESTO_CHECK(x->ndim() == 4 || x->ndim() == 2, false);
    Shape shape = x->_shape;
    shape._dims[shape._ndim - 2] = _group_size;
    return resize_to(_outputs[0], shape);
  }

  bool run() override {
    if (_stream_mode && !run_stream()) return false;
    if (!_stream_mode) pool();
    const Mat y = _outputs[0]->view<float>();
    kesto_activation_fwd(_activation, y, y);
    return true;
  }

 private:
  // Regions j cover rows floor(j·a) .. ceil((j + 1)·a), a = H / G, in
  // single precision; neighbours share a row where a is fractional.
  void pool() const {
    const Tensor* x = _inputs[0];
    const int32_t nd = x->ndim();
    const int32_t H = x->size(nd - 2), W = x->size(nd - 1), G = _group_size;
    const int64_t slices = nd == 4 ? int64_t{x->size(0)} * x->size(1) : 1;
    const float* in = x->data<const float>();
    float* out = _outputs[0]->data<float>();
    const float a = static_cast<float>(H) / static_cast<float>(G);
    for (int64_t s = 0; s < slices; ++s)
      for (int32_t j = 0; j < G; ++j) {
        const int32_t start = static_cast<int32_t>(std::floor(static_cast<float>(j) * a));
        const int32_t end =
            std::min(static_cast<int32_t>(std::ceil(static_cast<float>(j + 1) * a)), H);
        float* row = out + (s * G + j) * W;
        for (int32_t w = 0; w < W; ++w) {
          // A region without rows (no frames at all) holds 0.
          float v = 0.0f;
          for (int32_t r = start; r < end; ++r) {
            const float e = in[(s * H + r) * W + w];
            if (_pool_type == 0) {
              v += e;
            } else {
              v = r == start ? e : std::max(v, e);
            }
          }
          if (_pool_type == 0 && end > start) v /= static_cast<float>(end - start);
          row[w] = v;
        }
      }
  }

  bool run_stream() {
    const KestoStreamPos pos = _graph->_stream_pos;
    KESTO_CHECK(pos != KestoStreamPos::NONE, false);
    const Tensor* x = _inputs[0];
    KESTO_CHECK(x->ndim() == 2, false);
    const int32_t H = x->size(0), W = x->size(1);
    if (pos == KestoStreamPos::START || pos == KestoStreamPos::START_END) _frame_count = 0;
    if (_states.empty() && !add_state(Shape{_group_size, W}, false, KestoDataType::FLOAT32))
      return false;
    // The running value is kept per column of the first call's width: a call
    // as wide or narrower reads its first columns, a wider one would read past.
    KESTO_CHECK(_states[0]->size() >= W, false);
    float* state = _states[0]->data<float>();
    const float* in = x->data<const float>();
    float* y = _outputs[0]->data<float>();
    const int64_t c = _frame_count;
    for (int32_t w = 0; w < W; ++w) {
      float v = state[w];
      if (_pool_type == 0) {
        float sum = v * static_cast<float>(c);
        for (int32_t r = 0; r < H; ++r) sum += in[int64_t{r} * W + w];
        // No frames at all average to 0.
        v = c + H > 0 ? sum / static_cast<float>(c + H) : 0.0f;
      } else {
        for (int32_t r = 0; r < H; ++r) v = std::max(v, in[int64_t{r} * W + w]);
      }
      y[w] = v;
      state[w] = v;
    }
    _frame_count = static_cast<int32_t>(std::min<int64_t>(c + H, INT32_MAX));
    return true;
  }

  int32_t _group_size = 0;
  int32_t _pool_type = 0;
  bool _stream_mode = false;
  int32_t _frame_count = 0;
};

}  // namespace

Operator* create_audio_roi_pool_op(const OperatorConfig&) { return new AudioRoiPoolingOp; }

}  // namespace zur_eredi::mobile
